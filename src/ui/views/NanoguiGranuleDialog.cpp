/*
 * Shows the picked granule's collection, granule id, variable and time coverage as label rows
 * above a band of two icon buttons. enable stores the picked id and refills the rows, hiding those
 * with nothing to show, and disable hides the whole dialog. The buttons hand the stored id to
 * whichever callback the owner has installed by the time of the click.
 */
#include "ui/views/NanoguiGranuleDialog.h"

#include "data/TimestampText.h"
#include "runtime/Log.h"
#include "ui/views/ButtonsBand.h"
#include "ui/widgets/NanoguiAttribute.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/layout.h>

#include <string>

namespace Vorlanex {

namespace {

constexpr const char* kSource = "Granule dialog";

// Every row gets the same name and value widths, so the four rows line up inside the 360 pixel
// box.
NanoguiAttribute* row(nanogui::Widget* parent, const char* label)
{
    auto* attribute = new NanoguiAttribute(parent);
    attribute->name()->setCaption(label);
    attribute->name()->setFixedWidth(354);
    attribute->value()->setFixedWidth(344);
    return attribute;
}

// Shows the text in the row, or hides the row, keeping its old text, when
// there is none.
void showOrHide(NanoguiAttribute& row, const std::string& text)
{
    if (text.empty()) {
        row.setVisible(false);
        return;
    }
    if (row.value()->caption() != text)
        row.value()->setCaption(text);
    row.setVisible(true);
}

// Milliseconds to "%Y-%m-%d %H:%M:%S" in local time.
std::string timeText(uint64_t milliseconds)
{
    std::string date;
    std::string time;
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    // Milliseconds become whole seconds first, so 1500 ms is formatted as second 1 and the
    // fraction is dropped.
    timestampToText(milliseconds / 1000, date, time, year, month, day);
    return date + " " + time;
}

} // namespace

NanoguiGranuleDialog::NanoguiGranuleDialog(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 0, 6));

    auto* box = new nanogui::Widget(this);
    box->setFixedWidth(360);
    box->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 3, 0));
    collectionRow = row(box, "Collection");
    granuleRow = row(box, "Granule");
    variableRow = row(box, "Variable");
    timeCoverageRow = row(box, "Time coverage");

    buttonsRow = new nanogui::Widget(this);
    buttonsRow->setFixedWidth(360);
    buttonsRow->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 4));
    auto* info = new nanogui::Button(buttonsRow, "", ENTYPO_ICON_INFO);
    info->setTooltip("Info");
    info->setFixedSize({20, 20});
    info->setCallback([this] {
        if (infoCallback)
            infoCallback(pickedId);
    });
    auto* centre = new nanogui::Button(buttonsRow, "", ENTYPO_ICON_CLOCK);
    centre->setTooltip("Center the timeline on this granule's datetime");
    centre->setFixedSize({20, 20});
    centre->setCallback([this] {
        if (centerTimelineCallback)
            centerTimelineCallback(pickedId);
    });

    // Shown by enable only.
    setVisible(false);
}

void NanoguiGranuleDialog::enable(const RenderableId& id, const GranuleInfo& info)
{
    // Stored before the rows are filled, so the info and clock buttons report this granule from
    // now on.
    pickedId = id;
    logMessage(LogLevel::debug, kSource, "enable");
    showOrHide(*collectionRow, info.collection.label);
    // Without granule metadata only the collection and variable can be shown; the granule and
    // coverage rows are hidden but keep their previous text.
    if (info.granule != nullptr) {
        const std::string coverage = timeText(info.granule->start) + " ... " + timeText(info.granule->stop);
        showOrHide(*timeCoverageRow, coverage);
        showOrHide(*granuleRow, info.granule->dataId);
    } else {
        timeCoverageRow->setVisible(false);
        granuleRow->setVisible(false);
    }
    showOrHide(*variableRow, info.variable.label);
    setVisible(true);
}

void NanoguiGranuleDialog::disable()
{
    logMessage(LogLevel::debug, kSource, "disable");
    if (visible())
        setVisible(false);
}

void NanoguiGranuleDialog::draw(NVGcontext* ctx)
{
    // The band goes down first, so the buttons drawn by the base class paint over it.
    drawButtonsBand(ctx, mPos, *buttonsRow);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex

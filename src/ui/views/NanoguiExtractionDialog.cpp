/*
 * Builds the extraction panel on a scrollable titled list. The header holds the save box (heading,
 * two save buttons whose presses go to pngCallback and objectCallback, and a status label) above
 * the heading of the granule list. showStatus sets the status text and colour, then fitStatus
 * re-measures the label's wrapped lines and the heights of the boxes around it. When the header's
 * height changes, fitStatus asks a NanoguiMainMenu parent to reflow. displayExtraction replaces
 * the list rows with one label per extracted granule file name, skipping the mask, then sorts
 * them.
 */
#include "ui/views/NanoguiExtractionDialog.h"

#include "runtime/IPathHandler.h"
#include "runtime/Log.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiSortedList.h"
#include "ui/widgets/WidgetRemoval.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>
#include <nanogui/screen.h>

#include <algorithm>
#include <cmath>
#include <forward_list>
#include <string>

namespace Vorlanex {

namespace {

// Names longer than 50 characters are cut to their first and last 25, giving 53 characters with
// the "...".
constexpr size_t kLongestRow = 50;
// The status wraps inside 300 pixels, and one line is 16 pixels high.
constexpr int kStatusWidth = 300;
constexpr int kStatusLine = 16;
constexpr size_t kKeptEachSide = 25;

// A zero or negative width or height leaves that side free.
nanogui::Widget* spacer(nanogui::Widget* parent, int width, int height)
{
    auto* widget = new nanogui::Widget(parent);
    if (width > 0)
        widget->setFixedWidth(width);
    if (height > 0)
        widget->setFixedHeight(height);
    return widget;
}

nanogui::Label* heading(nanogui::Widget* parent, const char* caption)
{
    auto* label = new nanogui::Label(parent, caption, "sans-bold", 16);
    label->setFixedHeight(16);
    return label;
}

nanogui::Button* saveButton(nanogui::Widget* parent, const char* caption, const char* tooltip)
{
    // No icon: the 0 stands for no glyph.
    auto* button = new nanogui::Button(parent, caption, 0);
    button->setFixedWidth(100);
    button->setFontSize(14);
    button->setTooltip(tooltip);
    return button;
}

// The height of a fixed-width label's lines, as nanogui draws them: from
// NanoVG's reset state, as in a frame, whatever the last frame left set
// (nanogui's tooltip leaves a taller line height).
int linesHeight(NVGcontext* ctx, const nanogui::Label& label)
{
    // An empty caption has no lines.
    if (label.caption().empty())
        return 0;
    float bounds[4];
    // Saved and restored, so the current frame's state is unchanged after measuring.
    nvgSave(ctx);
    nvgReset(ctx);
    nvgFontFace(ctx, label.font().c_str());
    nvgFontSize(ctx, static_cast<float>(label.fontSize()));
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgTextBoxBounds(ctx, 0.f, 0.f, static_cast<float>(label.fixedWidth()), label.caption().c_str(), nullptr,
                     bounds);
    nvgRestore(ctx);
    // bounds[1] and bounds[3] are the top and bottom; rounding up keeps a partly covered pixel row
    // from being clipped.
    return static_cast<int>(std::ceil(bounds[3] - bounds[1]));
}

// A box as high as its layout's rows: nanogui clips every widget to its box.
void fitHeight(NVGcontext* ctx, nanogui::Widget& box)
{
    box.setFixedHeight(0);
    box.setFixedHeight(box.preferredSize(ctx).y());
}

// What follows the URI's last "/", the whole URI without one.
std::string lastPiece(const std::string& uri)
{
    // Without a path handler the split is on the last slash: "a/b/c.nc" gives "c.nc". With one,
    // the last piece is taken, and no pieces gives an empty name.
    if (pathHandler == nullptr) {
        const size_t slash = uri.rfind('/');
        return slash == std::string::npos ? uri : uri.substr(slash + 1);
    }
    std::forward_list<std::string> pieces;
    pathHandler->split(uri, "/", pieces);
    std::string last;
    for (const std::string& piece : pieces)
        last = piece;
    return last;
}

std::string shortened(const std::string& text)
{
    if (text.size() <= kLongestRow)
        return text;
    // A 60-character name keeps characters 0–24 and 35–59.
    return text.substr(0, kKeptEachSide) + "..." + text.substr(text.size() - kKeptEachSide);
}

} // namespace

NanoguiExtractionDialog::NanoguiExtractionDialog(nanogui::Widget* parent)
    : nanogui::Widget(parent), NanoguiScrollableWithTitle(parent)
{
    _footer->setFixedHeight(3);
    // Margin 2 above and below: with the save box's 68, the 10-pixel gap, the 16-pixel heading and
    // the 3-pixel gap, this gives the 101 set just below.
    _header->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 2, 0));
    // Heights without a screen to measure on: the boxes' rows, a status of
    // one line and nanogui's 24-pixel buttons; fitStatus measures them.
    _header->setFixedHeight(101);

    saveBox = new nanogui::Widget(_header);
    saveBox->setFixedHeight(68);
    saveBox->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 0, 0));
    heading(saveBox, "Save extracted data as");
    auto* buttons = new nanogui::Widget(saveBox);
    buttons->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 6, 3));
    // Indents the buttons by 20 under the heading.
    spacer(buttons, 20, 0);
    pngButton = saveButton(buttons, "PNG images",
                           "Save extracted data as PNG files [Python processing server required]");
    // The callback is read when the button is pressed, so the owner may set it later.
    pngButton->setCallback([this] {
        if (pngCallback)
            pngCallback();
    });
    // 44-pixel gap between the two buttons.
    spacer(buttons, 44, 0);
    objectButton = saveButton(buttons, "Python object",
                              "Save extracted data as a serialized Python object [Python processing server required]");
    objectButton->setCallback([this] {
        if (objectCallback)
            objectCallback();
    });

    statusLabel = new nanogui::Label(saveBox, "", "sans", 14);
    statusLabel->setFixedSize({kStatusWidth, kStatusLine});

    spacer(_header, 0, 10);
    heading(_header, "Extracted granules");
    spacer(_header, 0, 3);

    _list->sortedList()->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 4, 0));
    // When no screen is found above the dialog yet, this returns and the preset heights stay.
    fitStatus();
    setRelayout(true);
}

void NanoguiExtractionDialog::showStatus(const std::string& text, bool ok)
{
    statusLabel->setCaption(text);
    // Green for success, red otherwise.
    statusLabel->setColor(ok ? nanogui::Color(120, 220, 120, 255) : nanogui::Color(250, 90, 90, 255));
    fitStatus();
}

void NanoguiExtractionDialog::fitStatus()
{
    nanogui::Screen* screen = WidgetTree::screenAbove(this);
    if (screen == nullptr || screen->nvgContext() == nullptr)
        return;
    NVGcontext* ctx = screen->nvgContext();
    // A text longer than a line wraps: the label, and the boxes that hold
    // it, take the height of its lines.
    statusLabel->setFixedHeight(std::max(kStatusLine, linesHeight(ctx, *statusLabel)));
    const int before = _header->fixedHeight();
    fitHeight(ctx, *saveBox);
    fitHeight(ctx, *_header);
    // An unchanged header height moves nothing outside the save box, so neither the menu nor this
    // dialog needs a new layout.
    if (_header->fixedHeight() == before)
        return;
    // Only a NanoguiMainMenu parent is told to reflow around the new height.
    if (auto* menu = dynamic_cast<NanoguiMainMenu*>(parent()))
        menu->reflow();
    setRelayout(true);
}

void NanoguiExtractionDialog::displayExtraction(const std::map<RenderableId, ExtractionBucket>& extractions)
{
    NanoguiSortedList& rows = *_list->sortedList();
    // The rows are rebuilt from scratch on every call.
    WidgetTree::removeChildren(rows);
    for (const auto& [id, extraction] : extractions) {
        logMessage(LogLevel::debug, "Extraction dialog", "{}/{}/{}:{}", id.collectionSourceId, id.collectionId,
                   id.granuleId, id.variableId);
        // The polygon's own mask is extracted with the data but is no granule.
        if (extraction.uri == "mask")
            continue;
        const std::string name = lastPiece(extraction.uri);
        // The row shows the shortened name, and its tooltip shows the full one.
        auto* row = new nanogui::Label(&rows, shortened(name), "sans", 14);
        row->setTooltip(name);
    }
    // One sort after all rows are added.
    rows.sort();
}

} // namespace Vorlanex

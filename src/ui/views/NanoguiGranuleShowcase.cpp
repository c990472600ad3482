/*
 * Builds a side panel in two columns: on the left the collection and variable with their tag lists
 * and a block of granule attribute rows, on the right the granule's resolutions and one month
 * calendar per covered year. The constructor only lays out empty widgets and keeps pointers to
 * them. displayInfo then rewrites captions, rebuilds the tag, resolution and calendar children
 * from scratch and asks for a relayout. Calendar clicks go to the panel's own month and year
 * callbacks, looked up at click time, and draw adds a faint vertical rule between the two columns.
 */
#include "ui/views/NanoguiGranuleShowcase.h"

#include "data/TimestampText.h"
#include "runtime/Log.h"
#include "ui/views/CoverageColors.h"
#include "ui/views/NanoguiCalendar.h"
#include "ui/widgets/NanoguiAttribute.h"
#include "ui/widgets/NanoguiFlatButton.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"
#include "ui/widgets/NanoguiTag.h"
#include "ui/widgets/WidgetRemoval.h"

#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Vorlanex {

namespace {

// Width of the left column; draw also uses it to place the column divider.
constexpr int kLeftColumn = 220;
const nanogui::Color kHeadingColor(180, 180, 180, 150);
// The theme's default size would run "<> Resolutions" past the panel's edge.
constexpr int kRightHeadingSize = 14;
// Text colours for the resolution buttons: one for the resolution whose URI matches the displayed
// one, one for the rest.
const nanogui::Color kShownResolution(250, 250, 30, 255);
const nanogui::Color kOtherResolution(250, 250, 250, 255);

nanogui::BoxLayout* box(nanogui::Orientation orientation, nanogui::Alignment alignment, int spacing = 0)
{
    return new nanogui::BoxLayout(orientation, alignment, 0, spacing);
}

// A vertical stack of fixed width whose children align to its left edge.
nanogui::Widget* column(nanogui::Widget* parent, int width)
{
    auto* widget = new nanogui::Widget(parent);
    widget->setFixedWidth(width);
    widget->setLayout(box(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum));
    return widget;
}

// A widget that only takes room: an empty widget keeps the size it is given.
void spacer(nanogui::Widget* parent, int width, int height)
{
    (new nanogui::Widget(parent))->setSize({width, height});
}

void fixedSpacer(nanogui::Widget* parent, int width, int height)
{
    (new nanogui::Widget(parent))->setFixedSize({width, height});
}

// A bold heading followed by a fixed 2 pixel gap before the values under it.
void heading(nanogui::Widget* parent, const char* caption)
{
    auto* label = new nanogui::Label(parent, caption, "sans-bold", 18);
    label->setFixedSize({kLeftColumn, 18});
    fixedSpacer(parent, kLeftColumn, 2);
}

nanogui::Label* value(nanogui::Widget* parent)
{
    auto* label = new nanogui::Label(parent, "", "sans");
    label->setFixedSize({kLeftColumn, 16});
    return label;
}

// A granule attribute row whose name carries a marker prefix before the label; displayInfo sets
// the value later.
NanoguiAttribute* attribute(nanogui::Widget* parent, const char* label)
{
    auto* row = new NanoguiAttribute(parent);
    row->name()->setCaption(std::string("\u00a4 ") + label);
    return row;
}

// Tags stand one under the other, right-aligned: a row of them would run
// past the column's edge with as few as two tags.
nanogui::Widget* tagsColumn(nanogui::Widget* parent)
{
    auto* widget = new nanogui::Widget(parent);
    widget->setLayout(box(nanogui::Orientation::Vertical, nanogui::Alignment::Maximum, 2));
    return widget;
}

// Sets the caption only when it differs, so refilling the panel with the same granule leaves
// unchanged labels alone.
void setText(nanogui::Label& label, const std::string& text)
{
    if (label.caption() != text)
        label.setCaption(text);
}

// Milliseconds to "%Y-%m-%dT%H:%M:%S" in local time.
std::string timeText(uint64_t milliseconds)
{
    std::string date;
    std::string time;
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    // Seconds from milliseconds with the fraction dropped: 2500 ms is formatted as second 2.
    timestampToText(milliseconds / 1000, date, time, year, month, day);
    return date + "T" + time;
}

// At most six significant digits, as a stream writes a float by default.
std::string number(float x)
{
    // Default stream formatting, so 12.345678f reads 12.3457 and 250.f reads 250.
    std::ostringstream out;
    out << x;
    return out.str();
}

// Drops the old tags first, then adds one per entry; a std::map yields entries in ascending key
// order, so the tags appear sorted by key.
void fillTags(nanogui::Widget& row, const std::map<std::string, std::string>& tags)
{
    WidgetTree::removeChildren(row);
    for (const auto& [key, text] : tags) {
        auto* tag = new NanoguiTag(&row);
        tag->key()->setCaption(key);
        tag->value()->setCaption(text);
        tag->setKeyColor(nanogui::Color(25, 25, 25, 200));
        tag->setValueColor(nanogui::Color(30, 30, 100, 200));
    }
}

} // namespace

NanoguiGranuleShowcase::NanoguiGranuleShowcase(nanogui::Widget* parent)
    : nanogui::Widget(parent), NanoguiScrollableWithTitle(parent)
{
    _header->setFixedHeight(5);
    _footer->setFixedHeight(3);
    NanoguiSortedList* content = _list->sortedList();
    content->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 4, 0));

    spacer(content, 308, 10);
    // Both columns sit in a 308 pixel row: 220 pixels for the left column and 86 for the right.
    auto* columns = new nanogui::Widget(content);
    columns->setFixedWidth(308);
    columns->setLayout(box(nanogui::Orientation::Horizontal, nanogui::Alignment::Minimum));
    nanogui::Widget* left = column(columns, kLeftColumn);
    nanogui::Widget* right = column(columns, 86);

    heading(left, "Collection");
    collectionLabel = value(left);
    // A box nearly as wide as the column, with Maximum alignment, pushes the tags column against
    // its right edge.
    auto* collectionBox = new nanogui::Widget(left);
    collectionBox->setFixedWidth(216);
    collectionBox->setLayout(box(nanogui::Orientation::Vertical, nanogui::Alignment::Maximum));
    collectionTags = tagsColumn(collectionBox);
    spacer(left, kLeftColumn, 5);

    heading(left, "Variable");
    variableLabel = value(left);
    auto* variableBox = new nanogui::Widget(left);
    variableBox->setFixedWidth(216);
    variableBox->setLayout(box(nanogui::Orientation::Vertical, nanogui::Alignment::Maximum));
    unitsLabel = new nanogui::Label(variableBox, "", "sans");
    variableTags = tagsColumn(variableBox);
    spacer(left, kLeftColumn, 5);

    heading(left, "Granule");
    // Data ID, data model, start and stop are always filled when a granule is present; the rows
    // from Title on are shown only when the granule carries that attribute.
    dataIdRow = attribute(left, "Data ID");
    dataModelRow = attribute(left, "Data model");
    startRow = attribute(left, "Start");
    stopRow = attribute(left, "Stop");
    titleRow = attribute(left, "Title");
    institutionRow = attribute(left, "Institution");
    commentRow = attribute(left, "Comment");
    fileIdRow = attribute(left, "File ID");
    productVersionRow = attribute(left, "Product version");
    latMinRow = attribute(left, "Lat min");
    latMaxRow = attribute(left, "Lat max");
    lonMinRow = attribute(left, "Lon min");
    lonMaxRow = attribute(left, "Lon max");
    creatorEmailRow = attribute(left, "Creator email");
    stationRow = attribute(left, "Station");
    platformRow = attribute(left, "Platform");
    sensorRow = attribute(left, "Sensor");

    (new nanogui::Label(right, "<> Resolutions", "sans-bold", kRightHeadingSize))->setColor(kHeadingColor);
    resolutionsBox = new nanogui::Widget(right);
    resolutionsBox->setLayout(box(nanogui::Orientation::Vertical, nanogui::Alignment::Middle));
    spacer(right, 86, 3);
    (new nanogui::Label(right, "<> Dates", "sans-bold", kRightHeadingSize))->setColor(kHeadingColor);
    datesBox = new nanogui::Widget(right);
    datesBox->setFixedWidth(86);
    datesBox->setLayout(box(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 3));
}

void NanoguiGranuleShowcase::displayInfo(const GranuleInfo& info)
{
    // A coverage with no years stops here, before any label is touched, so the panel keeps the
    // previous granule's content.
    std::vector<uint16_t> years;
    if (!info.coverage.getYears(years))
        return;

    setText(*collectionLabel, info.collection.label);
    fillTags(*collectionTags, info.collection.tags);
    setText(*variableLabel, info.variable.label);
    setText(*unitsLabel, "units: " + info.variable.units);
    fillTags(*variableTags, info.variable.tags);

    // Without a granule only the collection and the variable are known.
    if (info.granule == nullptr) {
        // Attribute rows, resolutions and dates of an earlier granule stay as they were; only the
        // collection and variable parts changed.
        setRelayout(true);
        return;
    }
    const GranuleMetadata& granule = *info.granule;
    setText(*dataIdRow->value(), granule.dataId);
    const char* axes = dataModelAxisLabels(granule.dataModel);
    // An unrecognised data model logs an error and stops here, so start, stop, the optional rows,
    // resolutions and dates keep their earlier content.
    if (axes == nullptr) {
        logMessage(LogLevel::error, "NanoguiGranuleShowcase", "Unknown data model");
        return;
    }
    setText(*dataModelRow->value(), axes);
    setText(*startRow->value(), timeText(granule.start));
    setText(*stopRow->value(), timeText(granule.stop));

    using A = GranuleMetadata::Attribute;
    // Each optional row pairs the attribute flag tested by granule.has with the text to show;
    // bounds get their units, so a latMin of -12.5 shows as -12.5 degrees north.
    const std::pair<NanoguiAttribute*, std::pair<A, std::string>> optional[] = {
        {titleRow, {A::Title, granule.title}},
        {institutionRow, {A::Institution, granule.institution}},
        {commentRow, {A::Comment, granule.comment}},
        {fileIdRow, {A::FileId, granule.fileId}},
        {productVersionRow, {A::ProductVersion, granule.productVersion}},
        {latMinRow, {A::LatMin, number(granule.latMin) + " degrees north"}},
        {latMaxRow, {A::LatMax, number(granule.latMax) + " degrees north"}},
        {lonMinRow, {A::LonMin, number(granule.lonMin) + " degrees east"}},
        {lonMaxRow, {A::LonMax, number(granule.lonMax) + " degrees east"}},
        {creatorEmailRow, {A::CreatorEmail, granule.creatorEmail}},
        {stationRow, {A::Station, granule.station}},
        {platformRow, {A::Platform, granule.platform}},
        {sensorRow, {A::Sensor, granule.sensor}},
    };
    for (const auto& [row, attribute] : optional) {
        // The text is written whether or not the row ends up hidden; visibility alone decides what
        // the user sees.
        setText(*row->value(), attribute.second);
        row->setVisible(granule.has(attribute.first));
    }

    WidgetTree::removeChildren(*resolutionsBox);
    for (const IDFDescriptor& resolution : granule.resolutions) {
        auto* button = new NanoguiFlatButton(resolutionsBox);
        button->setFont("sans");
        button->setFontSize(14);
        button->setFixedSize({86, 14});
        button->setBackgroundColor(nanogui::Color(50, 50, 50, 0));
        // A resolution of 250 gives the caption 250m; only the one whose URI equals info.uri is
        // drawn in the highlight colour.
        button->setCaption(number(resolution.resolution) + "m");
        button->setTextColor(resolution.uri == info.uri ? kShownResolution : kOtherResolution);
    }

    WidgetTree::removeChildren(*datesBox);
    // One calendar per covered year, in the order getYears returned them; a month gets the data
    // colour only if getMonths lists it for that year.
    for (uint16_t year : years) {
        std::vector<uint8_t> months;
        info.coverage.getMonths(year, months);
        auto* calendar = new NanoguiCalendar(datesBox);
        calendar->setYear(year);
        calendar->setYearBackground(nanogui::Color(0, 0, 0, 50));
        calendar->setYearTextColor(CoverageColors::someData);
        calendar->yearButton()->setFontSize(12);
        calendar->yearButton()->setFixedHeight(12);
        for (uint8_t month = 1; month <= 12; ++month) {
            const bool withData = std::find(months.begin(), months.end(), month) != months.end();
            calendar->setMonthColor(month, withData ? CoverageColors::someData : CoverageColors::noData);
        }
        // The calendar's clicks go through this panel's callbacks, read at click time, so the
        // owner installs them once on the panel instead of on each rebuilt calendar.
        calendar->monthCallback = [this](uint16_t y, uint8_t m) {
            if (monthCallback)
                monthCallback(y, m);
        };
        calendar->yearCallback = [this](uint16_t y) {
            if (yearCallback)
                yearCallback(y);
        };
    }
    // Children were added and removed, so the panel must be laid out again before the next draw.
    setRelayout(true);
}

void NanoguiGranuleShowcase::draw(NVGcontext* ctx)
{
    NanoguiScrollableWithTitle::draw(ctx);
    // The rule sits at the left column's right edge and runs from 12 pixels below the title bar to
    // the panel's bottom.
    const float x = static_cast<float>(mPos.x() + kLeftColumn);
    const float top = static_cast<float>(mPos.y() + _titleBar->fixedHeight() + 12);
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, x, top);
    nvgLineTo(ctx, x, static_cast<float>(mPos.y() + mSize.y()));
    nvgStrokeColor(ctx, nanogui::Color(255, 255, 255, 40));
    nvgStroke(ctx);
}

} // namespace Vorlanex

/*
 * Tests the granule showcase view placed in the main menu's column. Each test builds a
 * GranuleInfo, either from the demo engine or from the hand-made crafted(), and passes it to
 * display(), which calls displayInfo, reflows the menu and draws a frame. The helpers then turn
 * the showcase's attribute rows, tag children, resolution buttons and per-year calendars into
 * strings and numbers to compare. crafted() writes into the fixture's granule member and points
 * info.granule at it. A test can therefore change granule fields after one display and call
 * crafted() again, and every info built from it sees the same granule.
 */
#include "DemoEngine.h"
#include "DialogsFixture.h"

#include "ui/views/NanoguiCalendar.h"
#include "ui/views/NanoguiGranuleShowcase.h"
#include "ui/widgets/NanoguiAttribute.h"
#include "ui/widgets/NanoguiFlatButton.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiTag.h"

#include <string>
#include <utility>
#include <vector>

namespace ViewTests {
namespace {

using Vorlanex::GranuleInfo;
using Vorlanex::GranuleMetadata;
using Vorlanex::NanoguiAttribute;
using Vorlanex::NanoguiCalendar;
using Vorlanex::NanoguiGranuleShowcase;
using Vorlanex::RenderableId;
using WidgetTests::Rgb;

// Variable of the demo drifters, used as the second case beside kSst in ShowsADemoGranulesRecords
// and expected to yield a Time data model and a single resolution.
const Vorlanex::VariableId kDrifters{2, 3, 1};

// The showcase in the main menu's column, shown and re-flowed as main does
// after "Info".
class NanoguiGranuleShowcaseTest : public DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // Returns early when the base fixture failed fatally, so nothing below touches a screen
        // that was never set up.
        if (HasFatalFailure())
            return;
        menu = new Vorlanex::NanoguiMainMenu(screen.get());
        menu->setPosition({10, 10});
        // The fixed size and the current size are both set, so the first layout() already gives
        // the menu 320 by 580 before the showcase is sized inside it.
        menu->setFixedSize({320, 580});
        menu->setSize({320, 580});
        // The showcase is made a child of the menu, so it is laid out by the menu's reflow; the
        // fixture keeps only a plain pointer to it.
        showcase = new NanoguiGranuleShowcase(menu);
        showcase->titleLabel()->setCaption("Granule info");
        layout();
    }

    void display(const GranuleInfo& info)
    {
        // The order matters: displayInfo changes the content, reflow lets the menu resize the
        // showcase to fit it, and frame draws so positions used by clicks and shots are current.
        showcase->displayInfo(info);
        menu->reflow();
        frame();
    }

    // The seventeen rows: label, value and whether shown.
    std::vector<NanoguiAttribute*> rows() const
    {
        // The seventeen rows in the order shownRows reports them; the expected lists in the tests
        // follow this order, Data ID first and Sensor last.
        const NanoguiGranuleShowcase& s = *showcase;
        return {s.dataIdRow,   s.dataModelRow, s.startRow,  s.stopRow,         s.titleRow,   s.institutionRow,
                s.commentRow,  s.fileIdRow,    s.productVersionRow, s.latMinRow, s.latMaxRow, s.lonMinRow,
                s.lonMaxRow,   s.creatorEmailRow, s.stationRow, s.platformRow, s.sensorRow};
    }
    std::vector<std::string> shownRows() const
    {
        std::vector<std::string> out;
        // Hidden rows still carry a value caption (see lonMinRow in
        // ShowsWhatACraftedGranuleHolds), so visibility, not an empty caption, decides what is
        // listed.
        for (NanoguiAttribute* row : rows())
            if (row->visible())
                out.push_back(row->name()->caption() + " = " + row->value()->caption());
        return out;
    }
    static std::vector<std::string> tags(nanogui::Widget* row)
    {
        std::vector<std::string> out;
        for (nanogui::Widget* child : row->children()) {
            // Assumes every child of a tags box is a NanoguiTag, and gives each as key:value, for
            // example "a:1".
            auto* tag = dynamic_cast<Vorlanex::NanoguiTag*>(child);
            out.push_back(tag->key()->caption() + ":" + tag->value()->caption());
        }
        return out;
    }
    // Each resolution button's caption, with a * for the one in yellow.
    std::vector<std::string> resolutions() const
    {
        std::vector<std::string> out;
        for (nanogui::Widget* child : showcase->resolutionsBox->children()) {
            auto* button = dynamic_cast<Vorlanex::NanoguiFlatButton*>(child);
            // A button counts as selected only when its text colour is exactly this yellow; the
            // next check fails the test for any colour other than the yellow or the white.
            const bool yellow = button->textColor() == nanogui::Color(250, 250, 30, 255);
            EXPECT_TRUE(yellow || button->textColor() == nanogui::Color(250, 250, 250, 255));
            out.push_back(button->caption() + (yellow ? "*" : ""));
        }
        return out;
    }
    // Each calendar's year and the months it shows white.
    std::vector<std::pair<int, std::vector<int>>> calendars() const
    {
        std::vector<std::pair<int, std::vector<int>>> out;
        for (nanogui::Widget* child : showcase->datesBox->children()) {
            auto* calendar = dynamic_cast<NanoguiCalendar*>(child);
            std::vector<int> white;
            // Months run from 1 to 12, as monthButton and monthColor take them.
            for (uint8_t m = 1; m <= 12; ++m) {
                const nanogui::Color& colour = calendar->monthButton(m)->backgroundColor();
                // The drawn background must equal what the calendar itself reports for that month,
                // so both the widget state and the calendar's rule are checked.
                EXPECT_EQ(colour, calendar->monthColor(m));
                // White marks a month with data; every other month must be the dark grey, and any
                // third colour fails the test.
                if (colour == nanogui::Color(250, 250, 250, 255))
                    white.push_back(m);
                else
                    EXPECT_EQ(colour, nanogui::Color(90, 90, 90, 255));
            }
            out.emplace_back(calendar->year(), white);
        }
        return out;
    }

    // A granule of three resolutions, the second shown on the globe, over a
    // coverage with data in March and April 2017 and January 2018.
    GranuleInfo crafted()
    {
        granule.dataId = "crafted";
        granule.dataModel = Vorlanex::DataModel::YX;
        granule.start = 0;
        // start and stop are read as milliseconds: 0 shows as 1970-01-01T00:00:00 and 1500 as
        // 1970-01-01T00:00:01, the half second dropped.
        granule.stop = 1500;
        // Three resolutions whose second uri equals info.uri below, so 2500.5 is the yellow one;
        // the float values come out as 1000m, 2500.5m and 0.000123m, with no trailing zeros.
        granule.resolutions = {{"r/1", 0, 0, {}, 1000.f, 0}, {"r/2", 0, 0, {}, 2500.5f, 0}, {"r/3", 0, 0, {}, 0.000123f, 0}};
        GranuleInfo info;
        info.collection.label = "Crafted";
        // Given b before a; the showcase lists them sorted by key as a:1, b:2.
        info.collection.tags = {{"b", "2"}, {"a", "1"}};
        info.variable.label = "Thing";
        info.variable.units = "m";
        info.uri = "r/2";
        // Points at the fixture's member, so later edits to granule reach this info and any other
        // built by crafted().
        info.granule = &granule;
        // Three marked days give two calendars: 2017 with March and April white, and 2018 with
        // January white; only the month of each day matters here.
        info.coverage.markDay(2017, 3, 1);
        info.coverage.markDay(2017, 4, 30);
        info.coverage.markDay(2018, 1, 15);
        return info;
    }

    Vorlanex::NanoguiMainMenu* menu = nullptr;
    NanoguiGranuleShowcase* showcase = nullptr;
    GranuleMetadata granule;
};

TEST_F(NanoguiGranuleShowcaseTest, ShowsADemoGranulesRecords)
{
    DemoEngine demo;
    // The cases below need the demo data, so the test stops if the engine does not start.
    ASSERT_TRUE(demo.start());
    struct Case {
        Vorlanex::VariableId variable;
        std::vector<std::string> collectionTags, variableTags, rows;
        int resolutions;
    };
    // Each case holds the expected tags, the rows shown after Data ID (whose value is taken from
    // the engine's own dataId) and the number of resolution buttons.
    const Case cases[] = {
        {kSst, {"origin:analytic demo", "period:2025-2026"}, {"origin:analytic"},
         {"\u00a4 Data model = Lat / Lon", "\u00a4 Start = 2025-03-07T00:00:00", "\u00a4 Stop = 2025-03-08T00:00:00",
          "\u00a4 Title = Sea surface temperature", "\u00a4 Institution = Vorlanex demo",
          "\u00a4 Lat min = -90 degrees north", "\u00a4 Lat max = 90 degrees north",
          "\u00a4 Lon min = -180 degrees east", "\u00a4 Lon max = 180 degrees east"},
         3},
        {kDrifters, {"origin:analytic demo", "period:2025-2026"}, {"origin:analytic"},
         {"\u00a4 Data model = Time", "\u00a4 Start = 2025-03-06T00:00:00", "\u00a4 Stop = 2025-03-09T00:00:00",
          "\u00a4 Title = Drifter trajectories", "\u00a4 Institution = Vorlanex demo", "\u00a4 Station = drifter-15"},
         1},
    };
    for (const Case& c : cases) {
        // Traces each case by its first expected row, so a failure names the data model it came
        // from.
        SCOPED_TRACE(c.rows.front());
        RenderableId id;
        // Picks the variable's granule at the fixed instant and fills id, which info then expands
        // into the record shown.
        ASSERT_TRUE(demo.pick(c.variable, kMarch7Noon, id));
        GranuleInfo info;
        ASSERT_TRUE(demo.info(id, info));
        display(info);

        EXPECT_EQ(showcase->collectionLabel->caption(), info.collection.label);
        EXPECT_EQ(showcase->variableLabel->caption(), info.variable.label);
        EXPECT_EQ(showcase->unitsLabel->caption(), "units: " + info.variable.units);
        EXPECT_EQ(tags(showcase->collectionTags), c.collectionTags);
        EXPECT_EQ(tags(showcase->variableTags), c.variableTags);
        std::vector<std::string> expected{"\u00a4 Data ID = " + info.granule->dataId};
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(shownRows(), expected);

        // The resolution the engine chose for the globe is the yellow one.
        std::vector<std::string> buttons = resolutions();
        ASSERT_EQ(buttons.size(), static_cast<size_t>(c.resolutions));
        size_t yellow = 0;
        // Compares the granule's resolutions with the buttons index by index, so the buttons must
        // follow the granule's order; the button whose uri equals info.uri must be the only yellow
        // one.
        for (size_t i = 0; i < info.granule->resolutions.size(); ++i) {
            const bool shown = info.granule->resolutions[i].uri == info.uri;
            EXPECT_EQ(buttons[i].back() == '*', shown) << buttons[i];
            yellow += shown;
        }
        EXPECT_EQ(yellow, 1u);

        // The demo data run through 2025 and 2026, with data in every month.
        const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        EXPECT_EQ(calendars(), (std::vector<std::pair<int, std::vector<int>>>{{2025, all}, {2026, all}}));
    }
    // After the loop the drifters granule is shown, with one resolution, so a single button proves
    // the sea surface case's three buttons were replaced.
    EXPECT_EQ(showcase->resolutionsBox->children().size(), 1u) << "replaced, not appended";
    // Two calendars, for 2025 and 2026, likewise replaced rather than added to the first case's.
    EXPECT_EQ(showcase->datesBox->children().size(), 2u);
}

TEST_F(NanoguiGranuleShowcaseTest, ShowsWhatACraftedGranuleHolds)
{
    display(crafted());
    // Sorted by key although crafted() gives b first.
    EXPECT_EQ(tags(showcase->collectionTags), (std::vector<std::string>{"a:1", "b:2"}));
    // crafted() sets no variable tags, so the box has no children.
    EXPECT_TRUE(tags(showcase->variableTags).empty());
    // Presence mask 0: only the four rows always shown; milliseconds truncated.
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"\u00a4 Data ID = crafted", "\u00a4 Data model = Y / X",
                                                     "\u00a4 Start = 1970-01-01T00:00:00",
                                                     "\u00a4 Stop = 1970-01-01T00:00:01"}));
    EXPECT_EQ(resolutions(), (std::vector<std::string>{"1000m", "2500.5m*", "0.000123m"}));
    EXPECT_EQ(calendars(), (std::vector<std::pair<int, std::vector<int>>>{{2017, {3, 4}}, {2018, {1}}}));

    // The optional rows follow their bits, their values written either way.
    granule.presence = GranuleMetadata::Comment | GranuleMetadata::LatMax;
    granule.comment = "note";
    granule.latMax = 45.5f;
    granule.lonMin = -7.25f;
    display(crafted());
    // The hidden row's value is still formatted, -7.25 as "-7.25 degrees east".
    EXPECT_EQ(showcase->lonMinRow->value()->caption(), "-7.25 degrees east");
    EXPECT_FALSE(showcase->lonMinRow->visible());
    // Six rows: the four always shown plus Comment and Lat max, which keep their places in the row
    // order, so Comment comes first.
    EXPECT_EQ(shownRows().size(), 6u);
    EXPECT_EQ(shownRows()[4], "\u00a4 Comment = note");
    EXPECT_EQ(shownRows()[5], "\u00a4 Lat max = 45.5 degrees north");
}

TEST_F(NanoguiGranuleShowcaseTest, KeepsItsContentWhenTheGranuleCannotBeShown)
{
    display(crafted());
    const std::vector<std::string> before = shownRows();

    // No data in the collection: nothing changes at all.
    GranuleInfo empty = crafted();
    // An empty coverage makes displayInfo leave everything as it was, even the collection label,
    // although the label differs here.
    empty.coverage = Vorlanex::EventsCoverage();
    empty.collection.label = "Other";
    display(empty);
    EXPECT_EQ(showcase->collectionLabel->caption(), "Crafted");
    EXPECT_EQ(shownRows(), before);

    // An unknown data model: the rows before it change, the rest stay.
    GranuleInfo unknown = crafted();
    granule.dataId = "other";
    // A data model value the showcase does not name, which makes displayInfo log an error and stop
    // at that row.
    granule.dataModel = static_cast<Vorlanex::DataModel>(6);
    // 86400000 milliseconds would read 1970-01-02T00:00:00, yet the Start caption keeps the
    // earlier 1970-01-01 value, which shows the update stopped before the Start row.
    granule.start = 86400000;
    granule.resolutions.clear();
    unknown.collection.label = "Changed";
    unknown.coverage.markDay(2020, 1, 1);
    log.clear();
    display(unknown);
    EXPECT_TRUE(log.contains("Unknown data model", "error"));
    EXPECT_EQ(showcase->collectionLabel->caption(), "Changed");
    EXPECT_EQ(showcase->dataIdRow->value()->caption(), "other");
    EXPECT_EQ(showcase->dataModelRow->value()->caption(), "Y / X");
    EXPECT_EQ(showcase->startRow->value()->caption(), "1970-01-01T00:00:00");
    // The resolutions were cleared and 2020 was marked, yet three buttons and two calendars
    // remain, as both come after the data model row.
    EXPECT_EQ(resolutions().size(), 3u);
    EXPECT_EQ(calendars().size(), 2u);
}

TEST_F(NanoguiGranuleShowcaseTest, CalendarClicksReportTheMonthAndTheYear)
{
    display(crafted());
    // Index 1 is 2018, since the calendars follow the years in order.
    auto* year2018 = dynamic_cast<NanoguiCalendar*>(showcase->datesBox->children().at(1));
    ASSERT_NE(year2018, nullptr);
    // A click before any callback is installed must report nothing and must not fail.
    clickOn(year2018->monthButton(4)); // nothing installed yet
    std::vector<std::string> picked;
    showcase->monthCallback = [&](uint16_t year, uint8_t month) { picked.push_back(fmt::format("{}-{}", year, month)); };
    showcase->yearCallback = [&](uint16_t year) { picked.push_back(fmt::format("{}", year)); };
    clickOn(year2018->monthButton(1));
    clickOn(year2018->monthButton(12));
    clickOn(year2018->yearButton());
    auto* year2017 = dynamic_cast<NanoguiCalendar*>(showcase->datesBox->children().at(0));
    clickOn(year2017->monthButton(3));
    EXPECT_EQ(picked, (std::vector<std::string>{"2018-1", "2018-12", "2018", "2017-3"}));
    // None of the clicks reached the fixture's below recorder; the message prints the first event
    // it saw.
    EXPECT_TRUE(below.seen.empty()) << "the globe saw " << below.seen.front();
}

TEST_F(NanoguiGranuleShowcaseTest, DrawsTheMonthsWithDataInWhite)
{
    display(crafted());
    WidgetTests::Shot frame = shot();
    auto* year2017 = dynamic_cast<NanoguiCalendar*>(showcase->datesBox->children().at(0));
    // Reads the drawn pixel at the centre of a month button of 2017.
    auto centre = [&](uint8_t month) {
        const nanogui::Widget* button = year2017->monthButton(month);
        const nanogui::Vector2i at = button->absolutePosition() + button->size() / 2;
        return frame.at(at.x(), at.y());
    };
    for (uint8_t month = 1; month <= 12; ++month) {
        SCOPED_TRACE(static_cast<int>(month));
        const bool withData = month == 3 || month == 4;
        // Only March and April of 2017 have data, so only their centres are near white, within a
        // tolerance of 4.
        EXPECT_TRUE(WidgetTests::near(centre(month), withData ? Rgb{250, 250, 250} : Rgb{90, 90, 90}, 4));
    }
    EXPECT_GT(brightPixels(frame, year2017->yearButton()), 15);
    EXPECT_GT(brightPixels(frame, showcase->collectionLabel), 20);
    EXPECT_GT(brightPixels(frame, showcase->dataIdRow->value()), 20);
    // The line between the two columns.
    const int x = showcase->absolutePosition().x() + 220;
    const int y = showcase->absolutePosition().y() + showcase->height() - 4;
    EXPECT_GT(frame.at(x - 1, y)[0] + frame.at(x, y)[0], 30);
}

} // namespace
} // namespace ViewTests

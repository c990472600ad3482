/*
 * Drives a lone NanoguiTimeline built from the demo configuration, with the test taking the
 * controller's place. It feeds dates through setCurrent and setViewDate, clicks the calendar
 * controls and types into the datetime box. Along the way it records every datetime commit with
 * its origin, every options call and every resize the timeline reports. The cases cover what the
 * timeline shows before the controller speaks, Gregorian month lengths, and the date and origin
 * each calendar control commits. They also cover a refused month leaving no trace, folding with a
 * fixed bottom edge, clicks kept from the globe, the pan button, and controller-set selections
 * firing nothing.
 */
#include "CoveragePixels.h"
#include "TimelineFixture.h"

#include "ui/views/NanoguiCalendar.h"
#include "ui/views/NanoguiCalendarsTimeline.h"
#include "ui/views/NanoguiDaysList.h"
#include "ui/views/NanoguiMonthsList.h"
#include "ui/widgets/NanoguiButtonBar.h"
#include "ui/widgets/NanoguiDatetimeBox.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/button.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ViewTests {
namespace {

using WidgetTests::near;

// The timeline alone, built from the demo configuration, recording what it
// reports; the test plays the controller.
class NanoguiTimelineTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Splits the configured frames and steps into parallel label and tooltip lists: four of
        // each, with years 2020 to 2030.
        const Vorlanex::TimelineCfg cfg = demoTimelineCfg();
        std::vector<std::string> frames, frameTips, steps, stepTips;
        for (const auto& frame : cfg.timeframes) {
            frames.push_back(frame.label);
            frameTips.push_back(frame.tooltip);
        }
        for (const auto& step : cfg.timesteps) {
            steps.push_back(step.label);
            stepTips.push_back(step.tooltip);
        }
        ASSERT_TRUE(timeline->init(frames, frameTips, steps, stepTips, cfg.minYear, cfg.maxYear));
        timeline->setDatetimeCallback([this](const std::string& text, const std::string& origin) {
            // Origin names the calendar control that committed; typed text commits with an empty
            // origin.
            commits.emplace_back(text, origin);
        });
        timeline->setOptionsCallback([this] { ++options; });
        timeline->setResizeCallback([this](Vorlanex::IComponent* component) {
            // Stores the component's fixed width and height at each report, for example {kWidth,
            // 50} after folding.
            resizes.emplace_back(component->fixedWidth(), component->fixedHeight());
        });
        // place lays the timeline out along the bottom before any case runs.
        place();
    }

    // The date the controller shows, "2016-01-31" "12:00:00".
    void show(const std::string& date, const std::string& time)
    {
        // Expects exactly "YYYY-MM-DD": "2016-01-31" gives year 2016, month 1, day 31. The frame
        // then lets the timeline redraw.
        timeline->setCurrent(date, time, std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)),
                             std::stoi(date.substr(8, 2)));
        frame();
    }

    // Returns nullptr when no visible calendar has that year, which is the case for years outside
    // the strip.
    Vorlanex::NanoguiCalendar* calendarOf(int year) const
    {
        for (auto* calendar : timeline->calendarsTimeline()->calendars())
            if (calendar->visible() && calendar->year() == year)
                return calendar;
        return nullptr;
    }

    // Each commit as (datetime text, origin), in the order they fired.
    std::vector<std::pair<std::string, std::string>> commits;
    std::vector<std::pair<int, int>> resizes;
    int options = 0;
};

TEST_F(NanoguiTimelineTest, ShowsNothingOfItsOwnUntilTheControllerDoes)
{
    // The box's text before any controller call is the widget's own starting value, while year,
    // month and day read 1970-01-01.
    EXPECT_EQ(timeline->datetimeBox()->value(), "2015-07-28 12:45:38");
    EXPECT_EQ(timeline->year(), 1970);
    EXPECT_EQ(timeline->month(), 1);
    EXPECT_EQ(timeline->day(), 1);
    // setViewDate and setCurrent return whether the shown date or window changed; neither does
    // here.
    EXPECT_FALSE(timeline->setViewDate(0, 0));
    EXPECT_FALSE(timeline->setCurrent("1970-01-01", "08:00:00", 1970, 1, 1));
    EXPECT_EQ(timeline->datetimeBox()->value(), "1970-01-01 08:00:00") << "the text changes all the same";
    EXPECT_EQ(timeline->timeframeBar()->buttons().size(), 4u);
    EXPECT_EQ(timeline->timestepBar()->buttons().size(), 4u);
    // A second init is refused, whatever its arguments.
    EXPECT_FALSE(timeline->init({}, {}, {}, {}, 2020, 2030)) << "built once";
    EXPECT_TRUE(commits.empty());
}

TEST_F(NanoguiTimelineTest, DaysListFollowsTheMonthShownWithGregorianLengths)
{
    struct Case {
        const char* date;
        int validDays;
    };
    // 2016 is divisible by 4, giving 29 days. 2100 is a century not divisible by 400, giving 28.
    // 2000 is divisible by 400, giving 29. April has 30 days and December 31.
    const Case cases[] = {{"2016-02-10", 29}, {"2100-02-10", 28}, {"2000-02-10", 29}, {"2015-04-10", 30},
                          {"2015-12-31", 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // Each case moves to a new date, so the first call reports a change.
        EXPECT_TRUE(timeline->setCurrent(c.date, "10:00:00", std::stoi(std::string(c.date).substr(0, 4)),
                                         std::stoi(std::string(c.date).substr(5, 2)),
                                         std::stoi(std::string(c.date).substr(8, 2))));
        EXPECT_FALSE(timeline->setCurrent(c.date, "11:00:00", std::stoi(std::string(c.date).substr(0, 4)),
                                          std::stoi(std::string(c.date).substr(5, 2)),
                                          std::stoi(std::string(c.date).substr(8, 2))))
            << "same date: only the text";
        Vorlanex::NanoguiDaysList* days = timeline->daysList();
        EXPECT_EQ(days->validDays, c.validDays);
        // Only days 28 to 31 vary; a button is enabled exactly when its day fits in the month.
        for (uint8_t d = 28; d <= 31; ++d)
            EXPECT_EQ(days->button(d)->enabled(), d <= c.validDays) << int(d);
    }

    // The current month and day are outlined in white, and only they.
    show("2016-03-05", "10:00:00");
    for (uint8_t m = 1; m <= 12; ++m)
        EXPECT_EQ(timeline->monthsList()->button(m)->borderColor().w() > 0.f, m == 3) << int(m);
    for (uint8_t d = 1; d <= 31; ++d)
        EXPECT_EQ(timeline->daysList()->button(d)->borderColor().w() > 0.f, d == 5) << int(d);
    // The window reaches the days list; a window already shown changes nothing.
    EXPECT_TRUE(timeline->setViewDate(1457136000 - 43200, 1457136000 + 43200)); // 2016-03-05 00:00 +- 12 h
    EXPECT_FALSE(timeline->setViewDate(1457136000 - 43200, 1457136000 + 43200));
    // The window runs from 2016-03-04 12:00 to 2016-03-05 12:00, so day 4's span starts halfway
    // and day 5's covers its first half.
    EXPECT_FLOAT_EQ(timeline->daysList()->button(4)->spanStart(), 0.5f);
    EXPECT_FLOAT_EQ(timeline->daysList()->button(5)->spanWidth(), 0.5f);
}

TEST_F(NanoguiTimelineTest, CalendarControlsCommitTheBoxWithTheirOrigin)
{
    struct Case {
        const char* what;
        const char* shown;                    // the date the controller showed
        const char* box;                      // what the box holds when the user clicks
        std::function<void()> click;
        const char* committed;
        const char* origin;
    };
    // Each helper returns a deferred click, so a case can name its control before the fixture
    // shows the date.
    auto monthButton = [this](uint8_t m) { return [this, m] { clickOn(timeline->monthsList()->button(m)); }; };
    auto dayButton = [this](uint8_t d) { return [this, d] { clickOn(timeline->daysList()->button(d)); }; };
    auto yearOfStrip = [this](int y) { return [this, y] { clickOn(calendarOf(y)->yearButton()); }; };
    auto monthOfStrip = [this](int y, uint8_t m) {
        return [this, y, m] { clickOn(calendarOf(y)->monthButton(m)); };
    };
    // Month and year clicks keep the box's day and clamp it to the new month's length: January 31
    // moves to March 31 but to February 29 in 2016.
    const Case cases[] = {
        {"March", "2016-01-31 12:00:00", "2016-01-31 12:00:00", monthButton(3), "2016-03-31 12:00:00", "monthButton"},
        {"February of a leap year", "2016-01-31 12:00:00", "2016-01-31 12:00:00", monthButton(2),
         "2016-02-29 12:00:00", "monthButton"},
        // The year in the box decides, not the year shown last.
        {"February, the box edited to a leap year", "2015-06-15 12:00:00", "2016-01-31 12:00:00", monthButton(2),
         "2016-02-29 12:00:00", "monthButton"},
        {"February 2100, no leap year", "2100-01-31 12:00:00", "2100-01-31 12:00:00", monthButton(2),
         "2100-02-28 12:00:00", "monthButton"},
        // The strip shows the configured years, 2020 to 2030.
        {"a year of the strip", "2024-02-29 10:00:00", "2024-02-29 10:00:00", yearOfStrip(2023),
         "2023-02-28 10:00:00", "yearButton"},
        {"a month of the strip", "2024-03-31 08:00:00", "2024-03-31 08:00:00", monthOfStrip(2025, 2),
         "2025-02-28 08:00:00", "monthButton"},
        {"a day", "2016-02-29 10:00:00", "2016-02-29 10:00:00", dayButton(5), "2016-02-05 10:00:00", "dayButton"},
    };
    // The calendar rules are checked on years beyond the configured ones,
    // which the box would otherwise refuse.
    timeline->datetimeBox()->setYearBounds(0, 32767);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown(c.shown);
        show(shown.substr(0, 10), shown.substr(11));
        // Set after show to stand for a user edit, so the click starts from the box's text rather
        // than the date shown.
        timeline->datetimeBox()->setValue(c.box);
        commits.clear();
        c.click();
        // Each click must commit exactly once.
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].first, c.committed);
        EXPECT_EQ(commits[0].second, c.origin);
    }
}

TEST_F(NanoguiTimelineTest, TypedDatetimeHasNoOriginEvenAfterARefusedCalendarCommit)
{
    timeline->datetimeBox()->setYearBounds(0, 32767);
    show("2016-01-31", "12:00:00");
    // A month click on a text that is no datetime commits nothing.
    timeline->datetimeBox()->setValue("20x6-01-31 12:00:00");
    clickOn(timeline->monthsList()->button(3));
    EXPECT_TRUE(commits.empty());

    clickOn(timeline->datetimeBox());
    tapKey("a", false, true);
    type("2016-05-01 00:00:00");
    // Return commits the typed value alone; no calendar origin carries over from the refused
    // click.
    tapKey("Return");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0], (std::pair<std::string, std::string>{"2016-05-01 00:00:00", ""}));
}

// The granule showcase offers the months of its granule's years, which may
// lie beyond the configured ones: the box refuses such a month, and the next
// click starts again from the datetime shown.
TEST_F(NanoguiTimelineTest, AMonthTheBoxRefusesLeavesNoTraceForTheNextClick)
{
    show("2025-03-07", "12:00:00");
    // 2035 lies past the configured maxYear of 2030, so the box refuses it.
    timeline->calendarMonthChange(2035, 6);
    EXPECT_TRUE(commits.empty());
    const Vorlanex::NanoguiDatetimeBox& box = *timeline->datetimeBox();
    EXPECT_EQ(box.editedText(), "2025-03-07 12:00:00");
    EXPECT_EQ((std::array<int, 3>{box.year(), box.month(), box.day()}), (std::array<int, 3>{2025, 3, 7}));

    // The day click builds on 2025-03, which proves the refused June 2035 left nothing behind.
    clickOn(timeline->daysList()->button(5));
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0], (std::pair<std::string, std::string>{"2025-03-05 12:00:00", "dayButton"}));
}

TEST_F(NanoguiTimelineTest, FoldingTheCalendarsKeepsTheBottomEdge)
{
    show("2016-01-31", "12:00:00");
    resizes.clear();
    pointAt(790, 100);
    Shot unfolded = shot();
    // Sampled with the pointer held at (790, 100), above the band, so no hover colours the control
    // row.
    const Rgb fill = unfolded.at(790, kTop + 10); // the control row's grey, nothing on it
    EXPECT_GT(fill[0], 20);
    EXPECT_GT(unfolded.at(400, kTop + 70)[0], 20) << "the calendars are drawn";

    clickOn(timeline->calendarButton());
    EXPECT_FALSE(timeline->calendarButton()->pushed());
    // Folding takes 136 - 50 = 86 px off the top: y becomes kTop + 86 and extraHeight becomes -86,
    // keeping the bottom edge.
    EXPECT_EQ(timeline->position().y(), kTop + 86);
    EXPECT_EQ(timeline->fixedHeight(), 50);
    EXPECT_EQ(timeline->extraHeight(), -86);
    EXPECT_FALSE(timeline->calendarsTimeline()->visible());
    EXPECT_FALSE(timeline->monthsList()->visible());
    EXPECT_FALSE(timeline->daysList()->visible());
    // Exactly one resize is reported, carrying the full width and the folded height.
    EXPECT_EQ(resizes, (std::vector<std::pair<int, int>>{{WidgetTests::kWidth, 50}}));
    pointAt(790, 100);
    const Shot folded = shot();
    EXPECT_TRUE(near(folded.at(400, kTop + 70), {0, 0, 0})) << "nothing left where the calendars were";
    // The control row's grey is now found 86 px lower and still reaches the window's bottom rows.
    EXPECT_TRUE(near(folded.at(790, kTop + 86 + 10), fill, 2)) << "the control row moved down";
    EXPECT_TRUE(near(folded.at(790, WidgetTests::kHeight - 3), fill, 2));

    // A new placement by the blueprint keeps the fold.
    timeline->setPosition(0, kTop);
    EXPECT_EQ(timeline->position().y(), kTop + 86);

    // Unfolding restores 136 px at kTop and reports the full height last.
    clickOn(timeline->calendarButton());
    EXPECT_EQ(timeline->position().y(), kTop);
    EXPECT_EQ(timeline->fixedHeight(), 136);
    EXPECT_EQ(timeline->extraHeight(), 0);
    EXPECT_TRUE(timeline->daysList()->visible());
    EXPECT_EQ(resizes.back(), (std::pair<int, int>{WidgetTests::kWidth, 136}));
}

TEST_F(NanoguiTimelineTest, ClicksOnTheBandNeverReachTheGlobe)
{
    show("2016-01-31", "12:00:00");
    // Spots on the control row, on the bottom row and at the left edge of the calendars.
    const int spots[][2] = {{790, kTop + 10}, {790, WidgetTests::kHeight - 3}, {1, kTop + 60}};
    for (const auto& spot : spots) {
        SCOPED_TRACE(testing::Message() << spot[0] << ", " << spot[1]);
        below.seen.clear();
        clickAt(spot[0], spot[1]);
        EXPECT_TRUE(below.seen.empty()) << below.seen.front();
    }
    clickAt(400, 100);
    // At y 100, above the band, the click reaches the handler below.
    EXPECT_TRUE(passedBelow("button 0 1")) << "above the band the globe has it";
}

TEST_F(NanoguiTimelineTest, PanButtonBringsTheCurrentYearBack)
{
    show("2025-05-01", "00:00:00"); // nine calendars, 2021 to 2029
    Vorlanex::NanoguiCalendarsTimeline* strip = timeline->calendarsTimeline();
    ASSERT_TRUE(strip->currentYearVisible());
    EXPECT_FALSE(timeline->panButton()->visible());
    // Widening the bounds past 2021–2029 lets the strip scroll so that 2025 leaves view.
    strip->setYearBounds(2000, 2050);
    clickOn(strip->rightButton());
    EXPECT_FALSE(strip->currentYearVisible());
    EXPECT_TRUE(timeline->panButton()->visible());
    frame(); // laid out again with the button
    clickOn(timeline->panButton());
    EXPECT_TRUE(strip->currentYearVisible());
    // The pan button re-centres the strip on the current year and hides itself again.
    EXPECT_EQ(strip->centreYear(), 2025);
    EXPECT_FALSE(timeline->panButton()->visible());
    EXPECT_TRUE(commits.empty()) << "panning changes no datetime";
}

TEST_F(NanoguiTimelineTest, SelectionsAndTogglesSetByTheControllerFireNothing)
{
    // Selecting a configured caption pushes that button alone and returns true.
    EXPECT_TRUE(timeline->selectTimeframe("1W"));
    for (auto* button : timeline->timeframeBar()->buttons())
        EXPECT_EQ(button->pushed(), button->caption() == "1W");
    // An unknown caption returns false and leaves no button pushed.
    EXPECT_FALSE(timeline->selectTimeframe("2Y"));
    for (auto* button : timeline->timeframeBar()->buttons())
        EXPECT_FALSE(button->pushed());
    EXPECT_TRUE(timeline->selectTimestep("1H"));

    EXPECT_TRUE(timeline->setNearestMode(true));
    // Setting a mode it already has returns false.
    EXPECT_FALSE(timeline->setNearestMode(true));
    EXPECT_TRUE(timeline->nearestMode());
    EXPECT_TRUE(timeline->setNearestInDayMode(true));
    EXPECT_TRUE(timeline->nearestInDayMode());
    EXPECT_EQ(options, 0);

    // A user click toggles nearest mode off and calls the options callback once; nearest-in-day
    // mode is untouched.
    clickOn(timeline->nearestButton());
    EXPECT_EQ(options, 1);
    EXPECT_FALSE(timeline->nearestMode());
    EXPECT_TRUE(timeline->nearestInDayMode());
}

} // namespace
} // namespace ViewTests

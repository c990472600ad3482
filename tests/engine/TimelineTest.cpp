/*
 * Drives Timeline, which joins a TimelineModel to a view, through a fake view that records what it
 * is given and can push input as a user would. init fills the view from a TimelineCfg (frame and
 * step labels with tooltips, the year range), derives the model bounds from the years, starts the
 * model at the wall clock and selects the default frame and step. After that, each commit, prev,
 * next, frame or step push and option click goes through the view's callbacks into the model.
 * Accepted changes come back as shown dates, windows and application callbacks. at() moves the
 * model directly, so a test sees only what its action produces.
 */
#include "engine/Timeline.h"

#include "FakeTimelineView.h"
#include "UtcTime.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <vector>

using namespace Vorlanex;
using TestSupport::utc;

namespace {

// The largest uint64_t, used for steps and frame offsets where adding or subtracting them would
// overflow.
constexpr uint64_t kLast = std::numeric_limits<uint64_t>::max();

// Two frames share the label "1d", and the "data" step of 0 moves to the model's previousData or
// nextData instead of by a fixed amount. Without default labels, the first frame and the first
// step are chosen.
TimelineCfg standardCfg()
{
    TimelineCfg cfg;
    cfg.minYear = 2000;
    cfg.maxYear = 9999;
    cfg.timeframes = {{"1d", "One day", 86400, 0}, {"1w", "One week", 604800, 86400}, {"1d", "Twin", 3600, 3600}};
    cfg.timesteps = {{"1h", "One hour", 3600}, {"data", "Next data", 0}};
    return cfg;
}

// A controller on a fake view, with the application's two callbacks recorded.
class TimelineTest : public ::testing::Test {
protected:
    // The application callbacks are attached after init, so whatever init announces is not
    // recorded in changed or frames.
    void start(const TimelineCfg& cfg = standardCfg())
    {
        timeline.init(&view, cfg);
        timeline.datetimeChangedCallback = [this](uint64_t t) { changed.push_back(t); };
        timeline.timeframeChangedCallback = [this](uint64_t past, uint64_t future) {
            frames.emplace_back(past, future);
        };
    }
    // Moves the model to t as the application does after start-up.
    void at(uint64_t t)
    {
        // setDatetime refuses an unchanged value, hence the guard. The view's recorded dates and
        // windows are cleared as well.
        if (timeline.model.current() != t) {
            ASSERT_TRUE(timeline.model.setDatetime(t, false));
        }
        changed.clear();
        view.shown.clear();
        view.windows.clear();
    }

    TestSupport::LogCapture log;
    TestSupport::FakeTimelineView view;
    Timeline timeline;
    std::vector<uint64_t> changed;
    std::vector<std::pair<uint64_t, uint64_t>> frames;
};

} // namespace

// The clock is read before and after init so current() can be checked to lie between the two
// readings. Labels and tooltips reach the view in configuration order, including the second "1d".
// The label table keeps one entry per label, the first one (86400, 0). The upper bound is the
// start of the year after maxYear.
TEST_F(TimelineTest, InitFillsTheViewAndStartsTheModelAtTheClock)
{
    uint64_t before = static_cast<uint64_t>(std::time(nullptr));
    start();
    uint64_t after = static_cast<uint64_t>(std::time(nullptr));

    EXPECT_EQ(view.initCalls, 1);
    EXPECT_EQ(view.timeframeLabels, (std::vector<std::string>{"1d", "1w", "1d"}));
    EXPECT_EQ(view.timeframeTooltips, (std::vector<std::string>{"One day", "One week", "Twin"}));
    EXPECT_EQ(view.timestepLabels, (std::vector<std::string>{"1h", "data"}));
    EXPECT_EQ(view.timestepTooltips, (std::vector<std::string>{"One hour", "Next data"}));
    EXPECT_EQ(view.years, (std::pair<uint16_t, uint16_t>{2000, 9999}));
    EXPECT_TRUE(view.datetimeCallback && view.timeframeCallback && view.timestepCallback && view.prevCallback &&
                view.nextCallback && view.optionsCallback);

    const TimelineModel& model = timeline.model;
    EXPECT_EQ(model.lower(), utc(2000, 1, 1));
    EXPECT_EQ(model.upper(), utc(10000, 1, 1));
    EXPECT_GE(model.current(), before);
    EXPECT_LE(model.current(), after);
    EXPECT_EQ(model.past(), 86400u);
    EXPECT_EQ(model.future(), 0u);
    EXPECT_EQ(model.timestep(), 3600u);
    EXPECT_EQ(view.selectedTimeframes, std::vector<std::string>{"1d"});
    EXPECT_EQ(view.selectedTimesteps, std::vector<std::string>{"1h"});
    EXPECT_EQ(timeline.timeframesByLabel().size(), 2u);
    EXPECT_EQ(timeline.timeframesByLabel().at("1d"), (std::pair<uint64_t, uint64_t>{86400, 0}));
    EXPECT_EQ(timeline.timestepsByLabel().at("data"), 0u);

    ASSERT_FALSE(view.shown.empty());
    std::time_t now = static_cast<std::time_t>(model.current());
    char date[16];
    // The expected text is built with gmtime, so the view shows the UTC date. The window runs from
    // current minus one day to current, because the future offset is 0.
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    EXPECT_EQ(view.shown.back().date, date);
    EXPECT_EQ(view.windows.back(), (std::pair<uint64_t, uint64_t>{model.current() - 86400, model.current()}));
}

// A null view leaves the timeline untouched: there is no view, the bounds stay zero and no
// datetime callback is attached. updateOptions still runs and logs both toggles as false.
TEST_F(TimelineTest, InitWithANullViewDoesNothing)
{
    timeline.init(nullptr, standardCfg());
    EXPECT_EQ(timeline.view(), nullptr);
    EXPECT_EQ(timeline.model.upper(), 0u);
    EXPECT_FALSE(timeline.model.onDatetimeChanged);
    timeline.updateOptions();
    EXPECT_TRUE(log.contains("Update options: false false"));
}

// "1w" gives a past of seven days and a future of one day; "data" gives a step of 0.
TEST_F(TimelineTest, DefaultLabelsChooseTheStartingFrameAndStep)
{
    TimelineCfg cfg = standardCfg();
    cfg.defaultTimespan = "1w";
    cfg.defaultTimestep = "data";
    start(cfg);
    EXPECT_EQ(timeline.model.past(), 604800u);
    EXPECT_EQ(timeline.model.future(), 86400u);
    EXPECT_EQ(timeline.model.timestep(), 0u);
    EXPECT_EQ(view.selectedTimesteps, std::vector<std::string>{"data"});
}

// Years before 1970 put the lower bound at 0, since the model counts unsigned seconds. With
// maxYear 1999 the clock lies beyond the upper bound, so current stays 0 and nothing is shown. A
// minYear above maxYear logs an error and leaves no datetime acceptable, so 2005 is refused.
TEST_F(TimelineTest, YearBoundsBeforeTheEpochOrInvertedStayInRange)
{
    TimelineCfg early = standardCfg();
    early.minYear = 1900;
    early.maxYear = 1999;
    start(early);
    EXPECT_EQ(timeline.model.lower(), 0u);
    EXPECT_EQ(timeline.model.upper(), utc(2000, 1, 1));
    EXPECT_EQ(timeline.model.current(), 0u) << "the clock lies past the bounds";
    EXPECT_TRUE(view.shown.empty());

    Timeline inverted;
    TestSupport::FakeTimelineView other;
    TimelineCfg cfg = standardCfg();
    cfg.minYear = 2010;
    cfg.maxYear = 2000;
    inverted.init(&other, cfg);
    EXPECT_TRUE(log.contains("The years 2010 to 2000 leave no datetime to show", "error"));
    EXPECT_FALSE(inverted.model.setDatetime(utc(2005, 1, 1), false));
}

// Only the exact origins "yearButton", "monthButton" and "dayButton" make a commit apply the
// nearest modes. An empty origin, "DayButton" and "typed" keep the typed 12:30. Each case starts
// on 28 February and first marks its March day, so the move changes the day number onto a day with
// data. Every commit logs the parsed day and hour.
TEST_F(TimelineTest, CalendarOriginsApplyTheNearestModes)
{
    start();
    timeline.model.nearestInDayMode = true;
    timeline.model.coverages[{1, 1}] = EventsCoverage{};
    std::vector<uint64_t> asked;
    timeline.model.closestBoundCallback = [&](uint64_t& t) { asked.push_back(t); };

    struct Case {
        const char* origin;
        bool applies;
    };
    const Case cases[] = {{"yearButton", true}, {"monthButton", true}, {"dayButton", true},
                          {"", false},          {"DayButton", false},  {"typed", false}};
    int day = 1;
    for (const auto& c : cases) {
        at(utc(2017, 2, 28, 8));
        timeline.model.coverages[{1, 1}].markDay(2017, 3, static_cast<uint8_t>(day));
        asked.clear();
        std::string text = fmt::format("2017-03-{:02} 12:30:00", day);
        view.commit(text, c.origin);
        // The callback keeps noon: the applied modes land there.
        EXPECT_EQ(timeline.model.current(), utc(2017, 3, day, 12, c.applies ? 0 : 30)) << c.origin;
        EXPECT_EQ(asked.size(), c.applies ? 1u : 0u) << c.origin;
        uint64_t typed = utc(2017, 3, day, 12, 30);
        EXPECT_TRUE(log.contains(fmt::format("Parsed day/hour for {}: {}/12 {}", text, day, typed)));
        ++day;
    }
}

// Text before the lower bound, before the epoch, unparsable text, or text equal to the datetime in
// force is refused. The view is then shown the datetime in force once, split into date, time and
// calendar fields, and the application hears nothing.
TEST_F(TimelineTest, RefusedTypedDatetimesShowTheOneInForce)
{
    start();
    at(utc(2017, 3, 5, 12, 30));

    const char* refused[] = {"1999-12-31 23:59:59", "1969-12-31 00:00:00", "garbage", "2017-03-05 12:30:00"};
    for (const char* text : refused) {
        view.shown.clear();
        view.commit(text);
        EXPECT_EQ(timeline.model.current(), utc(2017, 3, 5, 12, 30)) << text;
        ASSERT_EQ(view.shown.size(), 1u) << text;
        EXPECT_EQ(view.shown[0].date, "2017-03-05");
        EXPECT_EQ(view.shown[0].time, "12:30:00");
        EXPECT_EQ(view.shown[0].year, 2017);
        EXPECT_EQ(view.shown[0].month, 3);
        EXPECT_EQ(view.shown[0].day, 5);
    }
    EXPECT_TRUE(changed.empty());

    // The fields a short text leaves out are zero.
    view.commit("2018-07-09");
    EXPECT_EQ(timeline.model.current(), utc(2018, 7, 9));
}

// An accepted commit shows the new date and time once, moves the window to [t - one day, t] under
// the default frame, and passes t to the application.
TEST_F(TimelineTest, ANewDatetimeReachesTheViewAndTheApplication)
{
    start();
    at(utc(2017, 3, 5));
    view.commit("2017-03-06 01:02:03");
    uint64_t t = utc(2017, 3, 6, 1, 2, 3);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].date, "2017-03-06");
    EXPECT_EQ(view.shown[0].time, "01:02:03");
    EXPECT_EQ(view.windows, (std::vector<std::pair<uint64_t, uint64_t>>{{t - 86400, t}}));
    EXPECT_EQ(changed, std::vector<uint64_t>{t});
    EXPECT_TRUE(log.contains("set view date to 2017-03-06 01:02:03"));
}

// With the one-hour step, prev from 30 minutes above the lower bound stops at the bound instead of
// going below it, and next and prev then move by 3600. Next from 30 minutes below the excluded
// upper bound is refused, and the application hears nothing.
TEST_F(TimelineTest, PrevAndNextStayInsideTheBounds)
{
    start();
    TimelineModel& model = timeline.model;
    uint64_t lower = model.lower();
    uint64_t upper = model.upper();

    at(lower + 1800);
    view.prev();
    EXPECT_EQ(model.current(), lower);

    at(utc(2017, 3, 5));
    view.next();
    EXPECT_EQ(model.current(), utc(2017, 3, 5, 1));
    view.prev();
    EXPECT_EQ(model.current(), utc(2017, 3, 5));

    at(upper - 1800);
    view.next();
    EXPECT_EQ(model.current(), upper - 1800) << "upper is exclusive";
    EXPECT_TRUE(changed.empty());

    // With the "data" step, prev and next jump to previousData and nextData. A previousData below
    // the bound is raised to the lower bound, as the log line with the candidate lower - 100
    // shows.
    view.pushTimestep("data");
    at(utc(2017, 3, 5));
    model.previousData = utc(2017, 3, 1);
    model.nextData = utc(2017, 3, 9);
    view.prev();
    EXPECT_EQ(model.current(), utc(2017, 3, 1));
    view.next();
    EXPECT_EQ(model.current(), utc(2017, 3, 9));
    model.previousData = lower - 100;
    view.prev();
    EXPECT_EQ(model.current(), lower);
    EXPECT_TRUE(log.contains(fmt::format("go to prev: {} {} {} => {}", lower, lower - 100, lower, lower)));
}

// A step of kLast - 1 would overflow from 5 March 2017. Next instead caps its target at the upper
// bound, which is excluded and so refused, and current stays put. Prev caps at the lower bound,
// which is 0 for minYear 1970.
TEST_F(TimelineTest, PrevAndNextNeverWrapAround)
{
    TimelineCfg cfg = standardCfg();
    cfg.minYear = 1970;
    cfg.timesteps = {{"huge", "", kLast - 1}};
    start(cfg);
    at(utc(2017, 3, 5));

    view.next();
    EXPECT_EQ(timeline.model.current(), utc(2017, 3, 5));
    EXPECT_TRUE(log.contains(fmt::format("go to next: {} {} {} => {}", utc(2017, 3, 5), timeline.model.nextData,
                                         utc(10000, 1, 1), utc(10000, 1, 1))));
    view.prev();
    EXPECT_EQ(timeline.model.current(), 0u);
}

// With no timesteps configured, the model keeps noTimestep, and prev and next stay put even though
// both data neighbours are set.
TEST_F(TimelineTest, PrevAndNextWithoutAStepDoNotMove)
{
    TimelineCfg cfg = standardCfg();
    cfg.timesteps.clear();
    start(cfg);
    ASSERT_EQ(timeline.model.timestep(), TimelineModel::noTimestep);
    at(utc(2017, 3, 5));
    timeline.model.previousData = utc(2017, 3, 1);
    timeline.model.nextData = utc(2017, 3, 9);

    view.prev();
    view.next();
    EXPECT_EQ(timeline.model.current(), utc(2017, 3, 5));
    EXPECT_TRUE(changed.empty());
}

// Pushing "1w" around 5 March gives the window [26 February, 6 March], t minus seven days to t
// plus one day, and reports (604800, 86400) to the application.
TEST_F(TimelineTest, TimeFrameButtonsMoveTheWindow)
{
    start();
    at(utc(2017, 3, 5));

    view.pushTimeframe("1w");
    EXPECT_EQ(view.selectedTimeframes.back(), "1w");
    EXPECT_EQ(view.windows.back(), (std::pair<uint64_t, uint64_t>{utc(2017, 2, 26), utc(2017, 3, 6)}));
    EXPECT_EQ(frames, (std::vector<std::pair<uint64_t, uint64_t>>{{604800, 86400}}));

    // Of two frames with one label, the first counts.
    view.pushTimeframe("1d");
    EXPECT_EQ(timeline.model.past(), 86400u);
    EXPECT_EQ(timeline.model.future(), 0u);

    // An unknown label empties the frame and is not added to the table.
    size_t selections = view.selectedTimeframes.size();
    view.pushTimeframe("1y");
    EXPECT_EQ(timeline.model.past(), 0u);
    EXPECT_EQ(timeline.model.future(), 0u);
    EXPECT_TRUE(log.contains("Timeframe with offsets [-0, 0] could not be found", "error"));
    EXPECT_EQ(view.selectedTimeframes.size(), selections);
    EXPECT_EQ(frames.back(), (std::pair<uint64_t, uint64_t>{0, 0}));
    EXPECT_EQ(timeline.timeframesByLabel().count("1y"), 0u);

    // Pushing the frame in force announces nothing.
    size_t announced = frames.size();
    view.pushTimeframe("1y");
    EXPECT_EQ(frames.size(), announced);
}

// Offsets of kLast on both sides would wrap, so the window is held to [0, kLast] for t = 600
// seconds.
TEST_F(TimelineTest, WindowsStopAtTheEndsOfTheRange)
{
    TimelineCfg cfg = standardCfg();
    cfg.minYear = 1970;
    cfg.timeframes = {{"all", "", kLast, kLast}};
    start(cfg);
    at(100);
    view.commit("1970-01-01 00:10:00");
    EXPECT_EQ(view.windows.back(), (std::pair<uint64_t, uint64_t>{0, kLast}));
}

// A step set on the model that matches no configured step logs an error and leaves the view's
// selection alone. An unknown label pushed from the view sets the step to 0, and the view then
// selects "data", the label configured for 0, without adding a table entry.
TEST_F(TimelineTest, StepsOutsideTheConfigurationAreReported)
{
    start();
    timeline.model.setTimestep(7);
    EXPECT_TRUE(log.contains("Timestep with value 7 could not be found", "error"));
    EXPECT_EQ(view.selectedTimesteps, std::vector<std::string>{"1h"});
    view.pushTimestep("unknown");
    EXPECT_EQ(timeline.model.timestep(), 0u);
    EXPECT_EQ(view.selectedTimesteps.back(), "data");
    EXPECT_EQ(timeline.timestepsByLabel().size(), 2u);
}

// useNearestMode reaches both the view's toggle and the model's nearestMode. The options log shows
// the in-day toggle first and the nearest toggle second.
TEST_F(TimelineTest, ConfiguredTogglesReachTheModel)
{
    TimelineCfg cfg = standardCfg();
    cfg.useNearestMode = true;
    start(cfg);
    EXPECT_TRUE(view.nearest);
    EXPECT_FALSE(view.nearestInDay);
    EXPECT_TRUE(timeline.model.nearestMode);
    EXPECT_FALSE(timeline.model.nearestInDayMode);
    EXPECT_TRUE(log.contains("Update options: false true"));
}

// Changing a toggle reapplies the datetime in force once: the log shows it set to itself, the
// application hears it again and the view shows it once.
TEST_F(TimelineTest, ToggleChangesReapplyTheDatetimeOnce)
{
    TimelineCfg cfg = standardCfg();
    cfg.useNearestInDayMode = true;
    start(cfg);
    at(utc(2017, 3, 5));
    log.clear();

    view.clickNearestInDay(false);
    EXPECT_FALSE(timeline.model.nearestInDayMode);
    std::string reapplied = fmt::format("set datetime to {} vs {}", utc(2017, 3, 5), utc(2017, 3, 5));
    EXPECT_EQ(log.count(reapplied), 1u);
    EXPECT_EQ(changed, std::vector<uint64_t>{utc(2017, 3, 5)});
    EXPECT_EQ(view.shown.size(), 1u);

    // Turning a mode on arms it for the next change.
    view.clickNearestInDay(true);
    EXPECT_TRUE(timeline.model.nearestInDayMode);
    EXPECT_EQ(log.count(reapplied), 2u);

    // Nothing changed: nothing is reapplied.
    view.optionsCallback();
    EXPECT_EQ(log.count(reapplied), 2u);
    EXPECT_EQ(log.count("Update options: true false"), 2u);
}

// onCoverageChanged sends the union and the intersection of the model's coverages to the view, and
// the union to the date picker as well. With no coverage both are empty, but the union is still
// sent once.
TEST_F(TimelineTest, CoverageChangesReachTheView)
{
    start();
    timeline.model.onCoverageChanged();
    EXPECT_EQ(view.unionCalls, 1);
    EXPECT_TRUE(view.unionCoverage.years.empty());
    EXPECT_TRUE(view.intersectionCoverage.years.empty());

    EventsCoverage first, second;
    first.markDay(2017, 3, 1);
    first.markDay(2017, 3, 2);
    second.markDay(2017, 3, 2);
    second.markDay(2018, 1, 5);
    timeline.model.coverages[{2, 1}] = first;
    timeline.model.coverages[{1, 1}] = second;
    timeline.model.onCoverageChanged();

    EventsCoverage united = first;
    united.markDay(2018, 1, 5);
    EventsCoverage shared;
    shared.markDay(2017, 3, 2);
    EXPECT_EQ(view.pickerCoverage.years, united.years);
    EXPECT_EQ(view.unionCoverage.years, united.years);
    EXPECT_EQ(view.intersectionCoverage.years, shared.years);
}

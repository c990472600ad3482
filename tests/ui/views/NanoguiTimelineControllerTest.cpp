/*
 * Drives the timeline band on screen against a real engine loaded with the demo plug-ins and demo
 * source. Clicks, typed datetimes and toggles on the band must change the timeline model. What the
 * model then holds must show back on the band: pushed buttons, the datetime box, the visible range
 * and day colours. Set-up starts services, then installs the application callbacks, then starts
 * the collections, rendering and timeline controllers. After that it adds the embedded source and
 * fixes the model's time. The colour test builds its expected day sets from the demo schedule
 * itself, so it follows any change to that schedule.
 */
#include "CoveragePixels.h"
#include "TimelineFixture.h"

#include "DemoData.h"
#include "app/EngineCallbacks.h"
#include "app/TickingCatalogue.h"
#include "engine/Engine.h"
#include "engine/FakeRenderingViews.h"
#include "support/EngineServices.h"
#include "support/TempDir.h"
#include "ui/views/NanoguiCalendar.h"
#include "ui/views/NanoguiCalendarsTimeline.h"
#include "ui/views/NanoguiDaysList.h"
#include "ui/views/NanoguiMonthsList.h"
#include "ui/widgets/NanoguiButtonBar.h"
#include "ui/widgets/NanoguiDatetimeBox.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/button.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

namespace ViewTests {
namespace {

using namespace Vorlanex;
using WidgetTests::near;

constexpr uint64_t kApril10Noon = 1744286400; // 2025-04-10 12:00:00 UTC
// The two demo variables the tests tick in the catalogue.
const VariableId kSst{2, 1, 1};               // the demo sea surface temperature
const VariableId kWind{2, 2, 1};              // the demo surface wind

using Day = std::tuple<int, int, int>; // year, month, day

// The days a demo collection's granules overlap, from the demo schedule itself.
std::set<Day> demoDays(uint32_t collection)
{
    std::set<Day> days;
    for (const Demo::Slot& slot : Demo::schedule(collection)) {
        const uint64_t first = slot.start / 1000 / Demo::daySeconds;
        const uint64_t last = (slot.stop / 1000 - 1) / Demo::daySeconds;
        for (uint64_t day = first; day <= last; ++day) {
            const auto t = static_cast<std::time_t>(day * Demo::daySeconds);
            std::tm fields{};
            // Days are turned into calendar fields in UTC, matching the UTC formatting used
            // elsewhere in this file.
            gmtime_r(&t, &fields);
            days.emplace(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
        }
    }
    return days;
}

// The timeline on screen as the Timeline controller's view, with the engine
// on the demo plug-ins and the application's data-driving callbacks: what
// the user does on the band moves the controller and its model, and what the
// model holds comes back on the band.
class NanoguiTimelineControllerTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The plug-ins directory is the parent of the demo plug-in path, and colormaps come from a
        // temporary directory.
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        engine.settings.colormaps = colormaps.path();
        services.init(engine);
        callbacks.install(engine);
        ASSERT_TRUE(engine.collectionsControl.init(&engine.metadataMediator, &catalogue));
        engine.renderingControl.init(&list, &engine.colormapManager);
        engine.timeline.init(timeline, demoTimelineCfg());
        engine.sourcesControl.addSource("embedded");
        // Both demo variables must be listed before tests can tick them, so the test stops here if
        // the source gave them no catalogue entries.
        ASSERT_TRUE(catalogue.listed.count(kSst) && catalogue.listed.count(kWind)) << "the demo source is there";
        place();
        // Sets a known current time and draws a frame, so every test starts from the same band.
        model().setDatetime(kApril10Noon, false);
        frame();
    }

    TimelineModel& model() { return engine.timeline.model; }

    // Looks a button up by caption. On a miss it records a failure and returns the first button,
    // so the test goes on without dereferencing null.
    nanogui::Button* barButton(NanoguiButtonBar* bar, const std::string& label)
    {
        for (nanogui::Button* button : bar->buttons())
            if (button->caption() == label)
                return button;
        ADD_FAILURE() << "no button " << label;
        return bar->buttons().front();
    }

    // Joins the captions of all pushed buttons: "" means none is pushed, and two pushed buttons
    // would read as one joined string.
    std::string pushedIn(NanoguiButtonBar* bar)
    {
        std::string pushed;
        for (nanogui::Button* button : bar->buttons())
            if (button->pushed())
                pushed += button->caption();
        return pushed;
    }

    void typeDatetime(const std::string& text)
    {
        clickOn(timeline->datetimeBox());
        tapKey("a", false, true);
        type(text);
        tapKey("Return");
    }

    // The model's datetime as the box writes it.
    std::string shownText()
    {
        const auto t = static_cast<std::time_t>(model().current());
        std::tm fields{};
        gmtime_r(&t, &fields);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
        return text;
    }

    TestSupport::TempDir colormaps;
    TestSupport::EngineServices services;
    TestSupport::TickingCatalogue catalogue;
    TestSupport::FakeListView list;
    Engine engine;
    EngineCallbacks callbacks;
};

TEST_F(NanoguiTimelineControllerTest, ButtonsAndTypedDatetimesMoveTheController)
{
    EXPECT_EQ(pushedIn(timeline->timeframeBar()), "1D") << "the configured defaults";
    EXPECT_EQ(pushedIn(timeline->timestepBar()), "1D");
    struct Step {
        const char* what;
        std::function<void()> act;
        // The expected model state after each step, in seconds: current time, past and future
        // spans, and step length.
        uint64_t current, past, future, step;
        const char* frame;
        const char* stepLabel;
    };
    const uint64_t t0 = kApril10Noon;
    const uint64_t june1 = 1748766600; // 2025-06-01 08:30:00
    // Steps run in order and each starts from the one before. For example, Next adds 86400 to t0,
    // and Prev brings it back. With step 1H, Prev then takes off 3600. Frame 12H sets past and
    // future to 43200 each, while 1D and 1W set only the past span.
    const Step steps[] = {
        {"Next", [&] { clickOn(timeline->nextButton()); }, t0 + 86400, 86400, 0, 86400, "1D", "1D"},
        {"Prev", [&] { clickOn(timeline->prevButton()); }, t0, 86400, 0, 86400, "1D", "1D"},
        {"step 1H", [&] { clickOn(barButton(timeline->timestepBar(), "1H")); }, t0, 86400, 0, 3600, "1D", "1H"},
        {"Prev by an hour", [&] { clickOn(timeline->prevButton()); }, t0 - 3600, 86400, 0, 3600, "1D", "1H"},
        {"frame 1W", [&] { clickOn(barButton(timeline->timeframeBar(), "1W")); }, t0 - 3600, 604800, 0, 3600, "1W",
         "1H"},
        {"frame 12H", [&] { clickOn(barButton(timeline->timeframeBar(), "12H")); }, t0 - 3600, 43200, 43200, 3600,
         "12H", "1H"},
        {"typed", [&] { typeDatetime("2025-06-01 08:30:00"); }, june1, 43200, 43200, 3600, "12H", "1H"},
        {"typed, no such day", [&] { typeDatetime("2025-02-30 08:00:00"); }, june1, 43200, 43200, 3600, "12H", "1H"},
        {"typed, out of the years", [&] { typeDatetime("2031-01-01 00:00:00"); }, june1, 43200, 43200, 3600, "12H",
         "1H"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(model().current(), s.current);
        EXPECT_EQ(model().past(), s.past);
        EXPECT_EQ(model().future(), s.future);
        EXPECT_EQ(model().timestep(), s.step);
        // The band shows what the model holds.
        EXPECT_EQ(pushedIn(timeline->timeframeBar()), s.frame);
        EXPECT_EQ(pushedIn(timeline->timestepBar()), s.stepLabel);
        EXPECT_EQ(timeline->datetimeBox()->value(), shownText());
        // The band's visible range runs from current − past to current + future. After Next that
        // is t0 to t0 + 86400.
        EXPECT_EQ(timeline->viewStart(), static_cast<int64_t>(s.current - s.past));
        EXPECT_EQ(timeline->viewEnd(), static_cast<int64_t>(s.current + s.future));
    }
}

TEST_F(NanoguiTimelineControllerTest, DayAndMonthButtonsMoveTheController)
{
    clickOn(timeline->daysList()->button(3));
    // Day button 3 from day 10 moves back 7 days and keeps the time of day.
    EXPECT_EQ(model().current(), kApril10Noon - 7 * 86400);
    clickOn(timeline->monthsList()->button(2));
    // A month button keeps the day number and the time of day.
    EXPECT_EQ(shownText(), "2025-02-03 12:00:00");
    // The days list offers only 28 buttons for this month.
    EXPECT_EQ(timeline->daysList()->validDays, 28);
    clickOn(timeline->daysList()->button(28));
    EXPECT_EQ(shownText(), "2025-02-28 12:00:00");
    // 2024 is a leap year and lies in the strip.
    for (auto* calendar : timeline->calendarsTimeline()->calendars())
        if (calendar->visible() && calendar->year() == 2024)
            clickOn(calendar->yearButton());
    // Choosing another year keeps the month and day. That month then has 29 valid days.
    EXPECT_EQ(shownText(), "2024-02-28 12:00:00");
    EXPECT_EQ(timeline->daysList()->validDays, 29);
}

TEST_F(NanoguiTimelineControllerTest, DataStepJumpsOverTheDaysWithoutData)
{
    // Ticking the variable gives the model a coverage to search for the next data time.
    catalogue.click(kSst, true, false);
    clickOn(barButton(timeline->timestepBar(), "Data"));
    // A step of 0 marks the Data step. The next data time is read before clicking so the jump can
    // be checked against it.
    ASSERT_EQ(model().timestep(), 0u);
    const uint64_t next = model().nextData;
    ASSERT_GT(next, kApril10Noon);
    clickOn(timeline->nextButton());
    EXPECT_EQ(model().current(), next);
    // The sea surface temperature has no data from 11 to 24 April 2025.
    EXPECT_GE(model().current(), 1745539200u) << "2025-04-25 00:00:00";
    EXPECT_EQ(timeline->datetimeBox()->value(), shownText());
}

TEST_F(NanoguiTimelineControllerTest, NearestTogglesReachTheModel)
{
    EXPECT_FALSE(model().nearestMode);
    EXPECT_FALSE(model().nearestInDayMode);
    clickOn(timeline->nearestButton());
    EXPECT_TRUE(model().nearestMode);
    EXPECT_FALSE(model().nearestInDayMode);
    clickOn(timeline->nearestInDayButton());
    EXPECT_TRUE(model().nearestInDayMode);
    clickOn(timeline->nearestButton());
    EXPECT_FALSE(model().nearestMode);
    EXPECT_TRUE(model().nearestInDayMode);

    // As a control request sets them: the toggle, then the controller reads it.
    EXPECT_TRUE(timeline->setNearestMode(true));
    // setNearestMode only sets the toggle. The model follows only after updateOptions makes the
    // controller read it.
    engine.timeline.updateOptions();
    EXPECT_TRUE(model().nearestMode);
    EXPECT_TRUE(timeline->nearestButton()->pushed());
}

TEST_F(NanoguiTimelineControllerTest, CalendarsColourExactlyTheDemoDaysWithData)
{
    ASSERT_TRUE(resizeWindow(1280, 800)); // the month captions' full width
    place(1280, 800);
    catalogue.click(kSst, true, false);
    catalogue.click(kWind, true, false);
    // One coverage per ticked variable.
    ASSERT_EQ(engine.timeline.model.coverages.size(), 2u);

    const std::set<Day> sst = demoDays(Demo::SeaSurfaceTemperature);
    const std::set<Day> wind = demoDays(Demo::SurfaceWind);
    // A day is coloured for all data when both variables have data that day, for some data when
    // only one has, and no data otherwise.
    auto colourOfDay = [&](const Day& day) {
        const bool a = sst.count(day) != 0;
        const bool b = wind.count(day) != 0;
        return a && b ? kAllDataCaption : a || b ? kSomeData : kNoData;
    };
    // A month or year: green when some day has data in both, white when in either.
    auto colourOf = [&](int year, int month, const Rgb& allData) {
        Rgb colour = kNoData;
        for (int m = month == 0 ? 1 : month; m <= (month == 0 ? 12 : month); ++m) {
            for (int d = 1; d <= 31; ++d) {
                const Rgb day = colourOfDay({year, m, d});
                if (day == kAllDataCaption)
                    return allData;
                if (day == kSomeData)
                    colour = kSomeData;
            }
        }
        return colour;
    };

    // The pointer is moved off the band so no tooltip covers the captions being sampled.
    pointAt(640, 100); // no tooltip on the band
    const Shot frame = shot();

    int kinds[3] = {0, 0, 0};
    for (uint8_t d = 1; d <= 30; ++d) {
        const Rgb expected = colourOfDay({2025, 4, d});
        // Counts each kind of day so the test also checks that all three colours were actually
        // exercised.
        kinds[expected == kNoData ? 0 : expected == kSomeData ? 1 : 2]++;
        // Allows a difference of 12 per channel between the drawn caption colour and the expected
        // one.
        EXPECT_TRUE(near(captionColour(frame, timeline->daysList()->button(d)), expected, 12)) << "April " << int(d);
    }
    EXPECT_TRUE(kinds[0] > 0 && kinds[1] > 0 && kinds[2] > 0) << "April 2025 shows every kind of day";

    for (uint8_t m = 1; m <= 12; ++m)
        EXPECT_TRUE(near(captionColour(frame, timeline->monthsList()->button(m)), colourOf(2025, m, kAllDataCaption),
                         12))
            << "month " << int(m);

    int years = 0;
    for (const NanoguiCalendar* calendar : timeline->calendarsTimeline()->calendars()) {
        if (!calendar->visible())
            continue;
        ++years;
        const int year = calendar->year();
        SCOPED_TRACE(year);
        // Year buttons use the caption colour for all data, while month cells below use a
        // different all-data colour sampled at their centre.
        EXPECT_TRUE(near(captionColour(frame, calendar->yearButton()), colourOf(year, 0, kAllDataCaption), 12));
        for (uint8_t m = 1; m <= 12; ++m)
            EXPECT_TRUE(near(centreColour(frame, calendar->monthButton(m)), colourOf(year, m, kAllDataMonth)))
                << "month " << int(m);
    }
    EXPECT_EQ(years, 11) << "2020 to 2030 across 1280 pixels";
}

} // namespace
} // namespace ViewTests

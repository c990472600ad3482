/*
 * Tests the command grunt's time commands: setting and reading the current datetime, the timespan,
 * the timestep and the two nearest modes. Each test builds a request payload with the fixture's
 * request builder, calls a grunt method that reports through ok, and checks the timeline model,
 * the fake view or a reply decoded from the reply builder with replyAs. TimeCommandsTest runs with
 * a configured timeline and a fake view. HeadlessTimeCommandsTest has no view, so the commands act
 * on the model alone, with bounds and callbacks set on it directly.
 */
#include "EngineCommandFixture.h"
#include "engine/FakeTimelineView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// The tests treat k2000 as an inclusive lower bound and k2011 as an exclusive upper bound of the
// datetime; kNow lies between them.
constexpr uint64_t k2000 = 946684800;  // 2000-01-01 00:00:00
constexpr uint64_t k2011 = 1293840000; // 2011-01-01 00:00:00
constexpr uint64_t kNow = 1000000000;  // 2001-09-09 01:46:40

// A timeline on screen over the years 2000 to 2010, its frames and steps
// configured out of label order.
class TimeCommandsTest : public EngineCommandFixture {
protected:
    void SetUp() override
    {
        EngineCommandFixture::SetUp();
        TimelineCfg cfg;
        cfg.minYear = 2000;
        cfg.maxYear = 2010;
        // Each frame is a label, an unused string, a past span and a future span; "A week" has a
        // past of 604800 and a future of 0. In byte order uppercase sorts before lowercase, so the
        // list reply must reorder them as "A week", "a hour", "b day".
        cfg.timeframes = {{"b day", "", 43200, 43200}, {"A week", "", 604800, 0}, {"a hour", "", 1800, 1800}};
        // "hourly" and "60 min" both have a step of 3600, so reading the step by its value must
        // pick one label; the reply gives "60 min", which sorts first.
        cfg.timesteps = {{"hourly", "", 3600}, {"Daily", "", 86400}, {"60 min", "", 3600}};
        cfg.defaultTimespan = "b day";
        cfg.defaultTimestep = "hourly";
        engine.timeline.init(&view, cfg);
        // The callbacks are attached after the starting datetime is set, so changes and
        // frameChanges count only what the tests do.
        engine.timeline.model.setDatetime(kNow, false);
        engine.timeline.datetimeChangedCallback = [this](uint64_t t) { changes.push_back(t); };
        engine.timeline.timeframeChangedCallback = [this](uint64_t, uint64_t) { ++frameChanges; };
    }

    // Wraps a SetTimespan request built from label and returns it as the payload the grunt reads.
    const API::SetTimespan* timespan(const std::string& label)
    {
        return payload(API::CreateSetTimespanDirect(request, label.c_str()));
    }
    const API::SetTimestep* timestep(const std::string& label)
    {
        return payload(API::CreateSetTimestepDirect(request, label.c_str()));
    }

    FakeTimelineView view;
    std::vector<uint64_t> changes;
    int frameChanges = 0;
};

} // namespace

TEST_F(TimeCommandsTest, SetCurrentDatetimeSucceedsButMovesOnlyInsideTheBounds)
{
    struct Case {
        uint64_t datetime;
        uint64_t expected;
    };
    // Trace: kNow + 60 moves and notifies once, and sending it again notifies nothing. k2000 - 1
    // and k2011 are refused without moving, yet ok stays true. k2000 and k2011 - 1 are accepted,
    // so changes holds three values.
    const Case cases[] = {
        {kNow + 60, kNow + 60}, {kNow + 60, kNow + 60}, // the same again notifies nothing
        {k2000 - 1, kNow + 60},  {k2011, kNow + 60},     // outside [lower, upper)
        {k2000, k2000},          {k2011 - 1, k2011 - 1},
    };
    for (const auto& c : cases) {
        grunt.setCurrentDatetime(payload(API::CreateSetCurrentDatetime(request, c.datetime)), ok);
        EXPECT_TRUE(ok) << c.datetime;
        EXPECT_EQ(engine.timeline.model.current(), c.expected) << c.datetime;
    }
    EXPECT_EQ(changes, (std::vector<uint64_t>{kNow + 60, k2000, k2011 - 1}));

    // A missing payload sets ok to false and leaves the datetime where it was.
    grunt.setCurrentDatetime(nullptr, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine.timeline.model.current(), k2011 - 1);
}

TEST_F(TimeCommandsTest, SetCurrentDatetimeDoesNotApplyTheNearestModes)
{
    int asked = 0;
    // The nearest-data callback is set and both nearest flags are raised, but setting the datetime
    // must neither call the callback nor change the datetime it was given.
    engine.timeline.model.nearestDataCallback = [&](uint64_t& t) {
        ++asked;
        t = k2000;
    };
    engine.timeline.model.nearestMode = true;
    engine.timeline.model.nearestPending = true;
    grunt.setCurrentDatetime(payload(API::CreateSetCurrentDatetime(request, kNow + 86400 * 40)), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(engine.timeline.model.current(), kNow + 86400 * 40);
}

TEST_F(TimeCommandsTest, GetCurrentDatetimeRepliesTheModelsDatetime)
{
    // The reply comes back as a pointer into the reply builder's buffer, and its length is written
    // to size.
    const uint8_t* data = grunt.getCurrentDatetime(reply, size, ok);
    EXPECT_TRUE(ok);
    auto result = replyAs<API::DatetimeResult>(data, size);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->datetime(), kNow);
    EXPECT_TRUE(log.contains("Result built", "debug"));
}

TEST_F(TimeCommandsTest, ListsFramesAndStepsInByteOrderOfTheirLabels)
{
    auto frames = replyAs<API::TimespanListResult>(grunt.listTimespans(reply, size, ok), size);
    ASSERT_TRUE(ok);
    ASSERT_NE(frames, nullptr);
    ASSERT_NE(frames->timespans(), nullptr);
    std::vector<std::string> labels;
    for (const auto* frame : *frames->timespans())
        labels.push_back(frame->label()->str());
    EXPECT_EQ(labels, (std::vector<std::string>{"A week", "a hour", "b day"}));
    EXPECT_EQ(frames->timespans()->Get(0)->past(), 604800u);
    EXPECT_EQ(frames->timespans()->Get(0)->future(), 0u);
    EXPECT_EQ(frames->timespans()->Get(2)->future(), 43200u);

    // The timestep list is built in a new builder of its own rather than in reply, which already
    // holds the timespan list.
    flatbuffers::FlatBufferBuilder stepReply(1024);
    auto steps = replyAs<API::TimestepListResult>(grunt.listTimesteps(stepReply, size, ok), size);
    ASSERT_TRUE(ok);
    ASSERT_NE(steps, nullptr);
    labels.clear();
    for (const auto* step : *steps->timesteps())
        labels.push_back(step->label()->str());
    EXPECT_EQ(labels, (std::vector<std::string>{"60 min", "Daily", "hourly"}));
    EXPECT_EQ(steps->timesteps()->Get(1)->step(), 86400u);
    // Unlike getCurrentDatetime, the list commands log no "Result built" line.
    EXPECT_FALSE(log.contains("Result built"));
}

TEST_F(TimeCommandsTest, NothingConfiguredListsEmptyVectors)
{
    // An engine with nothing configured still replies with a vector present and empty, not a
    // missing one.
    Engine bare;
    CommandGrunt bareGrunt(&bare);
    auto frames = replyAs<API::TimespanListResult>(bareGrunt.listTimespans(reply, size, ok), size);
    ASSERT_NE(frames, nullptr);
    ASSERT_NE(frames->timespans(), nullptr);
    EXPECT_EQ(frames->timespans()->size(), 0u);
}

TEST_F(TimeCommandsTest, SetTimespanSelectsAnotherConfiguredFrameOnly)
{
    struct Case {
        std::string label;
        bool ok;
        uint64_t past;
    };
    // ok is true only when the label exactly matches a configured frame other than the current
    // one, so frameChanges ends at 2.
    const Case cases[] = {
        {"b day", false, 43200},  // already current: nothing notified
        {"A Week", false, 43200}, // labels compare exactly
        {"week", false, 43200},
        {"A week", true, 604800},
        {"a hour", true, 1800},
    };
    for (const auto& c : cases) {
        grunt.setTimespan(timespan(c.label), ok);
        EXPECT_EQ(ok, c.ok) << c.label;
        EXPECT_EQ(engine.timeline.model.past(), c.past) << c.label;
    }
    EXPECT_EQ(frameChanges, 2);
    grunt.setTimespan(nullptr, ok);
    EXPECT_FALSE(ok);
    // A payload with no label fails in the same way as a missing payload.
    grunt.setTimespan(emptyPayload<API::SetTimespan>(), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine.timeline.model.past(), 1800u);
}

TEST_F(TimeCommandsTest, GetTimespanRepliesTheConfiguredCurrentFrame)
{
    auto result = replyAs<API::TimespanResult>(grunt.getTimespan(reply, size, ok), size);
    EXPECT_TRUE(ok);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->timespan()->label()->str(), "b day");
    EXPECT_EQ(result->timespan()->past(), 43200u);
    EXPECT_TRUE(log.contains("Timespan retrieved from engine: true"));

    // A frame set by other means matches no label.
    engine.timeline.model.setTimeframe(1, 2);
    // A current frame that matches no configured label gives a null reply and ok false.
    flatbuffers::FlatBufferBuilder again(1024);
    EXPECT_EQ(grunt.getTimespan(again, size, ok), nullptr);
    EXPECT_FALSE(ok);
}

TEST_F(TimeCommandsTest, TimestepsAreSetAndReadByLabel)
{
    // "60 min" and "hourly" share one step: the label sorting first is replied.
    auto result = replyAs<API::TimestepResult>(grunt.getTimestep(reply, size, ok), size);
    EXPECT_TRUE(ok);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->timestep()->label()->str(), "60 min");
    EXPECT_TRUE(log.contains("Timestep retrieved from engine: true"));

    grunt.setTimestep(timestep("60 min"), ok);
    EXPECT_FALSE(ok); // the same step
    grunt.setTimestep(timestep("daily"), ok);
    EXPECT_FALSE(ok);
    grunt.setTimestep(timestep("Daily"), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(engine.timeline.model.timestep(), 86400u);

    // A step of 7 matches no configured label, so the read fails.
    engine.timeline.model.setTimestep(7);
    flatbuffers::FlatBufferBuilder again(1024);
    EXPECT_EQ(grunt.getTimestep(again, size, ok), nullptr);
    EXPECT_FALSE(ok);
}

TEST_F(TimeCommandsTest, NearestModesGoThroughTheViewsToggles)
{
    // inDay decides which toggle the command acts on: the view's nearestInDay or its nearest.
    for (bool inDay : {false, true}) {
        SCOPED_TRACE(inDay);
        auto read = [&] {
            flatbuffers::FlatBufferBuilder out(1024);
            auto result = replyAs<API::BoolResult>(grunt.getNearestMode(out, inDay, size, ok), size);
            EXPECT_TRUE(ok);
            // A false value is not stored: the reader's default says it.
            EXPECT_EQ(stored(result, API::BoolResult::VT_VALUE), result->value());
            return result->value();
        };
        EXPECT_FALSE(read());

        // The first set changes the toggle and so reports ok; the second set, with the same value,
        // reports false and leaves it on.
        grunt.setNearestMode(payload(API::CreateSetNearestMode(request, true)), inDay, ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(inDay ? view.nearestInDay : view.nearest);
        EXPECT_TRUE(read());

        grunt.setNearestMode(payload(API::CreateSetNearestMode(request, true)), inDay, ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(read());
    }
}

TEST_F(TimeCommandsTest, AnUnchangedToggleStillRereadsTheOptions)
{
    view.nearest = true;
    view.nearestInDay = true; // changed on the view behind the controller's back
    // ok is false because the toggle is already on, yet the model still rereads both options from
    // the view, including the in-day one that was not asked for.
    grunt.setNearestMode(payload(API::CreateSetNearestMode(request, true)), false, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(engine.timeline.model.nearestMode);
    EXPECT_TRUE(engine.timeline.model.nearestInDayMode);

    // A missing payload fails and does not touch the view's toggle.
    grunt.setNearestMode(nullptr, true, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(view.nearestInDay);
}

namespace {

// No timeline on screen: the commands act on the model alone.
class HeadlessTimeCommandsTest : public EngineCommandFixture {
protected:
    void SetUp() override
    {
        EngineCommandFixture::SetUp();
        TimelineModel& model = engine.timeline.model;
        // With no view, the bounds come straight from the model, using the same values the
        // configured fixture expects.
        model.setBounds(k2000, k2011);
        model.setDatetime(kNow, false);
        model.onDatetimeChanged = [this](uint64_t t) { changes.push_back(t); };
    }

    std::vector<uint64_t> changes;
};

} // namespace

TEST_F(HeadlessTimeCommandsTest, NearestModeMovesTheDatetimeWhenItChanges)
{
    ASSERT_EQ(engine.timeline.view(), nullptr);
    TimelineModel& model = engine.timeline.model;
    // No day holds data: the closest-datetime mode asks for the nearest data.
    model.nearestDataCallback = [](uint64_t& t) { t = kNow + 3600; };

    grunt.setNearestMode(payload(API::CreateSetNearestMode(request, true)), false, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(model.nearestMode);
    EXPECT_EQ(model.current(), kNow + 3600);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), kNow + 3600);

    changes.clear();
    // Turning it on again changes nothing: ok is false and nothing is notified. Turning it off
    // then succeeds.
    grunt.setNearestMode(payload(API::CreateSetNearestMode(request, true)), false, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(changes.empty());

    grunt.setNearestMode(payload(API::CreateSetNearestMode(request, false)), false, ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(model.nearestMode);
}

TEST_F(HeadlessTimeCommandsTest, NearestInDayModeMovesToTheClosestBoundOfTheDay)
{
    TimelineModel& model = engine.timeline.model;
    EventsCoverage coverage;
    // Only the day that holds kNow is marked as having events.
    coverage.markDay(2001, 9, 9);
    model.coverages[{1, 1}] = coverage;
    // The bound callback moves the datetime it is given 600 seconds earlier.
    model.closestBoundCallback = [](uint64_t& t) { t -= 600; };

    grunt.setNearestMode(payload(API::CreateSetNearestMode(request, true)), true, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(model.nearestInDayMode);
    EXPECT_FALSE(model.nearestMode);
    // Trace: kNow is 6400 seconds past the start of its day, 999993600; adding 43200 gives the
    // day's noon, and the callback then takes 600 off.
    EXPECT_EQ(model.current(), 999993600 + 43200 - 600); // the bound nearest to noon of the day
    // The options line gives the in-day mode first (true) and the closest-datetime mode second
    // (false).
    EXPECT_TRUE(log.contains("Update options: true false"));

    flatbuffers::FlatBufferBuilder out(1024);
    auto result = replyAs<API::BoolResult>(grunt.getNearestMode(out, true, size, ok), size);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->value());
}

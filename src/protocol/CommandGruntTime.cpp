/*
 * Serves the timeline commands: it sets and reads the current datetime, the timespan, the timestep
 * and the two nearest modes. Timespans and timesteps travel by label. Set commands look the label
 * up in the timeline's label tables and pass the matching values to the timeline model. Get
 * commands search the same tables for the entry equal to the model's current values. Set commands
 * build no reply and only report ok. These handlers use _engine without checking it, so it must be
 * set before they run.
 */
#include "protocol/CommandGrunt.h"

#include "engine/Engine.h"
#include "protocol/ApiConversions.h"
#include "protocol/ReplyBuffer.h"
#include "runtime/Log.h"

#include <string>
#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"Command grunt"};

} // namespace

const uint8_t* CommandGrunt::setCurrentDatetime(const API::SetCurrentDatetime* payload, bool& ok)
{
    ok = false;
    if (payload == nullptr)
        return nullptr;
    // Outside the bounds or unchanged, the model keeps its datetime: not a failure.
    _engine->timeline.model.setDatetime(payload->datetime(), false);
    // ok is true whenever a payload arrived, whatever the model did with the datetime.
    ok = true;
    return nullptr;
}

const uint8_t* CommandGrunt::getCurrentDatetime(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok)
{
    auto reply = API::CreateDatetimeResult(builder, _engine->timeline.model.current());
    const uint8_t* result = finishReply(builder, reply, size, ok);
    logMessage(LogLevel::debug, kSource, "Result built");
    return result;
}

const uint8_t* CommandGrunt::listTimespans(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok)
{
    std::vector<flatbuffers::Offset<API::Timespan>> timespans;
    bool built = false;
    // Every labelled timeframe is listed, in the table's iteration order; an empty table gives an
    // empty list.
    for (const auto& [label, frame] : _engine->timeline.timeframesByLabel())
        timespans.push_back(API::createTimespan(builder, label, frame.first, frame.second, built));
    auto vector = builder.CreateVector(timespans);
    return finishReply(builder, API::CreateTimespanListResult(builder, vector), size, ok);
}

const uint8_t* CommandGrunt::setTimespan(const API::SetTimespan* payload, bool& ok)
{
    ok = false;
    if (payload == nullptr || payload->label() == nullptr)
        return nullptr;
    const auto& frames = _engine->timeline.timeframesByLabel();
    // Labels match only as whole strings, and an unknown label leaves ok false.
    auto found = frames.find(payload->label()->str());
    if (found == frames.end())
        return nullptr;
    // The frame's first value is passed as the past end and its second as the future end; ok is
    // whatever the model returns.
    ok = _engine->timeline.model.setTimeframe(found->second.first, found->second.second);
    return nullptr;
}

const uint8_t* CommandGrunt::getTimespan(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok)
{
    ok = false;
    const TimelineModel& model = _engine->timeline.model;
    // The match is the label whose frame equals the model's past and future exactly. If the
    // model's frame did not come from a label, nothing matches and the command fails with no
    // reply. If two labels share a frame, the first one met is sent.
    for (const auto& [label, frame] : _engine->timeline.timeframesByLabel()) {
        if (frame.first != model.past() || frame.second != model.future())
            continue;
        logMessage(LogLevel::debug, kSource, "Timespan retrieved from engine: {}", true);
        bool built = false;
        auto timespan = API::createTimespan(builder, label, frame.first, frame.second, built);
        const uint8_t* result = finishReply(builder, API::CreateTimespanResult(builder, timespan), size, ok);
        logMessage(LogLevel::debug, kSource, "Result built");
        return result;
    }
    return nullptr;
}

const uint8_t* CommandGrunt::listTimesteps(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok)
{
    std::vector<flatbuffers::Offset<API::Timestep>> timesteps;
    bool built = false;
    for (const auto& [label, step] : _engine->timeline.timestepsByLabel())
        timesteps.push_back(API::createTimestep(builder, label, step, built));
    auto vector = builder.CreateVector(timesteps);
    return finishReply(builder, API::CreateTimestepListResult(builder, vector), size, ok);
}

const uint8_t* CommandGrunt::setTimestep(const API::SetTimestep* payload, bool& ok)
{
    ok = false;
    if (payload == nullptr || payload->label() == nullptr)
        return nullptr;
    const auto& steps = _engine->timeline.timestepsByLabel();
    auto found = steps.find(payload->label()->str());
    if (found == steps.end())
        return nullptr;
    ok = _engine->timeline.model.setTimestep(found->second);
    return nullptr;
}

const uint8_t* CommandGrunt::getTimestep(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok)
{
    ok = false;
    for (const auto& [label, step] : _engine->timeline.timestepsByLabel()) {
        // Timesteps are matched the same way, by exact equality with the model's step, and the
        // first label met wins.
        if (step != _engine->timeline.model.timestep())
            continue;
        logMessage(LogLevel::debug, kSource, "Timestep retrieved from engine: {}", true);
        bool built = false;
        auto timestep = API::createTimestep(builder, label, step, built);
        const uint8_t* result = finishReply(builder, API::CreateTimestepResult(builder, timestep), size, ok);
        logMessage(LogLevel::debug, kSource, "Result built");
        return result;
    }
    return nullptr;
}

const uint8_t* CommandGrunt::getNearestMode(flatbuffers::FlatBufferBuilder& builder, bool inDay, uint64_t& size,
                                            bool& ok)
{
    const TimelineModel& model = _engine->timeline.model;
    // inDay selects which of the two modes is read, so one handler serves both commands.
    bool value = inDay ? model.nearestInDayMode : model.nearestMode;
    return finishReply(builder, API::CreateBoolResult(builder, value), size, ok);
}

const uint8_t* CommandGrunt::setNearestMode(const API::SetNearestMode* payload, bool inDay, bool& ok)
{
    ok = false;
    if (payload == nullptr)
        return nullptr;
    bool value = payload->value();
    Timeline& timeline = _engine->timeline;
    if (ITimelineView* view = timeline.view()) {
        // With a view, the view's own setter applies the change and decides ok. updateOptions runs
        // on both paths afterwards.
        ok = inDay ? view->setNearestInDayMode(value) : view->setNearestMode(value);
        timeline.updateOptions();
        return nullptr;
    }

    // No timeline on screen: the model's flag is the toggle, and a change
    // moves the current datetime by the modes as the toggle's would.
    TimelineModel& model = timeline.model;
    bool& flag = inDay ? model.nearestInDayMode : model.nearestMode;
    bool& pending = inDay ? model.nearestInDayPending : model.nearestPending;
    // ok is true only for a real change. Setting a mode to the value it already has reports
    // failure and moves nothing.
    ok = flag != value;
    if (ok) {
        flag = value;
        // Turning a mode on raises its pending flag; turning it off leaves pending as it was.
        pending = pending || value;
        // The current datetime is set again with the second argument true. Listeners are then told
        // through onDatetimeChanged, when it is set, with the current datetime as it stands
        // afterwards.
        model.setDatetime(model.current(), true);
        if (model.onDatetimeChanged)
            model.onDatetimeChanged(model.current());
    }
    timeline.updateOptions();
    return nullptr;
}

} // namespace Vorlanex

/*
 * Dispatches commands that arrive as flatbuffers messages. execute runs a short command at once
 * through a switch on the opcode, calling the handler that matches with its typed payload.
 * SearchGranules and AddGranule can instead go through prepareLong, work and complete as separate
 * stages, or through runWhole, which runs a prepared command from start to end. Exceptions are
 * caught and logged at each stage and become ok false, a null reply and size 0. Commands that
 * change what is shown ask FrameRequests for a new frame even when they failed.
 */
#include "protocol/CommandGrunt.h"

#include "runtime/FrameRequests.h"
#include "runtime/Log.h"

#include <exception>

namespace Vorlanex {

namespace {

const std::string kSource{"Command grunt"};

// A command whose payload is missing does nothing: the engine is not touched.
template <typename T, typename Run>
const uint8_t* withPayload(const void* payload, Run run)
{
    // A null reply is returned without touching ok, so the failure that execute set beforehand
    // stays in place.
    if (payload == nullptr)
        return nullptr;
    return run(static_cast<const T*>(payload));
}

// The rest of a prepared command; no exception leaves it.
const uint8_t* carryOut(ILongCommand& command, bool worked, flatbuffers::FlatBufferBuilder& builder, uint64_t& size,
                        bool& ok)
{
    // Failure is set first, so an exception thrown before finish leaves a failed result.
    size = 0;
    ok = false;
    const uint8_t* reply = nullptr;
    try {
        // worked says the work stage already ran, so only finish is called; otherwise work and
        // finish both run here.
        if (!worked)
            command.work();
        reply = command.finish(builder, size, ok);
    } catch (const std::exception& error) {
        logMessage(LogLevel::error, kSource, "Command failed: {}", std::string(error.what()));
        ok = false;
    } catch (...) {
        logMessage(LogLevel::error, kSource, "Command failed");
        ok = false;
    }
    // A reply counts only when finish reported ok and returned a non-empty buffer; anything else
    // gives null with size 0.
    if (!ok || reply == nullptr || size == 0) {
        size = 0;
        return nullptr;
    }
    return reply;
}

} // namespace

bool CommandGrunt::changesWhatIsShown(API::OpCode opcode)
{
    // Every opcode is named, so that a new one cannot be left out.
    using API::OpCode;
    // The switch has no default, so a compiler checking enum switches can report an opcode left
    // out.
    switch (opcode) {
    case OpCode::Invalid:
    case OpCode::GetCurrentDatetime:
    case OpCode::ListTimespans:
    case OpCode::GetTimespan:
    case OpCode::ListTimesteps:
    case OpCode::GetTimestep:
    case OpCode::GetNearestMode:
    case OpCode::GetNearestInDayMode:
    case OpCode::SearchGranules:
    case OpCode::ListRenderables:
    case OpCode::GetRenderingCfg:
    case OpCode::GetExtraction:
    case OpCode::ListSources:
    case OpCode::GetVariableId:
        return false;
    case OpCode::AddCollection:
    case OpCode::AddVariable:
    case OpCode::SetCurrentDatetime:
    case OpCode::SetTimespan:
    case OpCode::SetTimestep:
    case OpCode::SetNearestMode:
    case OpCode::SetNearestInDayMode:
    case OpCode::SetRenderingCfg:
    case OpCode::AddGranule:
    case OpCode::ResetCamera:
    case OpCode::ZoomIn:
    case OpCode::ZoomOut:
    case OpCode::SetAltitude:
    case OpCode::LookAt:
    case OpCode::SelectVariable:
    case OpCode::SelectVariableByLabel:
        return true;
    }
    // Reached only for a value outside the named opcodes, which is treated as changing nothing.
    return false;
}

bool CommandGrunt::prepareLong(const uint8_t* message, std::unique_ptr<ILongCommand>& command)
{
    // command is emptied first, so every path that does not prepare one leaves it null.
    command.reset();
    if (message == nullptr)
        return false;
    const auto* root = flatbuffers::GetRoot<API::Command>(message);
    const API::OpCode opcode = root->opcode();
    // false means the message is not one of the two long commands.
    if (opcode != API::OpCode::SearchGranules && opcode != API::OpCode::AddGranule)
        return false;
    logMessage(LogLevel::debug, kSource, "Execute:getting command");
    logMessage(LogLevel::debug, kSource, "Execute:command ok");
    logMessage(LogLevel::debug, kSource, "Execute:opcode ok");
    // A command whose payload is missing does nothing.
    if (root->payload() == nullptr)
        return true;
    try {
        if (opcode == API::OpCode::SearchGranules)
            command = prepareSearch(static_cast<const API::SearchGranules*>(root->payload()));
        else
            command = prepareAddGranule(static_cast<const API::AddGranule*>(root->payload()));
    } catch (const std::exception& error) {
        logMessage(LogLevel::error, kSource, "Command {} failed: {}", static_cast<unsigned>(opcode),
                   std::string(error.what()));
        // A preparation that threw also returns true with no command, which runWhole reports as a
        // failure.
        command.reset();
    }
    return true;
}

void CommandGrunt::work(ILongCommand& command)
{
    // What the command has not done shows as its failure when it finishes.
    try {
        // Exceptions stop here, so complete is still reached afterwards.
        command.work();
    } catch (const std::exception& error) {
        logMessage(LogLevel::error, kSource, "Command failed: {}", std::string(error.what()));
    } catch (...) {
        logMessage(LogLevel::error, kSource, "Command failed");
    }
}

const uint8_t* CommandGrunt::complete(ILongCommand& command, bool worked, flatbuffers::FlatBufferBuilder& builder,
                                      uint64_t& size, bool& ok)
{
    const uint8_t* reply = carryOut(command, worked, builder, size, ok);
    // The command itself says whether it changed the view, and a frame is requested even when its
    // reply failed.
    if (command.changesWhatIsShown())
        FrameRequests::instance().request();
    if (size > 0)
        logMessage(LogLevel::debug, kSource, "Result built: {} bytes to send", size);
    return reply;
}

const uint8_t* CommandGrunt::runWhole(std::unique_ptr<ILongCommand> command, flatbuffers::FlatBufferBuilder& builder,
                                      uint64_t& size, bool& ok)
{
    // A command that prepareLong could not build fails here, with no reply.
    if (command == nullptr) {
        size = 0;
        ok = false;
        return nullptr;
    }
    return carryOut(*command, false, builder, size, ok);
}

const uint8_t* CommandGrunt::execute(flatbuffers::FlatBufferBuilder& builder, const uint8_t* message, uint64_t& size,
                                     bool& ok)
{
    // Size and ok start as failure; each handler sets ok, and handlers that build a reply also set
    // size.
    size = 0;
    ok = false;
    logMessage(LogLevel::debug, kSource, "Execute:getting command");
    if (message == nullptr)
        return nullptr;
    const auto* command = flatbuffers::GetRoot<API::Command>(message);
    logMessage(LogLevel::debug, kSource, "Execute:command ok");
    const API::OpCode opcode = command->opcode();
    logMessage(LogLevel::debug, kSource, "Execute:opcode ok");
    // The payload's table follows from the opcode; its union tag is not read.
    const void* payload = command->payload();

    const uint8_t* reply = nullptr;
    try {
        using API::OpCode;
        switch (opcode) {
        case OpCode::AddCollection:
            reply = withPayload<API::AddCollection>(payload, [&](auto p) { return addCollection(p, ok); });
            break;
        case OpCode::AddVariable:
            reply = withPayload<API::AddVariable>(payload, [&](auto p) { return addVariable(p, ok); });
            break;
        case OpCode::SetCurrentDatetime:
            reply = withPayload<API::SetCurrentDatetime>(payload, [&](auto p) { return setCurrentDatetime(p, ok); });
            break;
        case OpCode::GetCurrentDatetime:
            reply = getCurrentDatetime(builder, size, ok);
            break;
        case OpCode::ListTimespans:
            reply = listTimespans(builder, size, ok);
            break;
        case OpCode::SetTimespan:
            reply = withPayload<API::SetTimespan>(payload, [&](auto p) { return setTimespan(p, ok); });
            break;
        case OpCode::GetTimespan:
            reply = getTimespan(builder, size, ok);
            break;
        case OpCode::ListTimesteps:
            reply = listTimesteps(builder, size, ok);
            break;
        case OpCode::SetTimestep:
            reply = withPayload<API::SetTimestep>(payload, [&](auto p) { return setTimestep(p, ok); });
            break;
        case OpCode::GetTimestep:
            reply = getTimestep(builder, size, ok);
            break;
        case OpCode::GetNearestMode:
            reply = getNearestMode(builder, false, size, ok);
            break;
        case OpCode::SetNearestMode:
            reply = withPayload<API::SetNearestMode>(payload, [&](auto p) { return setNearestMode(p, false, ok); });
            break;
        case OpCode::GetNearestInDayMode:
            reply = getNearestMode(builder, true, size, ok);
            break;
        case OpCode::SetNearestInDayMode:
            // The in-day variant reads the same payload table and differs only by its flag.
            reply = withPayload<API::SetNearestMode>(payload, [&](auto p) { return setNearestMode(p, true, ok); });
            break;
        case OpCode::SearchGranules:
            reply = withPayload<API::SearchGranules>(payload,
                                                     [&](auto p) { return searchGranules(builder, p, size, ok); });
            break;
        case OpCode::ListRenderables:
            reply = listRenderables(builder, size, ok);
            break;
        case OpCode::SetRenderingCfg:
            reply = withPayload<API::SetRenderingCfg>(payload, [&](auto p) { return setRenderingCfg(p, ok); });
            break;
        case OpCode::GetRenderingCfg:
            reply = withPayload<API::GetRenderingCfg>(payload,
                                                      [&](auto p) { return getRenderingCfg(builder, p, size, ok); });
            break;
        case OpCode::GetExtraction:
            reply = getExtraction(builder, size, ok);
            break;
        case OpCode::AddGranule:
            reply = withPayload<API::AddGranule>(payload, [&](auto p) { return addGranule(p, ok); });
            break;
        case OpCode::ListSources:
            reply = listSources(builder, size, ok);
            break;
        case OpCode::ResetCamera:
            reply = resetCamera(ok);
            break;
        case OpCode::ZoomIn:
            reply = zoom(true, ok);
            break;
        case OpCode::ZoomOut:
            reply = zoom(false, ok);
            break;
        case OpCode::SetAltitude:
            reply = withPayload<API::SetAltitude>(payload, [&](auto p) { return setAltitude(p, ok); });
            break;
        case OpCode::LookAt:
            reply = withPayload<API::LookAt>(payload, [&](auto p) { return lookAt(p, ok); });
            break;
        case OpCode::SelectVariable:
            reply = withPayload<API::SelectVariable>(payload, [&](auto p) { return selectVariable(p, ok); });
            break;
        case OpCode::SelectVariableByLabel:
            reply = withPayload<API::SelectVariableByLabel>(payload,
                                                            [&](auto p) { return selectVariableByLabel(p, ok); });
            break;
        case OpCode::GetVariableId:
            reply = withPayload<API::GetVariableId>(payload,
                                                    [&](auto p) { return getVariableId(builder, p, size, ok); });
            break;
        default:
            // Invalid and unknown opcodes run nothing and leave ok false.
            break;
        }
    } catch (const std::exception& error) {
        // A reply too large for memory, for one.
        logMessage(LogLevel::error, kSource, "Command {} failed: {}", static_cast<unsigned>(opcode),
                   std::string(error.what()));
        ok = false;
    } catch (...) {
        logMessage(LogLevel::error, kSource, "Command {} failed", static_cast<unsigned>(opcode));
        ok = false;
    }
    // Even one that failed may have handed part of its change on already.
    if (changesWhatIsShown(opcode))
        FrameRequests::instance().request();

    if (!ok || reply == nullptr) {
        size = 0;
        return nullptr;
    }
    if (size > 0)
        logMessage(LogLevel::debug, kSource, "Result built: {} bytes to send", size);
    // A command with no reply body returns null even when ok is true, so success is read from ok.
    return size > 0 ? reply : nullptr;
}

} // namespace Vorlanex

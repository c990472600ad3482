#pragma once

#include "protocol/ILongCommand.h"
#include "protocol/VorlanexAPI_generated.h"

#include <cstdint>
#include <memory>

namespace Vorlanex {

class Engine;

// Carries out one control request against the engine and builds its reply.
// The request must have been verified for its opcode's payload table first,
// and execute must run where the engine's objects may be touched (the main
// thread): it takes no lock of its own.
class CommandGrunt {
public:
    explicit CommandGrunt(Engine* engine = nullptr) : _engine(engine) {}
    virtual ~CommandGrunt() = default;

    // The reply's first byte inside builder, and its size; null and 0 for a
    // command without reply and for every failure (ok false).
    const uint8_t* execute(flatbuffers::FlatBufferBuilder& builder, const uint8_t* message, uint64_t& size,
                           bool& ok);

    // Whether a command of this opcode can change what the window shows (a
    // model that a view shows, the camera, the data on the globe): once run,
    // it asks for a frame. A read, or an unknown opcode, is answered without one.
    static bool changesWhatIsShown(API::OpCode opcode);

    // For the commands whose bulk may run away from the main thread (a granule
    // search, a pushed granule): true when message is one, and command is
    // then what is left of it, or null when it has failed already. Called
    // where execute is; the command reads the request, which must outlive it.
    bool prepareLong(const uint8_t* message, std::unique_ptr<ILongCommand>& command);
    // The long part of a prepared command, on any thread; no exception leaves it.
    static void work(ILongCommand& command);
    // The rest of a prepared command, on the main thread: its work, unless
    // done already, then its finish, with the meaning of execute's result.
    static const uint8_t* complete(ILongCommand& command, bool worked, flatbuffers::FlatBufferBuilder& builder,
                                   uint64_t& size, bool& ok);

    // Time.
    const uint8_t* setCurrentDatetime(const API::SetCurrentDatetime* payload, bool& ok);
    const uint8_t* getCurrentDatetime(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok);
    const uint8_t* listTimespans(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok);
    const uint8_t* setTimespan(const API::SetTimespan* payload, bool& ok);
    const uint8_t* getTimespan(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok);
    const uint8_t* listTimesteps(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok);
    const uint8_t* setTimestep(const API::SetTimestep* payload, bool& ok);
    const uint8_t* getTimestep(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok);
    const uint8_t* getNearestMode(flatbuffers::FlatBufferBuilder& builder, bool inDay, uint64_t& size, bool& ok);
    const uint8_t* setNearestMode(const API::SetNearestMode* payload, bool inDay, bool& ok);

    // Granule search.
    std::unique_ptr<ILongCommand> prepareSearch(const API::SearchGranules* payload);
    const uint8_t* searchGranules(flatbuffers::FlatBufferBuilder& builder, const API::SearchGranules* payload,
                                  uint64_t& size, bool& ok);

    // Local collections and pushed granules.
    const uint8_t* addCollection(const API::AddCollection* payload, bool& ok);
    const uint8_t* addVariable(const API::AddVariable* payload, bool& ok);
    std::unique_ptr<ILongCommand> prepareAddGranule(const API::AddGranule* payload);
    const uint8_t* addGranule(const API::AddGranule* payload, bool& ok);

    // Rendering configurations.
    const uint8_t* listRenderables(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok);
    const uint8_t* setRenderingCfg(const API::SetRenderingCfg* payload, bool& ok);
    const uint8_t* getRenderingCfg(flatbuffers::FlatBufferBuilder& builder, const API::GetRenderingCfg* payload,
                                   uint64_t& size, bool& ok);

    // Camera and selection.
    const uint8_t* resetCamera(bool& ok);
    const uint8_t* zoom(bool in, bool& ok);
    const uint8_t* setAltitude(const API::SetAltitude* payload, bool& ok);
    const uint8_t* lookAt(const API::LookAt* payload, bool& ok);
    const uint8_t* selectVariable(const API::SelectVariable* payload, bool& ok);
    const uint8_t* selectVariableByLabel(const API::SelectVariableByLabel* payload, bool& ok);
    const uint8_t* getVariableId(flatbuffers::FlatBufferBuilder& builder, const API::GetVariableId* payload,
                                 uint64_t& size, bool& ok);

    // Sources and extractions.
    const uint8_t* listSources(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok);
    const uint8_t* getExtraction(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok);

private:
    // A prepared command carried out at once; a null one has failed.
    static const uint8_t* runWhole(std::unique_ptr<ILongCommand> command, flatbuffers::FlatBufferBuilder& builder,
                                   uint64_t& size, bool& ok);

    Engine* _engine = nullptr; // not owned; outlives every connection
};

} // namespace Vorlanex

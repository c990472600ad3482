#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>

namespace Vorlanex {

// A command whose bulk is long and reads nothing the main thread changes (a
// granule search, the copy of a large pushed granule), so that it can run on
// a worker while frames go on. What it needs of the main thread's objects is
// taken when it is made, on the main thread; work runs once, on any thread;
// finish runs after it, on the main thread.
class ILongCommand {
public:
    virtual ~ILongCommand() = default;

    // Whether the long part is worth a worker; a small one runs at once.
    virtual bool heavy() const = 0;
    // Whether what finish applies can change what the window shows, which
    // then draws a frame; a command that only reads says no.
    virtual bool changesWhatIsShown() const { return true; }
    // The long part: touches only what the command holds and the request.
    virtual void work() = 0;
    // Applies the result and builds the reply in builder, with the meaning of
    // CommandGrunt::execute's result, size and ok. Reads nothing of the
    // request: it may be gone by then.
    virtual const uint8_t* finish(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok) = 0;
};

} // namespace Vorlanex

#include "protocol/CommandGrunt.h"

// Placeholder until the commands land.

namespace Vorlanex {

const uint8_t* CommandGrunt::execute(flatbuffers::FlatBufferBuilder&, const uint8_t*, uint64_t& size, bool& ok)
{
    size = 0;
    ok = false;
    return nullptr;
}

} // namespace Vorlanex

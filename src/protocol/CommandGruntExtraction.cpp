#include "protocol/CommandGrunt.h"

// Placeholder until the commands land.

namespace Vorlanex {

const uint8_t* CommandGrunt::getExtraction(flatbuffers::FlatBufferBuilder&, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

} // namespace Vorlanex

#include "protocol/CommandGrunt.h"

// Placeholder until the commands land.

namespace Vorlanex {

const uint8_t* CommandGrunt::searchGranules(flatbuffers::FlatBufferBuilder&, const API::SearchGranules*, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

} // namespace Vorlanex

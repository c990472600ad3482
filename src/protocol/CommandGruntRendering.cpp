#include "protocol/CommandGrunt.h"

// Placeholder until the commands land.

namespace Vorlanex {

const uint8_t* CommandGrunt::listRenderables(flatbuffers::FlatBufferBuilder&, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::setRenderingCfg(const API::SetRenderingCfg*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::getRenderingCfg(flatbuffers::FlatBufferBuilder&, const API::GetRenderingCfg*, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

} // namespace Vorlanex

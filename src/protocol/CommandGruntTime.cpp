#include "protocol/CommandGrunt.h"

// Placeholder until the commands land.

namespace Vorlanex {

const uint8_t* CommandGrunt::setCurrentDatetime(const API::SetCurrentDatetime*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::getCurrentDatetime(flatbuffers::FlatBufferBuilder&, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::listTimespans(flatbuffers::FlatBufferBuilder&, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::setTimespan(const API::SetTimespan*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::getTimespan(flatbuffers::FlatBufferBuilder&, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::listTimesteps(flatbuffers::FlatBufferBuilder&, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::setTimestep(const API::SetTimestep*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::getTimestep(flatbuffers::FlatBufferBuilder&, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::getNearestMode(flatbuffers::FlatBufferBuilder&, bool, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::setNearestMode(const API::SetNearestMode*, bool, bool& ok)
{
    ok = false;
    return nullptr;
}

} // namespace Vorlanex

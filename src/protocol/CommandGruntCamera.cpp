#include "protocol/CommandGrunt.h"

// Placeholder until the commands land.

namespace Vorlanex {

const uint8_t* CommandGrunt::resetCamera(bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::zoom(bool, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::setAltitude(const API::SetAltitude*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::lookAt(const API::LookAt*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::selectVariable(const API::SelectVariable*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::selectVariableByLabel(const API::SelectVariableByLabel*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::getVariableId(flatbuffers::FlatBufferBuilder&, const API::GetVariableId*, uint64_t&, bool& ok)
{
    ok = false;
    return nullptr;
}

} // namespace Vorlanex

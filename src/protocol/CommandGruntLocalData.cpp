#include "protocol/CommandGrunt.h"

// Placeholder until the commands land.

namespace Vorlanex {

const uint8_t* CommandGrunt::addCollection(const API::AddCollection*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::addVariable(const API::AddVariable*, bool& ok)
{
    ok = false;
    return nullptr;
}

const uint8_t* CommandGrunt::addGranule(const API::AddGranule*, bool& ok)
{
    ok = false;
    return nullptr;
}

} // namespace Vorlanex

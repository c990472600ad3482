#pragma once

#include "data/VariableCfg.h"

#include <cstdint>
#include <map>
#include <string>

namespace Vorlanex {

// The configuration of one collection and its variables.
struct CollectionCfg {
    std::string label;
    bool xSeamless = false;
    bool ySeamless = false;
    bool local = false;
    bool mustBeCurrent = false; // only granules covering the current datetime are shown
    std::map<std::string, std::string> tags;
    std::map<uint32_t, VariableCfg> variables;
    uint32_t extraValue = 0; // carried, never interpreted
};

} // namespace Vorlanex

#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Vorlanex {

// The configuration of one variable of a collection.
struct VariableCfg {
    std::string label;
    std::string units;
    std::set<std::string> fields; // the data fields a load requests
    std::map<std::string, std::string> tags;
    uint8_t renderMethod = 0; // RenderingCfg's method codes
};

} // namespace Vorlanex

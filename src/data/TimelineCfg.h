#pragma once

#include "data/Timeframe.h"
#include "data/Timestep.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vorlanex {

// The timeline part of the configuration. The datetime bounds are
// [1 January minYear, 1 January (maxYear + 1)).
class TimelineCfg {
public:
    TimelineCfg() = default;
    virtual ~TimelineCfg() = default;
    TimelineCfg(const TimelineCfg&) = default;
    TimelineCfg& operator=(const TimelineCfg&) = default;

    std::vector<Timeframe> timeframes;
    std::vector<Timestep> timesteps;
    uint16_t minYear = 1970;
    uint16_t maxYear = 9999;
    std::string defaultTimespan; // empty selects the first time frame
    std::string defaultTimestep; // empty selects the first time step
    bool useNearestMode = false;
    bool useNearestInDayMode = false;
};

} // namespace Vorlanex

#pragma once

#include <cstdint>
#include <string>

namespace Vorlanex {

// A labelled time window around the current datetime t: [t - past, t + future].
class Timeframe {
public:
    Timeframe() = default;
    Timeframe(std::string inLabel, std::string inTooltip, uint64_t inPast, uint64_t inFuture)
        : label(std::move(inLabel)), tooltip(std::move(inTooltip)), past(inPast), future(inFuture)
    {
    }
    virtual ~Timeframe() = default;
    Timeframe(const Timeframe&) = default;
    Timeframe& operator=(const Timeframe&) = default;

    std::string label;
    std::string tooltip;
    uint64_t past = 0;   // seconds
    uint64_t future = 0; // seconds
};

} // namespace Vorlanex

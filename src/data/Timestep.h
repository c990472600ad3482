#pragma once

#include <cstdint>
#include <string>

namespace Vorlanex {

// A labelled step of the Prev and Next buttons; a step of 0 moves to the
// previous or next data instead.
class Timestep {
public:
    Timestep() = default;
    Timestep(std::string inLabel, std::string inTooltip, uint64_t inStep)
        : label(std::move(inLabel)), tooltip(std::move(inTooltip)), step(inStep)
    {
    }
    virtual ~Timestep() = default;
    Timestep(const Timestep&) = default;
    Timestep& operator=(const Timestep&) = default;

    std::string label;
    std::string tooltip;
    uint64_t step = 0; // seconds
};

} // namespace Vorlanex

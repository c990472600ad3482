#pragma once

#include <string>

namespace Vorlanex {

class State;

// Keeps the user interface's state in a file between runs.
class IStateStore {
public:
    virtual ~IStateStore() = default;
    virtual bool setPath(const std::string& path) = 0;
    virtual bool load(State& state) = 0;
    virtual bool saveLayout(const State& state) = 0;
};

} // namespace Vorlanex

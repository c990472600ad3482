#pragma once

#include <map>
#include <string>

namespace Vorlanex {

class IBlueprint;
class IBlueprintFactory;

// The placement of the user interface: a blueprint per component id. The map
// does not own the blueprints; the user interface does.
class State {
public:
    State() = default;
    virtual ~State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // A new blueprint from the factory, not yet in the map; null without a factory.
    IBlueprint* createBlueprint(bool resizable, bool movable);

    std::map<std::string, IBlueprint*> blueprints;
    IBlueprintFactory* factory = nullptr;
};

} // namespace Vorlanex

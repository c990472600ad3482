#pragma once

class MapRenderer;

namespace Vorlanex {

class IComponent;
class IStateStore;
class IWindow;
class NanoguiRenderer;
class NanoguiUI;
class State;

// The placeable components of the user interface, null until their views exist.
struct DefaultComponents {
    IComponent* palette = nullptr;  // "Advanced rendering"
    IComponent* timeline = nullptr; // "Timeline"
    IComponent* camera = nullptr;   // "Camera"
};

// Registers the components with their default geometry, which is also their
// minimum size; a layout read from the state file afterwards wins.
void addDefaultComponents(NanoguiUI& ui, const DefaultComponents& components);

// The frame draws the globe, then the user interface over it; input goes to
// the user interface first and reaches the globe only where no widget took it.
void fillWindowLists(IWindow& window, MapRenderer& globe, NanoguiRenderer& screen);

// Writes the layout to the state file; false, with an error line, when it
// could not.
bool saveLayout(IStateStore& store, const State& state);

} // namespace Vorlanex

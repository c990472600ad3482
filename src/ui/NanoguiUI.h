#pragma once

#include "ui/NanoguiRenderer.h"
#include "ui/NanoguiSettings.h"

#include <functional>
#include <string>

namespace Vorlanex {

class IComponent;
class IWindow;
class State;
struct Settings;

// The root of the user interface: the screen, bound to the window, and the
// settings window. Components are registered here: named, placed by their
// blueprint (kept in the State, so that the layout can be saved and read
// back), given a row in the Layout tab, and placed again on every resize.
class NanoguiUI {
public:
    NanoguiUI() = default;
    virtual ~NanoguiUI();
    NanoguiUI(const NanoguiUI&) = delete;
    NanoguiUI& operator=(const NanoguiUI&) = delete;

    // Binds the screen to the window, builds the hidden settings window and
    // shows the screen; false when the window is not one the screen can use.
    bool init(IWindow& window, Settings& settings, State* state);
    // The geometry texts are layout strings. A name that already has a
    // blueprint (read from the state file) keeps its geometry; the width and
    // height given are always the component's minimum.
    void addComponent(IComponent* component, const std::string& name, const std::string& width,
                      const std::string& height, const std::string& x, const std::string& y);

    // Moves a component placed by its default geometry, about to go to that
    // position, clear of the panels it would lie under, and shortens it
    // where it must; a component placed by a layout the user gave is never
    // moved.
    std::function<void(const std::string& name, nanogui::Vector2i& position, nanogui::Vector2i& size)> keepClear;

    NanoguiSettings settings;
    NanoguiRenderer renderer;
    State* state = nullptr;
    // Save pressed in the Layout tab; true when the layout was saved.
    std::function<bool()> layoutSaveCallback;
    // After every blueprint was placed again for a new window size.
    std::function<void(int width, int height)> windowResizedCallback;
    // A registered component's fixed size changed.
    std::function<void(const std::string& name, int width, int height)> componentResizedCallback;

    // Control and comma: the settings window, shown in front or hidden.
    bool onShortcut(int key, int action, int mods);

private:
    void onWindowResized(int width, int height);
};

} // namespace Vorlanex

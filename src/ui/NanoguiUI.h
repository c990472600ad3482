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

    // Places every registered component again by its blueprint, as a window
    // resize does.
    void placeComponents();

    // Moves a component, about to go to that position, where it belongs: one
    // placed by its default geometry clear of the panels it would lie under,
    // shortened where it must; one placed by a layout the user gave as it
    // stands, within the screen.
    std::function<void(const std::string& name, nanogui::Vector2i& position, nanogui::Vector2i& size,
                       bool byDefault)>
        keepClear;
    // Moves a floating window just shown, or grown, where it belongs; the
    // settings window is one.
    std::function<void(nanogui::Widget& window)> keepFloating;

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

/*
 * Ties the screen, the settings window and the state's blueprints together. init binds the screen,
 * builds the hidden settings window and wires its Save, panel and key callbacks. It must succeed
 * before addComponent can place anything, because addComponent needs the state that init stores.
 * Each registered component gets a blueprint, found by name or newly created, a default geometry
 * with keepClear as its adjuster, and a row in the Layout tab. A window resize places every
 * blueprint again and then reports to windowResizedCallback.
 */
#include "ui/NanoguiUI.h"

#include "runtime/Log.h"
#include "runtime/State.h"
#include "ui/IBlueprint.h"
#include "ui/IComponent.h"
#include "ui/NanoguiBlueprint.h"
#include "ui/NanoguiLayoutSettings.h"

#include <GLFW/glfw3.h>
#include <nanogui/window.h>

namespace Vorlanex {

NanoguiUI::~NanoguiUI()
{
    // These are emptied before the members are destroyed, so no callback reaches the owner during
    // their teardown.
    componentResizedCallback = nullptr;
    windowResizedCallback = nullptr;
    layoutSaveCallback = nullptr;
}

bool NanoguiUI::init(IWindow& window, Settings& /*settings*/, State* inState)
{
    if (!renderer.init(window)) {
        logMessage(LogLevel::error, "NanoguiUI", "Initialization with incompatible window type.");
        return false;
    }
    // The result is not checked: the renderer has just been bound and is a NanoguiRenderer, which
    // is all settings.init needs.
    settings.init(renderer);
    settings.setVisible(false);
    if (NanoguiLayoutSettings* layout = settings.layout()) {
        // The save outcome is shown in the tab. With no layoutSaveCallback nothing is shown, and
        // Save stays disabled after its press.
        layout->saveCallback = [this, layout] {
            if (layoutSaveCallback)
                layout->showSaveResult(layoutSaveCallback());
        };
    }
    settings.panelShownCallback = [this] {
        if (keepFloating && settings.window() != nullptr)
            keepFloating(*settings.window());
    };
    renderer.resizeCallback = [this](int width, int height) { onWindowResized(width, height); };
    // Only keys that no widget took reach this, through the renderer's keyboardEvent.
    renderer.keyCallback = [this](int key, int, int action, int mods) { return onShortcut(key, action, mods); };
    renderer.performLayout();
    renderer.setVisible(true);
    // This is stored last, so addComponent names a component but places nothing until init has
    // succeeded.
    state = inState;
    return true;
}

void NanoguiUI::addComponent(IComponent* component, const std::string& name, const std::string& width,
                             const std::string& height, const std::string& x, const std::string& y)
{
    if (component == nullptr)
        return;
    component->setName(name);
    // The callback is installed before the state check. A NanoguiComponent refuses a second
    // callback, so a component registered twice keeps the first one.
    component->setResizeCallback([this](IComponent* resized) {
        if (componentResizedCallback)
            componentResizedCallback(std::string(resized->name()), resized->fixedWidth(), resized->fixedHeight());
    });
    if (state == nullptr) {
        logMessage(LogLevel::error, "Nanogui UI", "No state to place component {} in", name);
        return;
    }

    IBlueprint* blueprint = nullptr;
    auto found = state->blueprints.find(name);
    if (found != state->blueprints.end() && found->second != nullptr) {
        blueprint = found->second;
    } else {
        blueprint = state->createBlueprint(component->isResizable(), component->isMovable());
        if (blueprint == nullptr) {
            logMessage(LogLevel::error, "Nanogui UI", "Could not create a blueprint for component {}", name);
            return;
        }
        blueprint->setGeometry(x, y, width, height);
        state->blueprints[name] = blueprint;
    }
    blueprint->setMinSize(width, height);
    auto* nanoguiBlueprint = dynamic_cast<NanoguiBlueprint*>(blueprint);
    if (nanoguiBlueprint != nullptr) {
        // name is captured by value because the adjuster outlives this call.
        nanoguiBlueprint->setDefaultGeometry(
            x, y, width, height,
            [this, name](nanogui::Vector2i& position, nanogui::Vector2i& size, bool byDefault) {
                if (keepClear)
                    keepClear(name, position, size, byDefault);
            });
    }
    // The component is attached even to a blueprint that is not a NanoguiBlueprint; only its
    // Layout row is withheld.
    blueprint->setComponent(component);

    if (nanoguiBlueprint == nullptr) {
        logMessage(LogLevel::error, "Nanogui UI",
                   "Tried to use an incompatible blueprint, only NanoguiBlueprint instances are supported");
        return;
    }
    if (NanoguiLayoutSettings* layout = settings.layout())
        layout->addBlueprint(name, nanoguiBlueprint);
}

bool NanoguiUI::onShortcut(int key, int action, int mods)
{
    // Every Control-comma action is taken, repeats and releases included, so the key never goes on
    // past the screen; only a press toggles the window.
    if (key != GLFW_KEY_COMMA || (mods & GLFW_MOD_CONTROL) == 0 || settings.window() == nullptr)
        return false;
    if (action == GLFW_PRESS) {
        bool show = !settings.visible();
        settings.setVisible(show);
        if (show) {
            // The layout runs before the focus request and keepFloating, so the window already has
            // its size when it is moved.
            renderer.performLayout();
            settings.window()->requestFocus();
            if (keepFloating)
                keepFloating(*settings.window());
        }
        logMessage(LogLevel::debug, "NanoguiUI", "Settings window {}", show ? "shown" : "hidden");
    }
    return true;
}

void NanoguiUI::placeComponents()
{
    if (state != nullptr) {
        // One layout pass for all of them, below.
        NanoguiBlueprint::DeferredLayout deferred;
        for (const auto& [name, blueprint] : state->blueprints) {
            logMessage(LogLevel::debug, "UI", "resizing blueprint {}", name);
            if (blueprint != nullptr)
                blueprint->resizeAuto();
        }
    }
    renderer.performLayout();
}

void NanoguiUI::onWindowResized(int width, int height)
{
    // The blueprints are placed first, so windowResizedCallback sees the layout for the new size.
    placeComponents();
    if (windowResizedCallback)
        windowResizedCallback(width, height);
}

} // namespace Vorlanex

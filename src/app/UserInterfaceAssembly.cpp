/*
 * Three free functions wire the user interface to the window and the state file: one registers the
 * palette, timeline and camera bar under their names with default geometry strings, one lists the
 * globe before the screen among renderers and the screen before the globe among event handlers,
 * and one writes the layout and logs a failure.
 */
#include "app/UserInterfaceAssembly.h"

#include "globe/MapRenderer.h"
#include "runtime/IStateStore.h"
#include "runtime/IWindow.h"
#include "runtime/Log.h"
#include "ui/NanoguiUI.h"

namespace Vorlanex {

void addDefaultComponents(NanoguiUI& ui, const DefaultComponents& components)
{
    ui.addComponent(components.palette, "Advanced rendering", "120px", "318px", "0%", "50%");
    ui.addComponent(components.timeline, "Timeline", "100%", "136px", "0%", "-0%");
    ui.addComponent(components.camera, "Camera", "406px", "24px", "30%", "10px");
}

void fillWindowLists(IWindow& window, MapRenderer& globe, NanoguiRenderer& screen)
{
    window.addRenderer(&globe);
    window.addRenderer(&screen);
    window.addEventHandler(&screen);
    window.addEventHandler(&globe);
}

bool saveLayout(IStateStore& store, const State& state)
{
    logMessage(LogLevel::debug, "Main", "save layout...");
    if (store.saveLayout(state))
        return true;
    logMessage(LogLevel::error, "Main", "Could not save layout");
    return false;
}

} // namespace Vorlanex

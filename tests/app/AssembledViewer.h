#pragma once

#include "UIFixture.h"

#include "app/Application.h"
#include "app/ViewerAssembly.h"
#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "gl/RendererResources.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketsMonitorImpl.h"
#include "runtime/SettingsINI.h"
#include "runtime/StateSQLite.h"
#include "support/TempDir.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiUI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex {
class NanoguiRenderingWidget;
}

namespace AppTests {

constexpr int kViewerWidth = 1280;
constexpr int kViewerHeight = 800;
constexpr uint64_t kMarch7Noon = 1741348800; // 2025-03-07 12:00 UTC: every demo collection has data
const Vorlanex::VariableId kSst{2, 1, 1};    // the demo sea surface temperature

// The whole viewer as main assembles it, in the test's window, on the demo
// workspace's configuration and plug-ins with a state file of its own: the
// views, the globe, the controllers, main's callbacks, the built-in source
// and collections, and the frame loop's hand-over of display jobs. Events
// nobody takes reach `below`, in place of main's sink.
class AssembledViewer : public UITestSupport::UIWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of the frame loop: control work, display jobs, then the window.
    void loopOnce();
    // Frames of the loop until the condition holds; false after a guard of 30 s.
    bool loopUntil(const std::function<bool()>& condition);
    // Resizes the window and runs the loop until the globe and the screen have the new size.
    bool resizeTo(int width, int height);
    // Ticks the demo variable in the catalogue (through the controller, as a
    // click on its row does) and waits until the globe shows one of its
    // granules; that granule's id.
    bool showOnGlobe(const Vorlanex::VariableId& variable, Vorlanex::RenderableId& shown);
    // A real click a second of nanogui's clock after the last one, so that no
    // two clicks of a test make a double click; on a widget, in its middle
    // once it is laid out where it is drawn.
    void clickAt(int x, int y, int button = GLFW_MOUSE_BUTTON_LEFT);
    void clickOn(const nanogui::Widget& widget, int button = GLFW_MOUSE_BUTTON_LEFT);
    // A real click on what the globe shows at (x, y), once the pointer's
    // hover has been read back; true once the picked object's window is open.
    bool pickAt(int x, int y);
    // A polygon drawn with middle clicks at the corners and closed with
    // Shift+Enter: its window is open.
    void drawAPolygon(const std::vector<std::pair<int, int>>& corners = {{600, 330}, {720, 330}, {720, 430},
                                                                          {600, 430}});
    // The row of the variable in the "Display data" list, or null.
    Vorlanex::NanoguiRenderingWidget* rowOf(const Vorlanex::VariableId& variable);
    // What the console shows in red: lines of level warn, error or fatal.
    std::vector<std::string> alarming() const;

    Vorlanex::Engine& engine() { return application.engine; }
    Vorlanex::UserInterfaceTree& tree() { return assembly->tree; }
    MapRenderer& globe() { return *assembly->renderer(); }

    Vorlanex::TestSupport::TempDir scratch;
    Vorlanex::SettingsINI settingsStore;
    Vorlanex::StateSQLite stateStore;
    Vorlanex::PluginsLoaderImpl pluginsLoader;
    Vorlanex::SocketsMonitorImpl socketsMonitor;
    Vorlanex::SocketFactoryImpl socketFactory;
    Vorlanex::InMemoryDataStore dataStore;
    Vorlanex::DummyMetadataStore metadataStore;
    RendererResources resources;
    Vorlanex::Application application;
    Vorlanex::NanoguiBlueprintFactory blueprintFactory{nullptr};
    Vorlanex::NanoguiUI ui;
    std::unique_ptr<Vorlanex::ViewerAssembly> assembly;
};

// Pixels of the widget's area in the frame much brighter than the dark panels
// under text: how much of its text is drawn.
int brightPixels(const UITestSupport::FramePixels& frame, const nanogui::Widget& widget);

} // namespace AppTests

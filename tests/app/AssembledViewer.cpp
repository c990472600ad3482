/*
 * Builds the whole viewer inside a test window the way application startup does, then gives tests
 * gestures and waits over it. SetUp sizes the window and loads the demo workspace's settings with
 * state and index moved to scratch files. It wires the application to the fixture's stores and one
 * data worker, then builds the widget tree, globe, engine, controllers and timeline in that order
 * and adds the demo source. Every helper advances the viewer only through loopOnce, one
 * application turn. loopUntil repeats turns until a condition holds or 30 seconds pass.
 */
#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "GLFixture.h"

#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "globe/SelectionManager.h"
#include "ui/views/NanoguiContextualMenu.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/views/NanoguiRenderingWidget.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace AppTests {

using namespace Vorlanex;

void AssembledViewer::SetUp()
{
    UIWindowTest::SetUp();
    // A failed base setup leaves no window to build on.
    if (HasFatalFailure())
        return;
    // The demo configuration's window size, where the default panels do not overlap.
    glfwSetWindowSize(handle(), kViewerWidth, kViewerHeight);
    // Waits until the framebuffer has taken the new size, so that later pixel positions match it.
    ASSERT_TRUE(frameUntil([this] {
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(handle(), &width, &height);
        return width == kViewerWidth && height == kViewerHeight;
    }));
    const std::string workspace = VORLANEX_DEMO_WORKSPACE;
    Engine& engine = application.engine;
    application.configPath = workspace + "/vorlanex.ini";
    ASSERT_TRUE(settingsStore.load(engine.settings, application.configPath));
    // The plugins setting takes the directory that holds the demo plugin file.
    engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
    engine.settings.colormaps = workspace + "/colormaps";
    // State and index go to scratch files rather than to the workspace's own files.
    engine.settings.state = scratch.file("state.sqlite");
    engine.settings.index = scratch.file("index");
    resources.shadersDir = GLTestSupport::shadersDir();
    resources.worldMapPath = workspace + "/images/earth_lowres.png";
    resources.arrowsDir = workspace + "/images/arrows/pgm/";
    resources.windBarbsDir = workspace + "/images/windBarbs/pgm/";
    // What Application::init keeps of main's frame, and its data worker.
    application.window = &window;
    application.settingsStore = &settingsStore;
    application.stateStore = &stateStore;
    // One data worker, fed by the application's scheduler.
    ASSERT_TRUE(application.dataWorkers.init(1, &application.dataScheduler));
    engine.dataPool = &application.dataWorkers;

    blueprintFactory.parent = &ui.renderer;
    ASSERT_TRUE(ui.init(window, engine.settings, &engine.state));
    assembly = std::make_unique<ViewerAssembly>(application, ui);
    assembly->buildWidgetTree();
    ASSERT_TRUE(assembly->createGlobeView(resources));
    assembly->initEngine(metadataStore, dataStore, pluginsLoader, blueprintFactory);
    assembly->initControllers(socketsMonitor, socketFactory);
    assembly->addDefaultComponents();
    ASSERT_TRUE(application.loadState());
    assembly->installCallbacks();
    assembly->startTimeline();
    engine.sourcesControl.addSource("embedded");
    assembly->registerLocalCollections();
    assembly->fillWindowLists(below);
    loopOnce();
}

bool AssembledViewer::resizeTo(int width, int height)
{
    glfwSetWindowSize(handle(), width, height);
    // True once both the globe's viewport and the UI renderer report the new size; false after the
    // 30-second limit.
    return loopUntil([&] {
        return globe().viewportWidth() == width && globe().viewportHeight() == height &&
               ui.renderer.size() == nanogui::Vector2i(width, height);
    });
}

void AssembledViewer::TearDown()
{
    application.stop();
}

void AssembledViewer::loopOnce()
{
    application.turn(assembly->renderer());
}

bool AssembledViewer::loopUntil(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        // Gives up with false after 30 seconds; a condition that is already true returns at once,
        // without a turn.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loopOnce();
        // The data worker needs the processor more than the loop does.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool AssembledViewer::showOnGlobe(const VariableId& variable, RenderableId& shown)
{
    if (!engine().collectionsControl.model.setSelected(variable, true, false))
        return false;
    return loopUntil([&] {
        bool found = false;
        // The first scene entity with the variable's collection and variable id is the one
        // returned.
        globe().map->sceneContext->index.forEach([&](Pickable* const& entity) {
            if (!found && entity->id.collection() == variable.collection && entity->id.variableId == variable.variableId) {
                shown = entity->id;
                found = true;
            }
        });
        return found;
    });
}

void AssembledViewer::clickAt(int x, int y, int button)
{
    moveMouse(x, y);
    loopOnce();
    // GLFW's clock is moved one second on before each click.
    glfwSetTime(glfwGetTime() + 1.0);
    click(x, y, button);
    loopOnce();
}

bool AssembledViewer::pickAt(int x, int y)
{
    moveMouse(x, y);
    SelectionManager& selection = *globe().map->selectionManager;
    // The click is made only once the selection manager is idle and has something under the
    // pointer.
    if (!loopUntil([&] { return !selection.busy && selection.hovered; }))
        return false;
    clickAt(x, y);
    // Returns whether the contextual menu opened within the limit; a further turn runs either way.
    const bool open = loopUntil([&] { return tree().contextualMenu.pane->visible(); });
    loopOnce();
    return open;
}

void AssembledViewer::clickOn(const nanogui::Widget& widget, int button)
{
    // A turn runs first, so the widget's position is current when its middle is taken.
    loopOnce();
    const nanogui::Vector2i at = middleOf(widget);
    clickAt(at.x(), at.y(), button);
}

void AssembledViewer::drawAPolygon(const std::vector<std::pair<int, int>>& corners)
{
    for (const auto& [x, y] : corners)
        clickAt(x, y, GLFW_MOUSE_BUTTON_MIDDLE);
    tapKey("Return", true);
    ASSERT_TRUE(loopUntil([&] { return tree().contextualMenu.pane->visible(); }));
    ASSERT_TRUE(tree().contextualMenu.polygonDialog->visible());
}

std::vector<std::string> AssembledViewer::alarming() const
{
    std::vector<std::string> lines;
    // Keeps warn, error and fatal lines, formatted as "[source] message".
    for (const auto& line : log.lines())
        if (line.level == "warn" || line.level == "error" || line.level == "fatal")
            lines.push_back("[" + line.source + "] " + line.message);
    return lines;
}

NanoguiRenderingWidget* AssembledViewer::rowOf(const VariableId& variable)
{
    auto found = engine().renderingControl.widgets().find(variable);
    // nullptr when the variable has no row or its row is not a NanoguiRenderingWidget.
    return found == engine().renderingControl.widgets().end()
               ? nullptr
               : dynamic_cast<NanoguiRenderingWidget*>(found->second);
}

int brightPixels(const UITestSupport::FramePixels& frame, const nanogui::Widget& widget)
{
    const nanogui::Vector2i at = widget.absolutePosition();
    int count = 0;
    for (int y = at.y(); y < at.y() + widget.height(); ++y)
        for (int x = at.x(); x < at.x() + widget.width(); ++x)
            count += frame.at(x, y)[0] + frame.at(x, y)[1] + frame.at(x, y)[2] > 500 ? 1 : 0;
    return count;
}

} // namespace AppTests

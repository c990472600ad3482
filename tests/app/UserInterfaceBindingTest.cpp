#include "SampleComponent.h"
#include "UIFixture.h"

#include "GLFixture.h"

#include "app/UserInterfaceAssembly.h"
#include "data/RenderingCfg.h"
#include "engine/ColormapManager.h"
#include "globe/DataSet.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/SelectionManager.h"
#include "runtime/State.h"
#include "runtime/StateSQLite.h"
#include "support/FlatField.h"
#include "support/TempDir.h"
#include "ui/IBlueprint.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiUI.h"

#include <nanogui/button.h>
#include <nanogui/theme.h>
#include <nanogui/window.h>

#include <memory>
#include <string>
#include <vector>

using UITestSupport::kHeight;
using UITestSupport::kWidth;
using UITestSupport::RGBA;
using Vorlanex::RenderableId;

namespace {

Vorlanex::RenderingCfg green(const RenderableId& id)
{
    Vorlanex::RenderingCfg cfg;
    cfg.id = id;
    cfg.rendered = true;
    cfg.opacity = 1.f;
    cfg.zIndex = 1.f;
    cfg.color = {0, 255, 0};
    cfg.renderMethod = Vorlanex::RenderRaster;
    return cfg;
}

// The program's window as main binds it: the globe drawn first and the user
// interface over it, the user interface first in the input chain.
class UserInterfaceBindingTest : public UITestSupport::UIWindowTest {
protected:
    void SetUp() override
    {
        UIWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        resources.shadersDir = GLTestSupport::shadersDir();
        resources.worldMapPath = std::string(VORLANEX_DEMO_WORKSPACE) + "/images/earth_lowres.png";
        globe = std::make_unique<MapRenderer>();
        ASSERT_TRUE(globe->initialize("OpenGL3", kWidth, kHeight, &colormaps, &resources, 1.f));
        globe->map->setPickingCallback(
            [this](const RenderableId& id, const bool& selected) { picks.emplace_back(id, selected); });
        globe->cameraChangedCallback = [this] { ++cameraChanges; };

        ui = std::make_unique<Vorlanex::NanoguiUI>();
        ASSERT_TRUE(ui->init(window, settings, &state));
        Vorlanex::fillWindowLists(window, *globe, ui->renderer);
        window.addEventHandler(&below);
    }

    // A nanogui window with a button over the top-left quarter of the raster.
    nanogui::Window* addPanel()
    {
        auto* panel = new nanogui::Window(&ui->renderer, "Panel");
        panel->setPosition({250, 150});
        panel->setFixedSize({130, 130});
        new nanogui::Button(panel, "Button");
        ui->renderer.performLayout();
        return panel;
    }

    // The globe alone, as the frame drew it before the user interface existed.
    UITestSupport::FramePixels globeAlone()
    {
        globe->render();
        UITestSupport::FramePixels pixels;
        pixels.width = kWidth;
        pixels.height = kHeight;
        pixels.rgba.resize(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
        return pixels;
    }

    // Moves the pointer there and lets the frames run until the globe has
    // resolved what lies under it.
    void hover(int x, int y)
    {
        moveMouse(x, y);
        ASSERT_TRUE(frameUntil([this] { return !globe->map->selectionManager->busy; }));
    }

    RendererResources resources;
    Vorlanex::ColormapManager colormaps;
    Vorlanex::State state;
    std::unique_ptr<MapRenderer> globe;
    std::unique_ptr<Vorlanex::NanoguiUI> ui;
    std::vector<std::pair<RenderableId, bool>> picks;
    int cameraChanges = 0;
    const RenderableId granule{true, 7, 1, 7, 42, 0};
};

TEST_F(UserInterfaceBindingTest, GlobePixelsStayTheSameWhereNoWidgetIs)
{
    globe->map->addDataSet(Vorlanex::TestSupport::flatField(granule), green(granule));
    UITestSupport::FramePixels before = globeAlone();
    nanogui::Window* panel = addPanel();

    // Several frames: the user interface's GL state must not leak into the
    // globe's next frame either.
    UITestSupport::FramePixels after;
    for (int i = 0; i < 3; ++i)
        after = capture();

    // nanogui shades a window's surroundings: keep clear of its shadow.
    const int margin = 2 * ui->renderer.theme()->mWindowDropShadowSize;
    nanogui::Vector2i from = panel->position() - nanogui::Vector2i(margin, margin);
    nanogui::Vector2i to = panel->position() + panel->size() + nanogui::Vector2i(margin, margin);
    int differentUnder = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool underPanel = x >= from.x() && x < to.x() && y >= from.y() && y < to.y();
            if (underPanel) {
                differentUnder += before.at(x, y) != after.at(x, y);
                continue;
            }
            ASSERT_EQ(before.at(x, y), after.at(x, y)) << "at " << x << ", " << y;
        }
    }
    EXPECT_GT(differentUnder, 130 * 130 / 2) << "the panel was not drawn over the globe";
    // The raster under the panel's right edge still shows beside it.
    EXPECT_EQ(after.at(400 + 20, 300), (RGBA{0, 255, 0, 255}));
}

TEST_F(UserInterfaceBindingTest, ClicksReachTheGlobeOnlyWhereNoWidgetIs)
{
    globe->map->addDataSet(Vorlanex::TestSupport::flatField(granule), green(granule));
    addPanel();
    frame();

    // On the panel, over the raster: the panel takes it.
    hover(360, 270);
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_TRUE(picks.empty());

    // Beside the panel, over the raster: the globe selects it.
    hover(430, 330);
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].first, granule);
    EXPECT_TRUE(picks[0].second);
    EXPECT_TRUE(below.seen.empty()) << "the globe takes what reaches it: " << below.seen.front();
}

TEST_F(UserInterfaceBindingTest, WheelAndResizeReachTheGlobeWhereNoWidgetTakesThem)
{
    addPanel();
    frame();
    moveMouse(300, 200);
    cameraChanges = 0; // the globe's first look at its scale
    scroll(true);
    EXPECT_EQ(cameraChanges, 0) << "the panel takes the wheel over it";
    moveMouse(600, 300);
    scroll(true);
    EXPECT_EQ(cameraChanges, 1);

    glfwSetWindowSize(handle(), 640, 480);
    ASSERT_TRUE(frameUntil([this] { return globe->viewportWidth() == 640; }));
    EXPECT_EQ(globe->viewportHeight(), 480);
    EXPECT_EQ(ui->renderer.size(), nanogui::Vector2i(640, 480));
}

TEST_F(UserInterfaceBindingTest, DefaultComponentsTakeTheSavedLayout)
{
    Vorlanex::NanoguiBlueprintFactory factory(&ui->renderer);
    state.factory = &factory;
    Vorlanex::TestSupport::TempDir dir;
    Vorlanex::StateSQLite store;
    ASSERT_TRUE(store.setPath(dir.file("state.sqlite")));

    // Nothing saved yet: the defaults.
    auto* camera = new UITestSupport::SampleComponent(&ui->renderer);
    auto* timeline = new UITestSupport::SampleComponent(&ui->renderer);
    Vorlanex::addDefaultComponents(*ui, {nullptr, timeline, camera});
    ASSERT_TRUE(store.load(state));
    EXPECT_EQ(camera->position(), nanogui::Vector2i(240, 10));
    EXPECT_EQ(timeline->position(), nanogui::Vector2i(0, kHeight - 136));
    EXPECT_EQ(timeline->fixedSize(), nanogui::Vector2i(kWidth, 136));
    EXPECT_EQ(state.blueprints.size(), 2u) << "no palette yet, no blueprint for it";

    // A saved layout wins over the defaults registered before it was read.
    state.blueprints["Camera"]->setGeometry("-0px", "-0%", "500px", "30px");
    ASSERT_TRUE(Vorlanex::saveLayout(store, state));
    state.blueprints["Camera"]->setGeometry("30%", "10px", "406px", "24px");
    ASSERT_TRUE(store.load(state));
    EXPECT_EQ(camera->position(), nanogui::Vector2i(kWidth - 500, kHeight - 30));
    EXPECT_EQ(camera->fixedSize(), nanogui::Vector2i(500, 30));

    // A store that cannot write says so.
    Vorlanex::StateSQLite unwritable;
    EXPECT_FALSE(Vorlanex::saveLayout(unwritable, state));
    EXPECT_TRUE(log.contains("Could not save layout", "error"));
}

} // namespace

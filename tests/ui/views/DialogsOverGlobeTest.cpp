/*
 * Draws the granule, extraction and help dialogs over a real OpenGL globe showing the demo data,
 * and saves each frame as a PNG. SetUp builds the globe renderer from the demo workspace's shaders
 * and images, starts the demo engine on it with loading on, then creates the nanogui screen and
 * hooks both into the window. Each test first waits in showOnGlobe until the picked granule is in
 * the scene's pickable index, then builds and fills its panels, saves the frame and checks it.
 * TearDown stops the application before the window goes.
 */
#include "DemoEngine.h"
#include "FramePng.h"
#include "UIFixture.h"

#include "GLFixture.h"

#include "app/UserInterfaceAssembly.h"
#include "globe/IScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "ui/views/NanoguiCameraControl.h"
#include "ui/views/NanoguiContextualMenu.h"
#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiGranuleShowcase.h"
#include "ui/views/NanoguiHelpMenu.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiPolylineDialog.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiScale.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <thread>

namespace ViewTests {
namespace {

using UITestSupport::kHeight;
using UITestSupport::kWidth;
using Vorlanex::GranuleInfo;
using Vorlanex::RenderableId;

// The dialogs drawn over the real globe with the demo data shown, as the
// user sees them: the frames are saved under the build directory to be
// looked at.
class DialogsOverGlobeTest : public UITestSupport::UIWindowTest {
protected:
    void SetUp() override
    {
        UIWindowTest::SetUp();
        // A fatal failure in the base setup leaves no usable window for the steps below.
        if (HasFatalFailure())
            return;
        const std::string workspace = VORLANEX_DEMO_WORKSPACE;
        resources.shadersDir = GLTestSupport::shadersDir();
        resources.worldMapPath = workspace + "/images/earth_lowres.png";
        resources.arrowsDir = workspace + "/images/arrows/pgm/";
        resources.windBarbsDir = workspace + "/images/windBarbs/pgm/";
        globe = std::make_unique<MapRenderer>();
        // The globe is initialized with the engine's colormap manager before demo.start receives
        // it as the view, so it draws with the engine's colormaps.
        ASSERT_TRUE(globe->initialize("OpenGL3", kWidth, kHeight, &demo.application.engine.colormapManager,
                                      &resources, 1.f));
        ASSERT_TRUE(demo.start(globe.get(), workspace + "/colormaps"));
        // Without the data worker nothing is loaded, and showOnGlobe would run until its deadline.
        ASSERT_TRUE(demo.startLoading());
        screen = std::make_unique<Vorlanex::NanoguiRenderer>();
        ASSERT_TRUE(screen->init(window));
        Vorlanex::fillWindowLists(window, *globe, *screen);
        window.addEventHandler(&below);
    }

    void TearDown() override
    {
        // The engine's workers stop while the globe and screen still exist; those members are
        // destroyed before demo, being declared after it.
        demo.application.stop();
        UIWindowTest::TearDown();
    }

    // Ticks the demo variable and runs the frame loop's display step until
    // the globe shows it.
    RenderableId showOnGlobe(const Vorlanex::VariableId& variable, uint64_t t)
    {
        RenderableId id;
        // EXPECT rather than ASSERT because the helper returns a value; after a failed pick the
        // loop still runs until the deadline.
        EXPECT_TRUE(demo.pick(variable, t, id));
        bool shown = false;
        // The wait is capped at 30 seconds so a load that never finishes fails the test instead of
        // hanging it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            // Hands finished loads to the globe as the frame loop's display step does.
            demo.application.dispatchDisplayJobs(globe.get());
            // The whole index is walked each round; shown is OR-ed, so one matching entity is
            // enough.
            globe->map->sceneContext->index.forEach([&](Pickable* const& entity) {
                shown |= entity->id == id;
            });
            // Sleeping 5 ms between rounds leaves the worker time to finish the load.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(shown) << "the demo data never reached the globe";
        return id;
    }

    // The camera panel's texts as main's camera callbacks write them.
    void writeCamera(Vorlanex::NanoguiCameraControl& camera)
    {
        const float r = globe->map->scene->metersPerPixel(globe->map->viewport);
        // For example r = 20 m and a 100-pixel scale give 2000, shown as "2000m"; r = 100 m gives
        // 10000, shown as "10.0km".
        const float s = r * static_cast<float>(camera.scale->width());
        camera.scale->setTooltip(fmt::format("1 pixel represents {:.0f}m \n(at the center of the screen)", r));
        camera.scale->setCaption(s < 5000.f ? fmt::format("{:.0f}m", s) : fmt::format("{:.1f}km", s * 0.001f));
        // The scene distance less one is scaled by the constant; results below 10000 are shown in
        // metres, others in kilometres with one decimal.
        const float a = (globe->map->scene->getDistance() - 1.f) * 6371009.f;
        camera.altitudeLabel->setCaption(a < 10000.f ? fmt::format("{:.0f}m", a) : fmt::format("{:.1f}km", a * 0.001f));
        camera.locationLabel->setCaption("-12.35°, 48.85°");
    }

    // Draws the frame, saves it and returns it.
    UITestSupport::FramePixels save(const std::string& name)
    {
        // Layout comes first so the captions and positions just set are drawn in this frame.
        screen->performLayout();
        frame();
        UITestSupport::FramePixels pixels = capture();
        EXPECT_TRUE(saveFramePng(pixels, name)) << name;
        return pixels;
    }

    RendererResources resources;
    DemoEngine demo;
    std::unique_ptr<MapRenderer> globe;
    std::unique_ptr<Vorlanex::NanoguiRenderer> screen;
};

TEST_F(DialogsOverGlobeTest, PickedGranuleAndShowcase)
{
    const RenderableId sst = showOnGlobe(kSst, kMarch7Noon);
    GranuleInfo info;
    ASSERT_TRUE(demo.info(sst, info));

    auto* camera = new Vorlanex::NanoguiCameraControl(screen.get());
    camera->setPosition(240, 10);
    camera->setFixedSize(406, 24);
    auto* menu = new Vorlanex::NanoguiMainMenu(screen.get());
    menu->setPosition({0, 40});
    menu->setFixedSize({320, kHeight - 40});
    // Both the fixed size and the current size are set, so the menu has its height before any
    // layout runs.
    menu->setSize({320, kHeight - 40});
    auto* showcase = new Vorlanex::NanoguiGranuleShowcase(menu);
    showcase->titleLabel()->setCaption("Granule info");
    Vorlanex::NanoguiContextualMenu contextual;
    contextual.init(screen.get());
    contextual.polygonDialog = new Vorlanex::NanoguiPolygonDialog(contextual.pane);
    contextual.polylineDialog = new Vorlanex::NanoguiPolylineDialog(contextual.pane);
    contextual.granuleDialog = new Vorlanex::NanoguiGranuleDialog(contextual.pane);
    // This first layout and frame give the widgets their sizes, which writeCamera reads through
    // the scale's width.
    screen->performLayout();
    frame();

    writeCamera(*camera);
    contextual.showSelection(sst, Vorlanex::NanoguiContextualMenu::Granule, info);
    // The pane is moved after showSelection, to 20 pixels right of and below the window centre.
    contextual.pane->setPosition({kWidth / 2 + 20, kHeight / 2 + 20});
    showcase->displayInfo(info);
    menu->reflow();
    UITestSupport::FramePixels shot = save("views-granule-over-globe.png");

    // The globe shows between the panels, the panels over it.
    EXPECT_NE(shot.at(kWidth / 2, kHeight / 2), (UITestSupport::RGBA{0, 0, 0, 255}));
    EXPECT_TRUE(contextual.granuleDialog->visible());
    EXPECT_EQ(showcase->collectionLabel->caption(), "Sea surface temperature");
    // The contextual pane's right edge must stay inside the window.
    EXPECT_LE(contextual.pane->position().x() + contextual.pane->width(), kWidth);
}

TEST_F(DialogsOverGlobeTest, PolygonExtractionAndHelp)
{
    showOnGlobe(kSst, kMarch7Noon);
    auto* menu = new Vorlanex::NanoguiMainMenu(screen.get());
    menu->setPosition({0, 40});
    menu->setFixedSize({320, kHeight - 40});
    menu->setSize({320, kHeight - 40});
    auto* extraction = new Vorlanex::NanoguiExtractionDialog(menu);
    extraction->titleLabel()->setCaption("Extracted data");
    Vorlanex::NanoguiContextualMenu contextual;
    contextual.init(screen.get());
    contextual.polygonDialog = new Vorlanex::NanoguiPolygonDialog(contextual.pane);
    contextual.polylineDialog = new Vorlanex::NanoguiPolylineDialog(contextual.pane);
    contextual.granuleDialog = new Vorlanex::NanoguiGranuleDialog(contextual.pane);
    Vorlanex::NanoguiHelpMenu help;
    help.init(screen.get());
    screen->performLayout();
    frame();

    // A hand-built id with an empty GranuleInfo opens the polygon dialog without a real selection.
    contextual.showSelection({false, 1, 1, 1, 1, 0}, Vorlanex::NanoguiContextualMenu::Polygon, GranuleInfo());
    contextual.pane->setPosition({360, 60});
    std::map<RenderableId, Vorlanex::ExtractionBucket> extractions;
    // Each URI the engine requested becomes a bucket keyed by its renderable id.
    for (const auto& [id, uri] : demo.application.engine.requestedUris)
        extractions[id].uri = uri;
    // Two hand-made ids join the engine's entries, one of them with a long path-like URI.
    extractions[RenderableId(true, 1, 1, 1, 1, 0)].uri = "mask";
    extractions[RenderableId(true, 2, 4, 2, 9, 1)].uri =
        "s3://archive/swaths/2025/03/07/DemoSat-1_DemoRad_brightness_temperature_L2_20250307T013000_v2.nc";
    extraction->displayExtraction(extractions);
    menu->reflow();
    // A 360-pixel-wide pane at this x is centred, 200 pixels above the bottom edge.
    help.pane->setPosition({(kWidth - 360) / 2, kHeight - 200});
    UITestSupport::FramePixels shot = save("views-extraction-over-globe.png");
    EXPECT_TRUE(contextual.polygonDialog->visible());
    // The pixel near the right edge at mid height must not be pure black: the globe or a panel is
    // drawn there.
    EXPECT_NE(shot.at(kWidth - 20, kHeight / 2), (UITestSupport::RGBA{0, 0, 0, 255}));
}

} // namespace
} // namespace ViewTests

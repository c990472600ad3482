// The data panels drawn over the real globe with the demo data, saved as
// PNG screenshots in the test's working directory (the build's tests folder)
// for a person to look at.
#include "UIFixture.h"

#include "GLFixture.h"

#include "app/Application.h"
#include "app/EngineCallbacks.h"
#include "app/UserInterfaceAssembly.h"
#include "engine/DummyMetadataStore.h"
#include "engine/FakeTimelineView.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "runtime/State.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiUI.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingMenu.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/widgets/NanoguiAnchored.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiSideMenu.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/button.h>
#include <png.h>

#include <chrono>
#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace Vorlanex;

constexpr uint64_t kMarch7Afternoon = 1741348800 + 3 * 3600; // between two winds
constexpr int kShotWidth = 1280;
constexpr int kShotHeight = 800;
const VariableId kSst{2, 1, 1};
const VariableId kWindArrows{2, 2, 1};
const VariableId kDrifters{2, 3, 1};

bool savePng(const UITestSupport::FramePixels& pixels, const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_RGBA;
    // GL's rows run bottom up: a negative stride writes them top down.
    const auto stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.rgba.data(), stride, nullptr) != 0;
}

// The program's window as the application assembles it: the globe, then the
// user interface with the rendering menu, the palette panel and the side
// menu holding the sources and catalogue panels, on the demo source.
class DataPanelsScreenshotTest : public UITestSupport::UIWindowTest {
protected:
    void SetUp() override
    {
        UIWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string workspace = VORLANEX_DEMO_WORKSPACE;
        resources.shadersDir = GLTestSupport::shadersDir();
        resources.worldMapPath = workspace + "/images/earth_lowres.png";
        resources.arrowsDir = workspace + "/images/arrows/pgm/";
        resources.windBarbsDir = workspace + "/images/windBarbs/pgm/";
        Engine& engine = application.engine;
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        engine.settings.colormaps = workspace + "/colormaps";
        engine.settings.minGranuleScreenEstate = 0.05f;
        globe = std::make_unique<MapRenderer>();
        ASSERT_TRUE(globe->initialize("OpenGL3", UITestSupport::kWidth, UITestSupport::kHeight,
                                      &engine.colormapManager, &resources, 1.f));
        ASSERT_TRUE(ui.init(window, settings, &state));
        factory.parent = &ui.renderer;
        state.factory = &factory;
        engine.init(globe.get(), &metadata, &store, &loader, nullptr);
        callbacks.install(engine);

        menu.init(&ui.renderer);
        palette = new NanoguiAdvancedRenderingControl(&ui.renderer);
        buildSideMenu();

        ASSERT_TRUE(engine.collectionsControl.init(&engine.metadataMediator, catalogue));
        engine.renderingControl.init(menu.control(), &engine.colormapManager);
        palette->init(&engine.colormapManager);
        engine.renderingControl.advanced.init(palette);
        TimelineCfg timeline;
        timeline.minYear = 2000;
        timeline.maxYear = 2100;
        engine.timeline.init(&timelineView, timeline);
        ASSERT_TRUE(engine.sourcesControl.init(sources));
        ui.addComponent(palette, "Advanced rendering", "120px", "318px", "0%", "50%");
        ASSERT_TRUE(application.dataWorkers.init(1, &application.dataScheduler));
        engine.dataPool = &application.dataWorkers;

        fillWindowLists(window, *globe, ui.renderer);
        window.addEventHandler(&below);
        glfwSetWindowSize(handle(), kShotWidth, kShotHeight);
        ASSERT_TRUE(frameUntil([this] { return globe->viewportWidth() == kShotWidth; }));
        // As the application's window-resize handler does.
        sideMenu->cornerAnchor()->updatePosition();
        ui.renderer.performLayout();
    }

    void TearDown() override { application.stop(); }

    // The side menu at the top-right corner, its main menu holding the
    // sources panel and the catalogue, both shown.
    void buildSideMenu()
    {
        sideMenu = new NanoguiSideMenu(&ui.renderer);
        const int height = kShotHeight - 136;
        sideMenu->setFixedSize({320, height});
        sideMenu->cornerAnchor()->setCorners({0, 1});
        sideMenu->cornerAnchor()->setCorner(1);
        auto* mainMenu = new NanoguiMainMenu(sideMenu);
        sideMenu->setMainMenu(mainMenu);
        sideMenu->setSize({320, height});
        mainMenu->setFixedWidth(320);
        sources = new NanoguiSourcesControl(mainMenu);
        catalogue = new NanoguiCollectionsControl(mainMenu);
        mainMenu->sourcesPanel = sources;
        mainMenu->cataloguePanel = catalogue;
        sources->setSize(320, 110);
        catalogue->variablesAddedCallback = [this] { sideMenu->setRelayout(true); };
    }

    // Hands the display jobs to the globe, a frame each time, until every
    // collection shows.
    bool waitForData(const std::set<CollectionId>& collections)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            application.dispatchDisplayJobs(globe.get());
            std::set<CollectionId> shown;
            globe->map->sceneContext->index.forEach(
                [&](Pickable* const& entity) { shown.insert(entity->id.collection()); });
            // The frame lays the panels out with what the jobs brought, so
            // that their widgets stand where they are drawn once it returns.
            frame();
            if (std::includes(shown.begin(), shown.end(), collections.begin(), collections.end()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void save(const std::string& name)
    {
        const std::string path = (std::filesystem::current_path() / name).string();
        UITestSupport::FramePixels pixels = capture();
        ASSERT_TRUE(savePng(pixels, path)) << path;
        std::cout << "Screenshot: " << path << std::endl;
    }

    RendererResources resources;
    State state;
    NanoguiBlueprintFactory factory{nullptr};
    NanoguiUI ui;
    NanoguiRenderingMenu menu;
    std::unique_ptr<MapRenderer> globe;
    DummyMetadataStore metadata;
    InMemoryDataStore store;
    PluginsLoaderImpl loader;
    TestSupport::FakeTimelineView timelineView;
    EngineCallbacks callbacks;
    Application application; // its data worker stops before the globe goes
    NanoguiAdvancedRenderingControl* palette = nullptr;
    NanoguiSideMenu* sideMenu = nullptr;
    NanoguiSourcesControl* sources = nullptr;
    NanoguiCollectionsControl* catalogue = nullptr;
};

TEST_F(DataPanelsScreenshotTest, ThePanelsOverTheGlobeWithTheDemoData)
{
    Engine& engine = application.engine;
    engine.sourcesControl.addSource("embedded");
    sideMenu->setVisible(true);
    sideMenu->mainMenu()->reflow();
    engine.timeline.model.setDatetime(kMarch7Afternoon, false);
    for (const VariableId& id : {kSst, kWindArrows, kDrifters})
        ASSERT_TRUE(engine.collectionsControl.model.setSelected(id, true, false));
    ASSERT_TRUE(waitForData({kSst.collection, kWindArrows.collection}));
    ASSERT_EQ(menu.control()->rows()->childCount(), 3);

    // The palette on the sea surface temperature, the pointer over its bar.
    auto* sst = dynamic_cast<NanoguiRenderingWidget*>(engine.renderingControl.widgets().at(kSst));
    const nanogui::Vector2i toggle = sst->settingsButton()->absolutePosition() + sst->settingsButton()->size() / 2;
    click(toggle.x(), toggle.y());
    ASSERT_TRUE(palette->visible());
    frame();
    const nanogui::Vector2i bar = palette->colorbar()->absolutePosition() + nanogui::Vector2i(10, 90);
    moveMouse(bar.x(), bar.y());
    frame();
    save("data-panels.png");

    // The colormaps' chooser beside the palette.
    glfwSetTime(glfwGetTime() + 1.0);
    click(bar.x() + 1, bar.y() + 2, GLFW_MOUSE_BUTTON_RIGHT);
    ASSERT_TRUE(palette->chooserPopup()->visible());
    frame();
    moveMouse(10, 10);
    save("data-panels-chooser.png");

    // Nothing overlaps but the palette's default place, 50 % down an 800-pixel
    // window, on the menu's last 2 pixels.
    auto box = [](const nanogui::Widget* widget) {
        const nanogui::Vector2i at = widget->absolutePosition();
        return std::array<int, 4>{at.x(), at.y(), at.x() + widget->width(), at.y() + widget->height()};
    };
    auto apart = [](const std::array<int, 4>& a, const std::array<int, 4>& b) {
        return a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1];
    };
    const std::array<int, 4> parts[] = {box(menu.pane()), box(palette), box(palette->chooserPopup()), box(sideMenu)};
    for (size_t i = 0; i < std::size(parts); ++i)
        for (size_t j = i + 1; j < std::size(parts); ++j)
            EXPECT_TRUE(apart(parts[i], parts[j]) || (i == 0 && j == 1)) << i << " overlaps " << j;
    EXPECT_EQ(parts[0][3] - parts[1][1], 2);
}

} // namespace

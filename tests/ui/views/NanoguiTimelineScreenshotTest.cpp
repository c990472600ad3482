/*
 * Builds the timeline as the application's main does, on a real window over a real globe that
 * loads the demo plug-ins through one data worker. The test grows the window to 1280x800, ticks
 * two demo variables and sets a datetime. It then runs frames, handing display jobs to the globe,
 * until both collections have entities on it. Next it captures the frame, writes it to a PNG in
 * the working directory and checks the colour of every 2025 month cell. Last, it folds the
 * timeline and checks that the bottom edge holds across a later window resize.
 */
#include "TimelineFixture.h"
#include "UIFixture.h"

#include "GLFixture.h"

#include "app/Application.h"
#include "app/EngineCallbacks.h"
#include "app/TickingCatalogue.h"
#include "app/UserInterfaceAssembly.h"
#include "engine/DummyMetadataStore.h"
#include "engine/FakeRenderingViews.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiUI.h"
#include "ui/views/NanoguiCalendar.h"
#include "ui/views/NanoguiCalendarsTimeline.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/button.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace ViewTests {
namespace {

using namespace Vorlanex;

// Window size for the screenshot; the fixture's window starts at UITestSupport's own size and is
// resized to this.
constexpr int kShotWidth = 1280;
constexpr int kShotHeight = 800;
constexpr uint64_t kApril10Noon = 1744286400; // 2025-04-10 12:00:00 UTC, data in both
const VariableId kSst{2, 1, 1};
const VariableId kWind{2, 2, 1};

// Returns false when the file cannot be opened or when fclose reports an error. Rows are written
// as 8-bit RGBA, 4 bytes per pixel.
bool writePng(const std::string& path, const UITestSupport::FramePixels& pixels)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = pixels.height - 1; y >= 0; --y) // GL's rows come bottom first
        png_write_row(png, pixels.rgba.data() + static_cast<size_t>(y) * pixels.width * 4);
    png_write_end(png, nullptr);
    // Frees the write and info structures before the FILE is closed, which stays the caller's step
    // here.
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// The timeline as main builds it, over the real globe: the user interface's
// root on the window, the timeline placed by its default blueprint, the
// engine on the demo plug-ins with a data worker, and the frame loop's
// hand-over of display jobs to the globe.
class NanoguiTimelineScreenshotTest : public UITestSupport::UIWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture makes the window; a fatal failure there leaves nothing to build on.
        UIWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        Engine& engine = application.engine;
        ui = std::make_unique<NanoguiUI>();
        // The blueprint factory gets the UI's renderer as its parent before the engine receives
        // the factory in init.
        factory.parent = &ui->renderer;
        ASSERT_TRUE(ui->init(window, settings, &engine.state));
        // Records each component resize as "name WxH", for example "Timeline 1280x50", which the
        // fold check compares word for word.
        ui->componentResizedCallback = [this](const std::string& name, int width, int height) {
            resized.push_back(name + " " + std::to_string(width) + "x" + std::to_string(height));
        };

        const std::string workspace = VORLANEX_DEMO_WORKSPACE;
        resources.shadersDir = GLTestSupport::shadersDir();
        resources.worldMapPath = workspace + "/images/earth_lowres.png";
        resources.arrowsDir = workspace + "/images/arrows/pgm/";
        resources.windBarbsDir = workspace + "/images/windBarbs/pgm/";
        globe = std::make_unique<MapRenderer>();
        // The globe starts at the fixture window's size; resizeTo later brings both to the
        // screenshot size.
        ASSERT_TRUE(globe->initialize("OpenGL3", UITestSupport::kWidth, UITestSupport::kHeight,
                                      &engine.colormapManager, &resources, 1.f));

        // The plugins setting takes the directory that holds the demo plug-in, not the plug-in's
        // own path.
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        engine.settings.colormaps = workspace + "/colormaps";
        engine.settings.minGranuleScreenEstate = 0.05f;
        // engine.init needs the globe, stores and factory already built, which is why they come
        // first.
        engine.init(globe.get(), &metadata, &store, &loader, &factory);
        callbacks.install(engine);
        ASSERT_TRUE(engine.collectionsControl.init(&engine.metadataMediator, &catalogue));
        engine.renderingControl.init(&list, &engine.colormapManager);
        // The timeline's parent is the UI's renderer, so nanogui owns it; the fixture keeps only a
        // raw pointer.
        timeline = new NanoguiTimeline(&ui->renderer);
        engine.timeline.init(timeline, demoTimelineCfg());
        // With these blueprint strings the test expects the timeline at x 0, full width and 136 px
        // high, with its top at the window height minus 136.
        ui->addComponent(timeline, "Timeline", "100%", "136px", "0%", "-0%");
        fillWindowLists(window, *globe, ui->renderer);
        // Events that get past the UI land in this handler, standing for whatever lies below it.
        window.addEventHandler(&below);
        ASSERT_TRUE(application.dataWorkers.init(1, &application.dataScheduler));
        // The engine is given the pool only after the single worker has started on the
        // application's scheduler.
        engine.dataPool = &application.dataWorkers;
        engine.sourcesControl.addSource("embedded");
    }

    void TearDown() override
    {
        // Stopping the application first ends its data worker before the base fixture tears down
        // the window.
        application.stop();
        UIWindowTest::TearDown();
    }

    // Whether the globe shows an entity of each collection.
    bool shows(const std::set<CollectionId>& collections)
    {
        // Collects the (source, collection) pair of every entity in the globe's scene index; an
        // empty request set yields true.
        std::set<CollectionId> shown;
        globe->map->sceneContext->index.forEach([&](Pickable* const& entity) {
            shown.insert({entity->id.collectionSourceId, entity->id.collectionId});
        });
        for (const auto& collection : collections)
            if (shown.count(collection) == 0)
                return false;
        return true;
    }

    // The globe takes the resize event: wait for the screen's new size.
    bool resizeTo(int width, int height)
    {
        glfwSetWindowSize(handle(), width, height);
        // Runs frames until nanogui's screen reports the new size, since the resize reaches it
        // through the event loop.
        return frameUntil([&] { return ui->renderer.size() == nanogui::Vector2i(width, height); });
    }

    // A real click where nanogui sees the middle of the widget.
    void clickOn(const nanogui::Widget* widget)
    {
        // Absolute position plus half the size: a 40x20 button at (100, 50) is clicked at (120,
        // 60).
        const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
        moveMouse(centre.x(), centre.y());
        glfwSetTime(glfwGetTime() + 1.0); // never a double click
        press(GLFW_MOUSE_BUTTON_LEFT);
        release(GLFW_MOUSE_BUTTON_LEFT);
    }

    RendererResources resources;
    DummyMetadataStore metadata;
    InMemoryDataStore store;
    PluginsLoaderImpl loader;
    NanoguiBlueprintFactory factory;
    TestSupport::TickingCatalogue catalogue;
    TestSupport::FakeListView list;
    EngineCallbacks callbacks;
    std::unique_ptr<MapRenderer> globe;
    std::unique_ptr<NanoguiUI> ui;
    Application application; // its data worker stops first
    NanoguiTimeline* timeline = nullptr;
    std::vector<std::string> resized;
};

TEST_F(NanoguiTimelineScreenshotTest, TimelineOverTheGlobeWithTheDemoData)
{
    // At 1280x800 the timeline's top lands at 800 - 136 = 664.
    ASSERT_TRUE(resizeTo(kShotWidth, kShotHeight));
    EXPECT_EQ(timeline->position(), nanogui::Vector2i(0, kShotHeight - 136));
    EXPECT_EQ(timeline->size(), nanogui::Vector2i(kShotWidth, 136));

    catalogue.click(kSst, true, false);
    catalogue.click(kWind, true, false);
    application.engine.timeline.model.setDatetime(kApril10Noon, false);
    // Each frame hands the finished display jobs to the globe and stops once both collections
    // appear; otherwise it sleeps 5 ms to let the worker load.
    ASSERT_TRUE(frameUntil([&] {
        application.dispatchDisplayJobs(globe.get());
        if (shows({kSst.collection, kWind.collection}))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the data worker's turn
        return false;
    })) << "the demo fields were not loaded";

    moveMouse(kShotWidth / 2, 100); // no tooltip on the band
    UITestSupport::FramePixels pixels;
    for (int i = 0; i < 3; ++i)
        pixels = capture();
    const std::string path = std::filesystem::absolute("timeline-over-globe.png").string();
    ASSERT_TRUE(writePng(path, pixels)) << path;
    std::printf("Screenshot: %s\n", path.c_str());

    // Every month of 2025 holds both fields: dark green cells over the globe.
    const NanoguiCalendar* year2025 = nullptr;
    // Takes the visible calendar for 2025; hidden calendars outside the strip are skipped.
    for (const NanoguiCalendar* calendar : timeline->calendarsTimeline()->calendars())
        if (calendar->visible() && calendar->year() == 2025)
            year2025 = calendar;
    ASSERT_NE(year2025, nullptr);
    for (uint8_t m = 1; m <= 12; ++m) {
        // Samples 6 px right and 2 px down from each month button's top-left corner, so the pixel
        // falls inside the cell.
        const nanogui::Vector2i cell = year2025->monthButton(m)->absolutePosition() + nanogui::Vector2i(6, 2);
        // The exact RGBA expected where a month holds data for both ticked variables.
        EXPECT_EQ(pixels.at(cell.x(), cell.y()), (UITestSupport::RGBA{30, 150, 50, 255})) << int(m);
    }

    // Folded, the timeline keeps its bottom edge, and the user interface's
    // root hears of its new height.
    resized.clear();
    // Folding shrinks the height from 136 to 50, so the only resize reported is 1280x50.
    clickOn(timeline->calendarButton());
    EXPECT_EQ(resized, std::vector<std::string>{"Timeline 1280x50"});
    // The bottom edge stays put: 800 - 50 = 750.
    EXPECT_EQ(timeline->position().y(), kShotHeight - 50);
    // A new window size places it again, still folded.
    ASSERT_TRUE(resizeTo(kShotWidth, kShotHeight - 100));
    // After shrinking the window to 700, the folded timeline sits at 700 - 50 = 650 and keeps its
    // 50 px height.
    EXPECT_EQ(timeline->position().y(), kShotHeight - 100 - 50);
    EXPECT_EQ(timeline->fixedHeight(), 50);
}

} // namespace
} // namespace ViewTests

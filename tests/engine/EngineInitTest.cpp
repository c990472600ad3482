/*
 * Tests Engine::init, which takes a renderer plus the metadata store, data store and loader from
 * EngineServices, starts plug-ins from settings.plugins and loads colormaps from
 * settings.colormaps; it also tests Engine::shutdown. SetUp writes a one-table colormap directory
 * and gives the view a maximum texture size of 16384. TearDown resets the PluginsHarness managers
 * to null. Tests check what a null renderer, a missing plug-in directory or a missing colormap
 * directory leave wired, how the label and units providers answer, that registered rendering
 * configurations are forwarded, and that shutdown drains the display queue even on an engine that
 * was never initialised.
 */
#include "engine/Engine.h"

#include "PluginFixtures.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// An engine started as the application starts it, on the demo plug-ins and a
// colormap directory of one table unless a test changes them.
class EngineInitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        // The table has two rows, black and white, and is registered under the name gray.
        colormaps.write("gray.rgb", "0 0 0\n255 255 255\n");
        engine.settings.colormaps = colormaps.path();
        services.view.maxTexture = 16384;
    }
    void TearDown() override { PluginsHarness::setManagers(nullptr); }

    // The fifth argument to init is passed as null.
    void init(IMapView* renderer) { engine.init(renderer, &services.metadata, &services.store, &services.loader, nullptr); }

    LogCapture log;
    TempDir colormaps;
    EngineServices services;
    Engine engine;
};

} // namespace

TEST_F(EngineInitTest, WiresStartsPluginsAndLoadsColormaps)
{
    init(&services.view);
    EXPECT_EQ(engine.renderer, &services.view);
    EXPECT_EQ(engine.maxTextureSize, 16384u);
    EXPECT_EQ(engine.dataMediator.dataStore(), &services.store);
    // The data store and the GPU data builder draw from the same block pool.
    EXPECT_EQ(services.store.blocks(), engine.gpuDataBuilder.blocks()) << "one pool for the road's buffers";
    EXPECT_TRUE(log.contains("*** Init plugins for sources ***"));
    EXPECT_EQ(engine.sourcesControl.model.datastreams().size(), 1u);
    EXPECT_EQ(engine.colormapManager.colormaps().count("gray"), 1u);
    // The datastream connector's manager is the engine's own plugins manager.
    EXPECT_EQ(dynamic<IDatastreamServiceConnector>::manager, &engine.pluginsManager);
}

TEST_F(EngineInitTest, NullRendererWiresNothing)
{
    init(nullptr);
    EXPECT_TRUE(log.contains("Rendering is not possible with a null renderer.", "error"));
    // The refusal is logged by RenderingMediator, and nothing after it runs: no texture size, no
    // plug-ins, no label provider.
    EXPECT_EQ(log.lines().front().source, "RenderingMediator");
    EXPECT_EQ(engine.maxTextureSize, 0u);
    EXPECT_TRUE(engine.pluginsManager.registry().empty());
    EXPECT_FALSE(engine.renderingControl.labelProvider);
}

TEST_F(EngineInitTest, FailedPhasesStopStartUpButKeepTheCallbacks)
{
    engine.settings.plugins = colormaps.file("missing");
    init(&services.view);
    auto lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    // The last two lines report the missing directory, then the failed discovery. Colormaps are
    // never loaded, but callbacks wired earlier remain set.
    EXPECT_EQ(lines[lines.size() - 2].message, "Failed to find plugins in " + colormaps.file("missing"));
    EXPECT_EQ(lines.back().message, "Plugins discovery failed");
    EXPECT_TRUE(engine.colormapManager.colormaps().empty());
    EXPECT_TRUE(engine.renderingControl.labelProvider);
    EXPECT_TRUE(engine.metadataMediator.registrationCallback);
}

TEST_F(EngineInitTest, FailedColormapsLeaveNoPluginInstance)
{
    engine.settings.colormaps = colormaps.file("missing");
    init(&services.view);
    EXPECT_TRUE(log.contains("Colormaps initialization failed", "error"));
    // Colormaps fail before the plug-ins start, so no datastream exists.
    EXPECT_FALSE(log.contains("*** Init plugins for sources ***"));
    EXPECT_TRUE(engine.sourcesControl.model.datastreams().empty());
    EXPECT_TRUE(engine.renderingControl.configurationChangedCallback);
    EXPECT_TRUE(engine.renderingControl.unitsProvider);
}

TEST_F(EngineInitTest, LabelAndUnitsProviders)
{
    init(&services.view);
    CollectionCfg sea;
    sea.label = "Sea";
    sea.variables[0].label = "Temperature";
    sea.variables[0].units = "K";
    engine.metadataMediator.registerCollection({1, 10}, sea, {});

    std::string text;
    ASSERT_TRUE(engine.renderingControl.labelProvider({1, 10, 0}, text));
    // The label is the collection label and the variable label, joined by ": ".
    EXPECT_EQ(text, "Sea: Temperature");
    ASSERT_TRUE(engine.renderingControl.unitsProvider({1, 10, 0}, text));
    EXPECT_EQ(text, "K");
    EXPECT_TRUE(log.contains("getUnits for 1/10:0  => K"));

    log.clear();
    // Variable 3 is missing in a known collection, and collection 99 is missing entirely; each is
    // logged with its own error.
    EXPECT_FALSE(engine.renderingControl.labelProvider({1, 10, 3}, text));
    EXPECT_TRUE(log.contains("Could not retrieve variable cfg for 1/10:3", "error"));
    EXPECT_FALSE(engine.renderingControl.labelProvider({1, 99, 0}, text));
    EXPECT_TRUE(log.contains("Could not retrieve collection cfg for 1/99", "error"));

    log.clear();
    text.clear();
    EXPECT_FALSE(engine.renderingControl.unitsProvider({1, 10, 3}, text));
    auto lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].message, "Could not retrieve variable cfg for 1/10:3");
    EXPECT_EQ(lines[lines.size() - 2].source, "Engine");
    // Both the Engine error and a final summary line are logged.
    EXPECT_EQ(lines.back().message, "-------> get renderable units false ");
}

TEST_F(EngineInitTest, RegisteredConfigurationsGoToTheRenderingRegistry)
{
    init(&services.view);
    auto* cfg = new RenderingCfg();
    cfg->id = RenderableId(false, 1, 10, 0, 0, 2);
    engine.metadataMediator.registerCollection({1, 10}, CollectionCfg{}, {cfg});
    EXPECT_TRUE(log.contains("Variable configuration added: 1/10:2"));
    // The rendering model returns the same pointer that was registered.
    EXPECT_EQ(engine.renderingControl.model.collectionCfg({1, 10, 2}), cfg);
}

TEST_F(EngineInitTest, ShutdownReleasesEverythingAndDrainsTheQueue)
{
    init(&services.view);
    engine.sourcesControl.addSource("embedded");
    engine.displayQueue.addJob(DisplayJob{});
    engine.shutdown();
    EXPECT_TRUE(engine.displayQueue.empty());
    EXPECT_TRUE(engine.sourcesControl.model.datastreams().empty());
    for (const auto& [path, entry] : engine.pluginsManager.registry())
        EXPECT_FALSE(entry.loaded) << path;

    // An engine that was never initialised still drains its display queue on shutdown.
    Engine idle; // nothing loaded
    idle.displayQueue.addJob(DisplayJob{});
    idle.shutdown();
    EXPECT_TRUE(idle.displayQueue.empty());
}

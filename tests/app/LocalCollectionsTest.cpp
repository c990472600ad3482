/*
 * Checks that registerLocalCollections hands the view a rendering configuration for each
 * collection of source 1 that the metadata store accepts, read back from the engine's display
 * queue. The fixture points plugins and colormaps at an empty temporary directory, starts the
 * engine's services and drains the queue, so only the jobs the registration pushes are counted.
 */
#include "app/LocalCollections.h"

#include "engine/Engine.h"
#include "globe/MapMain.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

class LocalCollectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.settings.plugins = dir.path();
        engine.settings.colormaps = dir.path();
        services.init(engine);
        // Without this, jobs pushed while the services start would show up in configsSent.
        engine.displayQueue.drain();
    }

    // The ids of the configurations handed to the view.
    std::vector<RenderableId> configsSent()
    {
        std::vector<RenderableId> ids;
        DisplayJob job;
        // Pops every queued job and keeps the ids of SetConfig jobs in queue order; jobs of other
        // kinds are dropped.
        while (engine.displayQueue.tryPop(job))
            if (job.kind == DisplayJobKind::SetConfig)
                ids.push_back(job.cfg.id);
        return ids;
    }

    LogCapture log;
    TempDir dir;
    EngineServices services;
    Engine engine;
    MapMain map;
};

TEST_F(LocalCollectionsTest, BothShapeCollectionsReachTheView)
{
    registerLocalCollections(engine, map);

    std::vector<RenderableId> expected{RenderableId(false, 1, 1, 0, 0, 0), RenderableId(false, 1, 2, 0, 0, 0)};
    EXPECT_EQ(configsSent(), expected);
    const RenderingCfg* polygons = engine.renderingControl.model.collectionCfg({{1, 1}, 0});
    ASSERT_NE(polygons, nullptr);
    EXPECT_FLOAT_EQ(polygons->zIndex, 5.f);
}

// A collection already known to the store refuses the registration, which
// destroys its configuration: nothing may be sent from it.
TEST_F(LocalCollectionsTest, ARefusedRegistrationSendsNothingForIt)
{
    ASSERT_TRUE(services.metadata.addCollection({1, 1}, CollectionCfg{}, {}));

    registerLocalCollections(engine, map);

    std::vector<RenderableId> expected{RenderableId(false, 1, 2, 0, 0, 0)};
    EXPECT_EQ(configsSent(), expected);
}

} // namespace

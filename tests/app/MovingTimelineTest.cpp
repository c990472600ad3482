// The timeline moved on while loads are under way, on the assembled viewer
// driven with real input: the globe ends showing the time window the timeline
// shows, and an extraction asked in between takes what is consistently drawn.
#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Node.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "runtime/DataLoadingJob.h"
#include "ui/views/NanoguiTimeline.h"

#include <nanogui/button.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>

namespace AppTests {
namespace {

using namespace Vorlanex;

const VariableId kSwath{2, 4, 1}; // the demo satellite swath's brightness temperature
constexpr uint64_t kMarch12Noon = kMarch7Noon + 5 * 86400;

class MovingTimelineTest : public AssembledViewer {
protected:
    void TearDown() override
    {
        releaseWorker(); // a failed assertion must not leave the worker waiting
        AssembledViewer::TearDown();
    }

    // Keeps the data worker busy until releaseWorker, so that the loads asked
    // meanwhile wait in its queue.
    void holdWorker()
    {
        DataLoadingJob busy("loadData", [wait = _release.get_future().share()](const std::string&) { wait.wait(); });
        std::string id;
        ASSERT_TRUE(application.dataWorkers.addJob(busy, id));
    }
    void releaseWorker()
    {
        if (!_released.exchange(true))
            _release.set_value();
    }

    // Lets the worker run what it holds, then the frame loop take every
    // display job it pushed.
    void settle()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        DataLoadingJob last("loadData", [done](const std::string&) { *done = true; });
        std::string id;
        ASSERT_TRUE(application.dataWorkers.addJob(last, id));
        releaseWorker();
        ASSERT_TRUE(loopUntil([&] { return *done && engine().displayQueue.empty(); }));
        loopOnce();
    }

    bool inTimeWindow(const RenderableId& id)
    {
        for (const auto& granule : engine().renderedGranules[id.collection()])
            if (granule.sourceId == id.granuleSourceId && granule.granuleId == id.granuleId)
                return true;
        return false;
    }

    // The swath's granules in the scene, and whether each is drawn.
    std::map<RenderableId, bool> swathInScene()
    {
        std::map<RenderableId, bool> out;
        globe().map->sceneContext->index.forEach([&](Pickable* const& entity) {
            if (entity->id.collection() != kSwath.collection)
                return;
            auto node = globe().map->sceneGraph->nodeIndex.find(entity->id);
            out[entity->id] = node && (*node)->visible;
        });
        return out;
    }

    std::promise<void> _release;
    std::atomic<bool> _released{false};
};

// Days stepped through faster than the data worker loads them: the loads of
// the days left behind end after the globe took those days off. They are not
// drawn, and the globe looks as it does once a new render set has swept them.
TEST_F(MovingTimelineTest, LoadsOfDaysTheTimelineHasLeftAreNotDrawn)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSwath, shown));
    ASSERT_NO_FATAL_FAILURE(holdWorker());
    for (int i = 0; i < 8; ++i)
        clickOn(*tree().timeline->nextButton());
    ASSERT_EQ(engine().timeline.model.current(), kMarch7Noon + 8 * 86400);
    ASSERT_NO_FATAL_FAILURE(settle());

    size_t left = 0;
    for (const auto& [id, drawn] : swathInScene()) {
        SCOPED_TRACE(testing::Message() << "granule " << id.granuleId);
        if (inTimeWindow(id)) {
            EXPECT_TRUE(drawn) << "a load of the time window is shown";
            continue;
        }
        ++left;
        EXPECT_FALSE(drawn) << "a load of a day the timeline left is drawn";
    }
    ASSERT_GT(left, 0u) << "no load ended after its day was left: the case was not made";

    // A new render set takes them off the scene; what the window shows stays.
    moveMouse(kViewerWidth / 2, 5);
    loopOnce();
    const UITestSupport::FramePixels before = capture();
    engine().updateRenderSet();
    ASSERT_TRUE(loopUntil([&] { return engine().displayQueue.empty(); }));
    loopOnce();
    for (const auto& [id, drawn] : swathInScene())
        EXPECT_TRUE(inTimeWindow(id)) << "granule " << id.granuleId;
    const UITestSupport::FramePixels after = capture();
    ASSERT_EQ(before.rgba.size(), after.rgba.size());
    size_t changed = 0;
    for (size_t i = 0; i < before.rgba.size(); i += 4)
        changed += std::equal(&before.rgba[i], &before.rgba[i] + 4, &after.rgba[i]) ? 0 : 1;
    EXPECT_EQ(changed, 0u) << "pixels the swept loads had drawn";
    EXPECT_EQ(alarming(), std::vector<std::string>{});
}

// E pressed in the batch of events that brought the next day, before the
// frame that takes the sea temperature of the day left off the globe: the
// extraction leaves that granule out, with no red line, and one asked a frame
// later finds it gone from the globe as well.
TEST_F(MovingTimelineTest, AnExtractionAskedAsTheTimelineMovesLeavesOutWhatJustLeftQuietly)
{
    // What the frame loop installs as it starts.
    globe().extractionRequestCallback = [this] { application.handleExtractionRequest(&globe()); };
    engine().timeline.model.setDatetime(kMarch12Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    const nanogui::Vector2i next = middleOf(*tree().timeline->nextButton());
    moveMouse(next.x(), next.y());
    loopOnce();
    log.clear();

    glfwSetTime(glfwGetTime() + 1.0);
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    tapKey("e");
    ASSERT_EQ(engine().timeline.model.current(), kMarch12Noon + 86400);
    ASSERT_EQ(globe().renderSet.count(shown), 1u) << "the globe still had the day left";
    EXPECT_EQ(log.count("===> Extraction complete <==="), 1u);
    EXPECT_EQ(engine().extractions.count(shown), 0u);
    EXPECT_EQ(alarming(), std::vector<std::string>{});

    loopOnce();
    tapKey("e");
    EXPECT_EQ(log.count("===> Extraction complete <==="), 2u);
    EXPECT_EQ(globe().renderSet.count(shown), 0u);
    EXPECT_EQ(alarming(), std::vector<std::string>{});
}

} // namespace
} // namespace AppTests

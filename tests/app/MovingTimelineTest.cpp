// The timeline moved on while loads are under way, on the assembled viewer
// driven with real input: the globe ends showing the time window the timeline
// shows however it moved (there and back, a step or many, in one frame or
// several), and an extraction asked in between takes what is consistently
// drawn.
#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Node.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "runtime/DataLoadingJob.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiContextualMenu.h"
#include "ui/views/NanoguiDaysList.h"
#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/button.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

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
        _release = std::promise<void>();
        _released = false;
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

    // Clicks on each widget in turn, all taken before the next frame, as a
    // loaded machine or a busy frame takes quick clicks.
    void clickInOneBatch(const std::vector<const nanogui::Widget*>& widgets)
    {
        loopOnce();
        for (const nanogui::Widget* widget : widgets) {
            const nanogui::Vector2i at = middleOf(*widget);
            moveMouse(at.x(), at.y());
            glfwSetTime(glfwGetTime() + 1.0); // no double click
            press(GLFW_MOUSE_BUTTON_LEFT);
            release(GLFW_MOUSE_BUTTON_LEFT);
        }
    }

    // What the globe shows unlike the time window the timeline shows: a
    // granule of the window whose data is not drawn, or data of another
    // granule that is.
    std::vector<std::string> unlikeTheTimeWindow()
    {
        std::vector<std::string> out;
        std::set<RenderableId> drawn;
        globe().map->sceneContext->index.forEach([&](Pickable* const& entity) {
            if (!entity->hasFlag(Pickable::LoadedData))
                return;
            auto node = globe().map->sceneGraph->nodeIndex.find(entity->id);
            if (!node || !(*node)->visible)
                return;
            drawn.insert(entity->id);
            if (!inTimeWindow(entity->id))
                out.push_back("granule " + std::to_string(entity->id.granuleId) + " of another time drawn");
        });
        for (const RenderableId& id : globe().renderSet)
            if (id.collectionSourceId != 1 && drawn.count(id) == 0)
                out.push_back("granule " + std::to_string(id.granuleId) + " of the time window not drawn");
        return out;
    }

    // The frame with the pointer at rest over the top edge, away from every
    // button and from the globe.
    UITestSupport::FramePixels view()
    {
        moveMouse(kViewerWidth / 2, 5);
        loopOnce();
        return capture();
    }

    static size_t pixelsDiffering(const UITestSupport::FramePixels& a, const UITestSupport::FramePixels& b)
    {
        EXPECT_EQ(a.rgba.size(), b.rgba.size());
        size_t changed = 0;
        for (size_t i = 0; i < std::min(a.rgba.size(), b.rgba.size()); i += 4)
            changed += std::equal(&a.rgba[i], &a.rgba[i] + 4, &b.rgba[i]) ? 0 : 1;
        return changed;
    }

    // The swath and the sea temperature of 2025-03-07 on the globe.
    void showMarch7()
    {
        engine().timeline.model.setDatetime(kMarch7Noon, false);
        RenderableId shown;
        ASSERT_TRUE(showOnGlobe(kSwath, shown));
        ASSERT_TRUE(showOnGlobe(kSst, shown));
        ASSERT_NO_FATAL_FAILURE(settle());
        ASSERT_EQ(unlikeTheTimeWindow(), std::vector<std::string>{});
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
    const UITestSupport::FramePixels before = view();
    engine().updateRenderSet();
    ASSERT_TRUE(loopUntil([&] { return engine().displayQueue.empty(); }));
    loopOnce();
    for (const auto& [id, drawn] : swathInScene())
        EXPECT_TRUE(inTimeWindow(id)) << "granule " << id.granuleId;
    EXPECT_EQ(pixelsDiffering(before, capture()), 0u) << "pixels the swept loads had drawn";
    EXPECT_EQ(alarming(), std::vector<std::string>{});
}

// The timeline there and back before the next frame (Prev and Next clicked at
// once, or a day of the days row and back): the globe finds the data of the
// day it comes back to still there and asks for no load, while the days
// between are still to be handed to it. They must not take that data away.
struct ThereAndBack {
    const char* name;
    std::function<std::vector<const nanogui::Widget*>(NanoguiTimeline&)> clicks;
};

void PrintTo(const ThereAndBack& way, std::ostream* out)
{
    *out << way.name;
}

class ThereAndBackTest : public MovingTimelineTest, public testing::WithParamInterface<ThereAndBack> {};

TEST_P(ThereAndBackTest, BeforeTheNextFrameKeepsTheDaysData)
{
    ASSERT_NO_FATAL_FAILURE(showMarch7());
    const UITestSupport::FramePixels before = view();
    log.clear();
    ASSERT_NO_FATAL_FAILURE(holdWorker());
    ASSERT_NO_FATAL_FAILURE(clickInOneBatch(GetParam().clicks(*tree().timeline)));
    ASSERT_EQ(engine().timeline.model.current(), kMarch7Noon);
    ASSERT_NO_FATAL_FAILURE(settle());

    EXPECT_EQ(unlikeTheTimeWindow(), std::vector<std::string>{});
    EXPECT_EQ(pixelsDiffering(before, view()), 0u) << "pixels of 2025-03-07 lost on the way back";
    EXPECT_EQ(alarming(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    MovingTimeline, ThereAndBackTest,
    testing::Values(
        ThereAndBack{"PrevThenNext", [](NanoguiTimeline& t) { return std::vector<const nanogui::Widget*>{t.prevButton(), t.nextButton()}; }},
        ThereAndBack{"NextThenPrev", [](NanoguiTimeline& t) { return std::vector<const nanogui::Widget*>{t.nextButton(), t.prevButton()}; }},
        ThereAndBack{"Day6ThenDay7",
                     [](NanoguiTimeline& t) {
                         return std::vector<const nanogui::Widget*>{t.daysList()->button(6), t.daysList()->button(7)};
                     }}),
    [](const testing::TestParamInfo<ThereAndBack>& info) { return std::string(info.param.name); });

// Five days on and back while the worker is busy: the loads of the days
// between end once the timeline is back, and stay hidden. Five days on again,
// in one frame or a frame each: the first day reached shows its hidden data
// again without a load, and in one frame the prunes of the days between
// leave the last day's.
class LoadsKeptHiddenTest : public MovingTimelineTest, public testing::WithParamInterface<bool> {};

TEST_P(LoadsKeptHiddenTest, AreShownAgainWhenTheirDayComesBack)
{
    const int clicksPerFrame = GetParam() ? 5 : 1;
    ASSERT_NO_FATAL_FAILURE(showMarch7());
    ASSERT_NO_FATAL_FAILURE(holdWorker());
    for (int i = 0; i < 5; ++i)
        clickOn(*tree().timeline->nextButton());
    for (int i = 0; i < 5; ++i)
        clickOn(*tree().timeline->prevButton());
    ASSERT_EQ(engine().timeline.model.current(), kMarch7Noon);
    ASSERT_NO_FATAL_FAILURE(settle());
    size_t hidden = 0;
    for (const auto& [id, drawn] : swathInScene())
        hidden += !drawn && !inTimeWindow(id) ? 1 : 0;
    ASSERT_GT(hidden, 0u) << "no load ended hidden: the case was not made";

    const nanogui::Widget* next = tree().timeline->nextButton();
    for (int clicked = 0; clicked < 5; clicked += clicksPerFrame) {
        log.clear();
        ASSERT_NO_FATAL_FAILURE(clickInOneBatch(std::vector<const nanogui::Widget*>(clicksPerFrame, next)));
        if (clicked == 0) {
            ASSERT_EQ(engine().timeline.model.current(), kMarch7Noon + clicksPerFrame * 86400);
            ASSERT_TRUE(loopUntil([&] { return engine().displayQueue.empty(); }));
            loopOnce();
            EXPECT_EQ(unlikeTheTimeWindow(), std::vector<std::string>{});
            EXPECT_EQ(log.countStartingWith("Will try to load data from"), 0u) << "data that was there loaded again";
        }
    }
    ASSERT_EQ(engine().timeline.model.current(), kMarch12Noon);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(unlikeTheTimeWindow(), std::vector<std::string>{});

    // A new render set, as a fresh arrival on that day makes, changes nothing.
    const UITestSupport::FramePixels shown = view();
    engine().updateRenderSet();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(pixelsDiffering(shown, view()), 0u);
    EXPECT_EQ(alarming(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(MovingTimeline, LoadsKeptHiddenTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ForwardInOneFrame" : "ForwardAFrameEach";
                         });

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

// Extract pressed while the globe waits for data of the time window it shows
// (the next day's, or that of a variable just ticked): what has not reached
// the globe is left out quietly, and the extraction's window lists what was
// taken. Once the data is there, it is taken too.
TEST_F(MovingTimelineTest, AnExtractionLeavesOutQuietlyWhatHasNotReachedTheGlobe)
{
    const VariableId windBarbs{2, 2, 2};
    struct Way {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Way> ways{
        {"Next", [&] { clickOn(*tree().timeline->nextButton()); }},
        {"Wind barbs ticked", [&] { clickOn(*tree().cataloguePanel->row(windBarbs)); }},
    };
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    ASSERT_NO_FATAL_FAILURE(drawAPolygon());
    NanoguiPolygonDialog& polygon = *tree().contextualMenu.polygonDialog;
    auto notOnTheGlobe = [&] {
        std::set<RenderableId> out;
        for (const RenderableId& id : globe().renderSet)
            if (id.collectionSourceId != 1 && !globe().map->sceneGraph->nodeIndex.find(id))
                out.insert(id);
        return out;
    };
    // The window's rows, by the name of the data each came from.
    auto listed = [&] {
        std::multiset<std::string> names;
        for (const nanogui::Widget* row : tree().extractionDialog->list()->sortedList()->children())
            names.insert(row->tooltip());
        return names;
    };
    auto extracted = [&] {
        std::multiset<std::string> names;
        for (const auto& [id, bucket] : engine().extractions)
            if (bucket.uri != "mask")
                names.insert(bucket.uri.substr(bucket.uri.rfind('/') + 1));
        return names;
    };

    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NO_FATAL_FAILURE(holdWorker());
        way.act();
        loopOnce();
        const std::set<RenderableId> missing = notOnTheGlobe();
        ASSERT_FALSE(missing.empty()) << "every granule was on the globe already: the case was not made";
        ASSERT_TRUE(polygon.visible());

        log.clear();
        clickOn(*polygon.extractButton);
        EXPECT_EQ(log.count("===> Extraction complete <==="), 1u);
        for (const RenderableId& id : missing)
            EXPECT_EQ(engine().extractions.count(id), 0u) << "granule " << id.granuleId;
        EXPECT_EQ(listed(), extracted());
        EXPECT_EQ(alarming(), std::vector<std::string>{});

        ASSERT_NO_FATAL_FAILURE(settle());
        ASSERT_EQ(notOnTheGlobe(), std::set<RenderableId>{});
        log.clear();
        clickOn(*polygon.extractButton);
        // The sea temperature, drawn as a raster under the polygon, is taken
        // (arrows and barbs have no values to give).
        for (const RenderableId& id : missing) {
            if (id.collection() == kSst.collection) {
                EXPECT_EQ(engine().extractions.count(id), 1u) << "granule " << id.granuleId << " reached the globe since";
            }
        }
        EXPECT_EQ(listed(), extracted());
        EXPECT_EQ(alarming(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace AppTests

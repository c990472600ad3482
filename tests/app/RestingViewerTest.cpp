// The assembled viewer at rest, its window waiting between frames as main
// makes it: nothing is drawn while nothing happens, and what another thread
// hands to the main thread is drawn in the frame that follows it.

#include "AssembledViewer.h"

#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "runtime/FrameRequests.h"

#include <chrono>
#include <functional>
#include <thread>

namespace AppTests {
namespace {

using namespace Vorlanex;

class RestingViewerTest : public AssembledViewer {
protected:
    void TearDown() override
    {
        window.restWhenIdle(std::chrono::milliseconds{0});
        FrameRequests::instance().clear();
        AssembledViewer::TearDown();
    }

    // Turns of the loop until turn says stop; false once a guard of 30 s
    // against a hang has passed.
    static bool turnUntil(const std::function<bool()>& turn)
    {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (turn())
                return true;
            if (std::chrono::steady_clock::now() > guard)
                return false;
        }
    }

    // Turns the loop, resting at most 5 ms at a time, until ten turns in a row
    // draw nothing; false when it never comes to rest.
    bool settle()
    {
        window.restWhenIdle(std::chrono::milliseconds(5));
        int quiet = 0;
        return turnUntil([&] {
            const uint64_t drawn = window.framesDrawn();
            loopOnce();
            quiet = window.framesDrawn() == drawn ? quiet + 1 : 0;
            return quiet >= 10;
        });
    }

    // Turns the loop until done holds; whether the turn in which it came to
    // hold drew a frame. The wait between frames lasts a minute, so that the
    // turns are the ones that work from other threads brings.
    bool drawnInTheTurnThatDoesIt(const std::function<bool()>& done)
    {
        window.restWhenIdle(std::chrono::minutes(1));
        loopOnce(); // the frame asked for by the change of rest
        bool drawn = false;
        const bool came = turnUntil([&] {
            const uint64_t before = window.framesDrawn();
            loopOnce();
            drawn = window.framesDrawn() == before + 1;
            return done();
        });
        EXPECT_TRUE(came) << "the loop was not woken";
        return came && drawn;
    }

    bool showsSst()
    {
        bool found = false;
        globe().map->sceneContext->index.forEach([&](Pickable* const& entity) {
            found = found || (entity->id.collection() == kSst.collection && entity->id.variableId == kSst.variableId);
        });
        return found;
    }
};

TEST_F(RestingViewerTest, AtRestNothingIsDrawnAndATickedVariableIsDrawnWhenItsDataComeIn)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    ASSERT_TRUE(settle()) << "the viewer never came to rest";
    const uint64_t settled = window.framesDrawn();
    for (int i = 0; i < 50; ++i)
        loopOnce();
    // Near none: a window of a test beside this one that uncovers it asks
    // for one.
    EXPECT_LE(window.framesDrawn() - settled, 2u) << "frames drawn at rest";

    // The data come from the data worker as a display job.
    ASSERT_TRUE(engine().collectionsControl.model.setSelected(kSst, true, false));
    EXPECT_TRUE(drawnInTheTurnThatDoesIt([&] { return showsSst(); }));
}

TEST_F(RestingViewerTest, WorkPostedForTheMainThreadIsDrawnInTheFrameThatFollowsIt)
{
    ASSERT_TRUE(settle()) << "the viewer never came to rest";
    // As a control request moves the camera: posted by another thread, run
    // by the main one between frames.
    bool ran = false;
    FrameRequests& requests = FrameRequests::instance();
    const uint64_t sent = requests.wakesSent();
    // Posted once the window waits (the guard only keeps a window that never
    // waits from holding the thread).
    std::thread other([&] {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!requests.waiting() && std::chrono::steady_clock::now() < guard)
            std::this_thread::yield();
        engine().mainThreadQueue.post([&] {
            globe().lookAtLonLat(90.f, 45.f);
            ran = true;
        });
    });
    EXPECT_TRUE(drawnInTheTurnThatDoesIt([&] { return ran; }));
    other.join();
    EXPECT_EQ(requests.wakesSent(), sent + 1) << "the posted work woke the waiting window once";
}

} // namespace
} // namespace AppTests

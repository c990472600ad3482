// The assembled viewer at rest, its window waiting between frames as main
// makes it: nothing is drawn while nothing happens, what another thread
// hands to the main thread is drawn in the frame that follows it, and a
// control request is drawn only when it changes what is shown.

#include "AssembledViewer.h"

#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "protocol/ControlClient.h"
#include "runtime/FrameRequests.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace AppTests {
namespace {

using namespace Vorlanex;
using FramingTest::command;

std::vector<uint8_t> lookAt(float lon, float lat)
{
    flatbuffers::FlatBufferBuilder builder;
    auto payload = API::CreateLookAt(builder, lon, lat).Union();
    return command(builder, API::OpCode::LookAt, payload, API::Payload::LookAt);
}

std::vector<uint8_t> setTimestep(const char* label)
{
    flatbuffers::FlatBufferBuilder builder;
    auto payload = API::CreateSetTimestepDirect(builder, label).Union();
    return command(builder, API::OpCode::SetTimestep, payload, API::Payload::SetTimestep);
}

std::vector<uint8_t> getVariableId(const char* collection, const char* variable)
{
    flatbuffers::FlatBufferBuilder builder;
    auto payload = API::CreateGetVariableIdDirect(builder, collection, variable).Union();
    return command(builder, API::OpCode::GetVariableId, payload, API::Payload::GetVariableId);
}

std::vector<uint8_t> getRenderingCfg(const API::RenderableId& id)
{
    flatbuffers::FlatBufferBuilder builder;
    auto payload = API::CreateGetRenderingCfg(builder, &id).Union();
    return command(builder, API::OpCode::GetRenderingCfg, payload, API::Payload::GetRenderingCfg);
}

// The demo's sea surface temperature around a day: a search on the command worker.
std::vector<uint8_t> searchGranules(uint64_t around)
{
    flatbuffers::FlatBufferBuilder builder;
    const std::vector<API::CollectionId> collections{{kSst.collection.sourceId, kSst.collection.collectionId}};
    auto payload =
        API::CreateSearchGranulesDirect(builder, around, around - 86400, around + 86400, 0.f, &collections).Union();
    return command(builder, API::OpCode::SearchGranules, payload, API::Payload::SearchGranules);
}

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

TEST_F(RestingViewerTest, ReadRequestsDrawNoFrameAndAChangeOfWhatIsShownIsDrawn)
{
    ASSERT_TRUE(application.internalWorkers.init(2, &application.internalScheduler));
    ASSERT_TRUE(application.openControlSocket("127.0.0.1", 0));
    TestSupport::ControlClient client;
    ASSERT_TRUE(client.connect(SocketTest::boundPort(SocketTest::lastServerFd(log))));
    // Its reply is in once the loop has run it (and everything sent before it).
    auto answered = [&](const std::vector<uint8_t>& request) {
        std::string reply;
        return client.send(request) && loopUntil([&] { return !client.quiet(0); }) && client.readReply(reply);
    };
    ASSERT_TRUE(settle()) << "the viewer never came to rest";

    const std::vector<uint8_t> reads[] = {
        command(API::OpCode::GetCurrentDatetime),
        command(API::OpCode::ListTimespans),
        command(API::OpCode::GetTimespan),
        command(API::OpCode::ListTimesteps),
        command(API::OpCode::GetTimestep),
        command(API::OpCode::GetNearestMode),
        command(API::OpCode::GetNearestInDayMode),
        command(API::OpCode::ListRenderables),
        command(API::OpCode::GetExtraction),
        command(API::OpCode::ListSources),
        getVariableId("User polygons", "Regions Of Interest"),
        getRenderingCfg(API::RenderableId(false, API::CollectionId(1, 1), 0, 0)),
        searchGranules(kMarch7Noon),
    };
    const uint64_t rested = window.framesDrawn();
    for (int round = 0; round < 3; ++round) {
        for (const auto& read : reads) {
            const API::OpCode opcode = flatbuffers::GetRoot<API::Command>(read.data())->opcode();
            ASSERT_TRUE(answered(read)) << API::EnumNameOpCode(opcode);
        }
    }
    // Near none: a window of a test beside this one that uncovers it asks
    // for one.
    EXPECT_LE(window.framesDrawn() - rested, 2u) << "frames drawn for 39 reads";

    // A change that no display job follows: only the request can ask for its frame.
    const std::pair<const char*, std::vector<uint8_t>> changes[] = {
        {"the camera", lookAt(90.f, 45.f)},
        {"the timeline's step", setTimestep("1W")},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const uint64_t before = window.framesDrawn();
        ASSERT_TRUE(client.send(change));
        ASSERT_TRUE(answered(command(API::OpCode::GetCurrentDatetime)));
        EXPECT_GE(window.framesDrawn(), before + 1);
    }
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

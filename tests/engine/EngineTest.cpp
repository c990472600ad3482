/*
 * Tests the engine's picked-object info, its extraction buckets and its notifications to the
 * processing server. Each EngineTest gives the engine a dummy metadata store, an in-memory data
 * store, a local render set and a fake map view. It also registers two collections and seeds
 * renderedGranules. Tests then fill requestedUris, the render set and the view, and read
 * engine.extractions and the captured log. ProcessingServerTest adds a loopback listening socket
 * whose port goes into the engine's settings, plus a monitor that only sends, so tests accept each
 * connection themselves and read its bytes. Futures with 30-second guards turn a hang into a
 * failure.
 */
#include "engine/Engine.h"

#include "PluginFixtures.h"
#include "protocol/ISocketsMonitor.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketIO.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Vorlanex;

namespace {

// Source 1, collection 10; the log lines checked below print such pairs as 1/10.
const CollectionId kSst{1, 10};
const CollectionId kTracks{1, 11};

// Variable 0 has one field and variable 1 has two, so a test can load only some of a variable's
// fields.
CollectionCfg sstCollection()
{
    CollectionCfg cfg;
    cfg.label = "Sea";
    cfg.variables[0].label = "Temperature";
    cfg.variables[0].fields = {"sst"};
    cfg.variables[1].label = "Wind";
    cfg.variables[1].fields = {"u", "v"};
    return cfg;
}

// A single trajectory variable, which makes the extraction produce one bucket for the whole
// collection rather than one per granule.
CollectionCfg trackCollection()
{
    CollectionCfg cfg;
    cfg.label = "Drifters";
    cfg.variables[0].label = "Speed";
    cfg.variables[0].fields = {"speed"};
    cfg.variables[0].renderMethod = RenderTrajectory;
    return cfg;
}

// Times are in milliseconds; extraction buckets report them in whole seconds, so 2500 becomes 2.
GranuleMetadata granule(const CollectionId& collection, uint64_t id, uint64_t startMs, uint64_t stopMs)
{
    GranuleMetadata out;
    out.sourceId = collection.sourceId;
    out.collectionId = collection.collectionId;
    out.granuleId = id;
    out.start = startMs;
    out.stop = stopMs;
    return out;
}

// Builds the id of one granule's variable as drawn: leading flag true and the source id given
// twice. The trajectory test compares against a key with that flag false and the last three fields
// zero.
RenderableId shown(const CollectionId& collection, uint64_t granuleId, uint32_t variable)
{
    return {true, collection.sourceId, collection.collectionId, collection.sourceId, granuleId, variable};
}

// An engine wired to local stores, with two local collections, what the data
// road would have left after showing some granules.
class EngineTest : public ::testing::Test {
protected:
    // Only collections registered here have configurations; collection 1/12 is never registered,
    // so its ids fail the configuration lookup.
    void SetUp() override
    {
        engine.metadataMediator.init(&metadata, &engine.sourcesControl.model, &engine.localIndex);
        engine.metadataMediator.registerCollection(kSst, sstCollection(), {});
        engine.metadataMediator.registerCollection(kTracks, trackCollection(), {});
        engine.dataMediator.init(&store, &engine.sourcesControl.model);
        engine.renderSet = &renderSet;
        engine.renderer = &view;
        // renderedGranules stands for what the time window holds: a picked or rendered granule
        // missing from it counts as having left the window, as granules 99 and 42 show below.
        engine.renderedGranules[kSst] = {granule(kSst, 5, 2500, 86402999)};
        engine.renderedGranules[kTracks] = {granule(kTracks, 7, 1000, 2000), granule(kTracks, 8, 3000, 4000)};
    }

    // Stores one 2x1 single-channel float32 field under the URI. The extraction reads its offset,
    // scale and fill; with offset 1, scale 0.5 and fill -10 the expected fill is -10 × 0.5 + 1 =
    // -4.
    void storeField(const std::string& uri, const std::string& field, float offset, float scale, float fill)
    {
        FieldStorage fields;
        DataBucket& bucket = fields[field];
        bucket.info.channels = 1;
        bucket.info.width = 2;
        bucket.info.height = 1;
        bucket.info.dataType = BucketInfo::Float32;
        bucket.info.offsets = {offset};
        bucket.info.scaleFactors = {scale};
        bucket.info.fillValues = {fill};
        bucket.image.allocate(2, 1, 1, 4, nullptr);
        bucket.image.dataType = Image::Float32;
        bucket.image.filled = true;
        store.storeFields(uri, fields);
    }

    // Members are destroyed in reverse order, so the engine, declared last, goes first while the
    // stores, render set and view it points to still exist, and the log capture outlives it.
    TestSupport::LogCapture log;
    DummyMetadataStore metadata;
    InMemoryDataStore store;
    std::set<RenderableId> renderSet;
    TestSupport::FakeMapView view; // what has reached the globe
    Engine engine;
};

} // namespace

// A shown granule with a URI yields the URI, the collection and variable labels, and a pointer to
// the granule's metadata.
TEST_F(EngineTest, PickedObjectInfoGathersWhatTheDialogShows)
{
    RenderableId id = shown(kSst, 5, 0);
    engine.requestedUris[id] = "embedded://sst/5/0";
    GranuleInfo info;
    ASSERT_TRUE(engine.getPickedObjectInfo(id, info));
    EXPECT_EQ(info.uri, "embedded://sst/5/0");
    EXPECT_EQ(info.collection.label, "Sea");
    EXPECT_EQ(info.variable.label, "Temperature");
    ASSERT_NE(info.granule, nullptr);
    EXPECT_EQ(info.granule->granuleId, 5u);
}

TEST_F(EngineTest, PickedObjectInfoFailures)
{
    GranuleInfo info;
    info.uri = "untouched";
    // Without a requestedUris entry the call fails before writing anything, so uri and granule
    // keep their earlier values.
    EXPECT_FALSE(engine.getPickedObjectInfo(shown(kSst, 5, 0), info));
    EXPECT_TRUE(log.contains("No URI associated with renderable object", "error"));
    EXPECT_EQ(info.uri, "untouched");
    EXPECT_EQ(info.granule, nullptr);

    // The granule left the time window after it was drawn.
    RenderableId gone = shown(kSst, 99, 0);
    engine.requestedUris[gone] = "embedded://sst/99/0";
    // The collection and variable are found before the granule lookup fails, so info is left
    // partly filled with their labels.
    EXPECT_FALSE(engine.getPickedObjectInfo(gone, info));
    EXPECT_TRUE(log.contains("Could not retrieve granule metadata for picked object", "error"));
    EXPECT_EQ(info.collection.label, "Sea");
    EXPECT_EQ(info.variable.label, "Temperature");

    // Only variables 0 and 1 are configured, so variable 7 fails even though granule 5 is in the
    // window.
    RenderableId unknownVariable = shown(kSst, 5, 7);
    engine.requestedUris[unknownVariable] = "x";
    EXPECT_FALSE(engine.getPickedObjectInfo(unknownVariable, info));
    EXPECT_TRUE(log.contains("Could not retrieve variable configuration for renderable object", "error"));
}

TEST_F(EngineTest, ExtractionBucketsHoldTheLoadedFieldsAndTimes)
{
    RenderableId wind = shown(kSst, 5, 1);
    renderSet = {wind};
    view.show(wind, true, 1.f);
    engine.requestedUris[wind] = "embedded://wind/5/0";
    // Only v is stored, so the bucket lists v alone; u is dropped, not reported.
    storeField("embedded://wind/5/0", "v", 1.f, 0.5f, -10.f); // u is not loaded

    ASSERT_TRUE(engine.createExtractionData());
    ASSERT_EQ(engine.extractions.count(wind), 1u);
    const ExtractionBucket& bucket = engine.extractions.at(wind);
    EXPECT_EQ(bucket.fields, std::vector<std::string>{"v"});
    EXPECT_EQ(bucket.fillValues, std::vector<float>{-4.f});
    EXPECT_EQ(bucket.uri, "embedded://wind/5/0");
    // 86402999 ms truncates to 86402 s.
    EXPECT_EQ(bucket.start, 2u); // 2500 ms, truncated
    EXPECT_EQ(bucket.stop, 86402u);
}

// Zoomed in, the finer resolution is asked for while the coarser one is still
// drawn: the extraction takes the coarser one's values and names it.
TEST_F(EngineTest, AnExtractionNamesTheResolutionTheGlobeDraws)
{
    GranuleMetadata& sea = engine.renderedGranules[kSst][0];
    for (const auto& [uri, resolution] : {std::pair{"sst/5/fine", 500.f}, std::pair{"sst/5/coarse", 2000.f}}) {
        IDFDescriptor level;
        level.uri = uri;
        level.resolution = resolution;
        sea.resolutions.push_back(level);
    }
    RenderableId id = shown(kSst, 5, 0);
    renderSet = {id};
    // The view reports 2000 as drawn, which matches the coarse resolution. So the bucket names
    // sst/5/coarse, where the field is stored, not the requested sst/5/fine.
    view.show(id, true, 2000.f);
    engine.requestedUris[id] = "sst/5/fine";
    storeField("sst/5/coarse", "sst", 0.f, 1.f, -2.f);

    ASSERT_TRUE(engine.createExtractionData());
    ASSERT_EQ(engine.extractions.count(id), 1u);
    EXPECT_EQ(engine.extractions.at(id).uri, "sst/5/coarse");
    EXPECT_EQ(engine.extractions.at(id).fields, std::vector<std::string>{"sst"});
}

TEST_F(EngineTest, TrajectoryIsExtractedOncePerCollection)
{
    // No fields are stored for the tracks, yet a bucket is made, and its URI and start (1000 ms,
    // so 1 s) come from granule 7.
    RenderableId first = shown(kTracks, 7, 0);
    RenderableId second = shown(kTracks, 8, 0);
    renderSet = {first, second};
    view.show(first, false, 0.f);
    view.show(second, false, 0.f);
    engine.requestedUris[first] = "tracks/7";
    engine.requestedUris[second] = "tracks/8";
    ASSERT_TRUE(engine.createExtractionData());
    ASSERT_EQ(engine.extractions.size(), 1u);
    const auto& [key, bucket] = *engine.extractions.begin();
    // The key drops the flag, granule and variable, leaving source 1 and collection 11.
    EXPECT_EQ(key, RenderableId(false, 1, 11, 0, 0, 0));
    EXPECT_EQ(bucket.uri, "tracks/7");
    EXPECT_EQ(bucket.start, 1u);
}

// The globe's render set follows the time window a frame late: a granule, or
// every granule of a collection, the timeline has just taken out is left out
// quietly, as is one whose data has not reached the globe yet. A variable
// without a configuration is a fault of its own.
TEST_F(EngineTest, RenderablesWithoutWhatTheyNeedAreSkipped)
{
    // Collection 1/13 is registered but has no renderedGranules entry, so all its granules count
    // as gone from the window.
    const CollectionId emptied{1, 13};
    engine.metadataMediator.registerCollection(emptied, sstCollection(), {});
    engine.renderedGranules[kSst].push_back(granule(kSst, 6, 0, 1000));
    RenderableId leftWindow = shown(kSst, 42, 0);
    RenderableId leftWithItsCollection = shown(emptied, 3, 0);
    RenderableId noUri = shown(kSst, 5, 0);
    RenderableId noCollection = shown(CollectionId(1, 12), 1, 0);
    RenderableId dataOnItsWay = shown(kSst, 6, 0);
    renderSet = {leftWindow, leftWithItsCollection, noUri, noCollection, dataOnItsWay};
    // dataOnItsWay is left off the view, although its field is in the store, so it is the one
    // whose data has not reached the globe.
    for (const RenderableId& id : {leftWindow, leftWithItsCollection, noUri, noCollection})
        view.show(id, true, 1.f);
    engine.requestedUris[leftWindow] = "u";
    engine.requestedUris[leftWithItsCollection] = "w";
    engine.requestedUris[dataOnItsWay] = "embedded://sst/6/0";
    storeField("embedded://sst/6/0", "sst", 0.f, 1.f, -1.f);
    ASSERT_TRUE(engine.createExtractionData());
    EXPECT_TRUE(engine.extractions.empty());
    EXPECT_TRUE(log.contains("Granule 1/42 of 1/10 has left the time window: not extracted", "debug"));
    EXPECT_TRUE(log.contains("Granule 1/3 of 1/13 has left the time window: not extracted", "debug"));
    EXPECT_TRUE(log.contains("Granule 1/6 of 1/10 has no data on the globe: not extracted", "debug"));
    // Everything above debug and info must be exactly these two lines, in this order; no other id
    // may warn.
    std::vector<std::string> alarming;
    for (const auto& line : log.lines())
        if (line.level != "debug" && line.level != "info")
            alarming.push_back(line.message);
    EXPECT_EQ(alarming, (std::vector<std::string>{"Could not retrieve collection cfg associated with the variable",
                                                  "Failed to retrieve rendering configuration for extractable granule"}));
}

namespace {

// The sockets monitor's send, without a monitor thread: all the engine uses.
class SendingMonitor : public ISocketsMonitor {
public:
    // The engine's sockets manager needs a monitor, but only send does work here: init starts
    // nothing and run returns at once.
    bool init(std::function<void()>, int&) override { return true; }
    bool handleEvent(const SocketEvent&) override { return false; }
    bool trigger() override { return true; }
    int run() override { return 0; }
    bool send(int fd, const void* data, int64_t size) override { return sendAll(fd, data, size); }
};

// A processing server listening on the loopback interface.
class ProcessingServerTest : public EngineTest {
protected:
    // Port 0 lets the system pick a free port; getsockname reads it back and ntohs turns it into
    // host order. Listening before any test runs lets the engine's connect and send complete from
    // the backlog before the test calls accept.
    void SetUp() override
    {
        EngineTest::SetUp();
        bool ok = false;
        server = static_cast<int>(factory.createServerSocket("127.0.0.1", 0, ok));
        ASSERT_TRUE(ok);
        ASSERT_TRUE(factory.listen(server));
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
        engine.settings.processorAddress = "127.0.0.1";
        engine.settings.processorPort = ntohs(address.sin_port);
        // The monitor's loop ends at once; only its send is used.
        ASSERT_TRUE(engine.socketsManager.init(&monitor, &factory));
    }
    // Tests that close the listener set server to -1, so it is not closed twice.
    void TearDown() override
    {
        engine.socketsManager.stop(); // the monitor goes before the engine
        if (server >= 0)
            ::close(server);
    }

    SocketFactoryImpl factory;
    SendingMonitor monitor;
    int server = -1;
};

} // namespace

TEST_F(ProcessingServerTest, NotificationIsEightLittleEndianBytesThenTheEnd)
{
    // The call is made before accept; the backlog holds the connection and the kernel holds the
    // bytes.
    ASSERT_TRUE(engine.sendToProcessingServer(2));
    int peer = ::accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    uint8_t bytes[16];
    // The buffer is larger than the message, so any extra byte would show in the count.
    ssize_t received = ::recv(peer, bytes, sizeof bytes, MSG_WAITALL); // ends when the engine closes
    ::close(peer);
    ASSERT_EQ(received, 8);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ProcessingServerTest, NoServerMeansFalse)
{
    ::close(server);
    server = -1;
    EXPECT_FALSE(engine.sendToProcessingServer(0));
    EXPECT_TRUE(log.contains("Could not connect to server", "error"));
}

namespace {

// What one connection of the processing server received, up to its end.
std::vector<uint8_t> receivedBy(int server)
{
    // Accepts one connection and reads until the peer closes or 16 bytes arrive; a failed accept
    // gives an empty vector and a negative recv gives zero bytes.
    int peer = ::accept(server, nullptr, nullptr);
    if (peer < 0)
        return {};
    uint8_t bytes[16];
    ssize_t received = ::recv(peer, bytes, sizeof bytes, MSG_WAITALL);
    ::close(peer);
    return std::vector<uint8_t>(bytes, bytes + std::max<ssize_t>(received, 0));
}

// Whether done was told, and what, within a guard against a hang.
std::optional<bool> outcome(std::future<bool>& done)
{
    // get may be called only once on a future, so each future goes through here once.
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        return std::nullopt;
    return done.get();
}

// A factory whose first connection waits until the test lets it go on.
class HeldFactory : public SocketFactoryImpl {
public:
    // Signals that a connection attempt has begun, then blocks the calling thread until release
    // before connecting.
    int64_t createClientSocket(const std::string& host, int64_t port, bool& ok) override
    {
        entered.set_value();
        released.wait();
        return SocketFactoryImpl::createClientSocket(host, port, ok);
    }
    void release()
    {
        // The flag keeps set_value from running twice, which would throw std::future_error.
        if (!_released) {
            _released = true;
            _release.set_value();
        }
    }

    std::promise<void> entered;

private:
    std::promise<void> _release;
    bool _released = false;

public:
    // Declared after _release so that member is constructed first; being shared, it can be waited
    // on from the notifier's thread.
    std::shared_future<void> released = _release.get_future().share();
};

} // namespace

TEST_F(ProcessingServerTest, NotificationsGoOutInOrderOneConnectionEach)
{
    std::promise<bool> told;
    std::future<bool> done = told.get_future();
    // Each value is expected over its own connection, in the order given, followed by a single
    // callback with true.
    engine.notifyProcessingServer({0, 2}, [&told](bool delivered) { told.set_value(delivered); });
    EXPECT_EQ(receivedBy(server), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(receivedBy(server), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(outcome(done), std::optional<bool>(true));
}

TEST_F(ProcessingServerTest, AServerThatIsDownCostsOneErrorLineAndTheRestIsNotTried)
{
    ::close(server);
    server = -1;
    std::promise<bool> told;
    std::future<bool> done = told.get_future();
    // Value 0 fails to connect, so value 3 is never attempted: one error line, and the callback
    // reports false.
    engine.notifyProcessingServer({0, 3}, [&told](bool delivered) { told.set_value(delivered); });
    EXPECT_EQ(outcome(done), std::optional<bool>(false));
    size_t errors = 0;
    for (const auto& line : log.lines())
        errors += line.level == "error" ? 1 : 0;
    EXPECT_EQ(errors, 1u);
    EXPECT_TRUE(log.contains("Could not connect with socket: Connection refused", "error"));
}

TEST_F(ProcessingServerTest, TheCallerNeverWaitsForTheServer)
{
    HeldFactory held;
    // However the test ends, the notifier lets go of the factory first.
    struct Release {
        // Declared after held, so this destructor runs before held's. It frees a notifier thread
        // still blocked in createClientSocket and stops it, even when an ASSERT returns early.
        HeldFactory& factory;
        Engine& engine;
        ~Release()
        {
            factory.release();
            engine.processingNotifier.stop();
        }
    } release{held, engine};
    // The manager is restarted with the held factory so the notifier's client sockets come from
    // it.
    engine.socketsManager.stop();
    ASSERT_TRUE(engine.socketsManager.init(&monitor, &held));
    std::promise<bool> told;
    std::future<bool> done = told.get_future();
    // Back at once, while the connection is still being made.
    engine.notifyProcessingServer({1}, [&told](bool delivered) { told.set_value(delivered); });
    // Once entered is set, the notifier's thread is inside createClientSocket.
    ASSERT_EQ(held.entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The callback has not run, yet notifyProcessingServer has already returned.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    held.release();
    EXPECT_EQ(receivedBy(server), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(outcome(done), std::optional<bool>(true));
}

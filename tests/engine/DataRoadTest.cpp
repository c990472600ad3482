/*
 * Runs the engine's data path on a fake view, local collections only and a pool with one real data
 * worker. The path goes from the render set built by updateRenderSet, through the choice of a
 * granule resolution and the load jobs, to the display jobs queued for the main thread. The
 * fixture registers a sea collection drawn as a raster and a drifter collection drawn as a
 * trajectory, and puts both variables in the rendering list. Data reaches the engine through the
 * store that storeValues fills. A test may hold the single worker so that later jobs queue behind
 * it; finish stops the pool before reading the display queue.
 */
#include "engine/Engine.h"

#include "FakeRenderingViews.h"
#include "globe/DataSet.h"
#include "runtime/DataLoadingJob.h"
#include "runtime/DataScheduler.h"
#include "runtime/ThreadsPool.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <optional>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

const CollectionId kSea{1, 10};
const CollectionId kTracks{1, 11};
const VariableId kTemperature{kSea, 0};
const VariableId kSpeed{kTracks, 0};

// One resolution level of a granule: its URI, its size in pixels and its metres per pixel.
IDFDescriptor level(const std::string& uri, uint32_t width, uint32_t height, float resolution)
{
    IDFDescriptor out;
    out.uri = uri;
    out.width = width;
    out.height = height;
    out.resolution = resolution;
    return out;
}

// Allocates a configuration for one variable with the given draw method; its id carries the
// variable's source, collection and variable numbers, with zero in the two fields between.
RenderingCfg* renderingCfg(const VariableId& id, uint8_t method)
{
    auto* cfg = new RenderingCfg();
    cfg->id = RenderableId(false, id.collection.sourceId, id.collection.collectionId, 0, 0, id.variableId);
    cfg->renderMethod = method;
    return cfg;
}

// A collection with a single variable, number 0, labelled like the collection and made of one
// field.
CollectionCfg collection(const std::string& label, const std::string& field, uint8_t method)
{
    CollectionCfg cfg;
    cfg.label = label;
    cfg.variables[0].label = label;
    cfg.variables[0].fields = {field};
    cfg.variables[0].renderMethod = method;
    return cfg;
}

// Every granule built here belongs to source 1.
GranuleMetadata localGranule(const CollectionId& collection, uint64_t id, std::vector<IDFDescriptor> resolutions)
{
    GranuleMetadata granule;
    granule.sourceId = 1;
    granule.collectionId = collection.collectionId;
    granule.granuleId = id;
    granule.resolutions = std::move(resolutions);
    return granule;
}

// A local granule of the sea collection at 0.5, 2 and 8 metres per pixel: with
// the view's 500-pixel diagonal at 3 m a pixel, the 2-metre level covers 2500 m
// of the 1500 m the screen spans.
GranuleMetadata seaGranule()
{
    // Levels are listed finest first. Each spans about 2400 to 2500 m on its diagonal: 5000 pixels
    // at 0.5 m, 1250 at 2 m, 300 at 8 m.
    return localGranule(kSea, 5,
                        {level("sea/5/fine", 4000, 3000, 0.5f), level("sea/5/mid", 1000, 750, 2.f),
                         level("sea/5/coarse", 240, 180, 8.f)});
}

// A drifter track of three points, one value per point.
GranuleMetadata trackGranule()
{
    IDFDescriptor track = level("tracks/7", 3, 1, 11132.f);
    track.grid.nx = 3;
    track.grid.ny = 1;
    // The third point has -180 as its second coordinate; the trajectory test checks it only gets
    // the degree-to-radian scale.
    track.grid.gcps = {{10.f, 20.f, 0, 0}, {11.f, 21.f, 1, 0}, {12.f, -180.f, 2, 0}};
    return localGranule(kTracks, 7, {track});
}

// The engine on a fake view and local collections only, with a real data
// worker and the two variables in the rendering list.
class DataRoadTest : public ::testing::Test {
protected:
    // These match the source, collection, granule and variable numbers of seaGranule and
    // trackGranule.
    const RenderableId sea{true, 1, 10, 1, 5, 0};
    const RenderableId track{true, 1, 11, 1, 7, 0};

    void SetUp() override
    {
        // Both settings point at the empty temporary directory, so no plug-in and no colormap file
        // is found there.
        engine.settings.plugins = dir.path();
        engine.settings.colormaps = dir.path();
        services.init(engine);
        engine.metadataMediator.registerCollection(kSea, collection("Sea", "sst", RenderRaster),
                                                   {renderingCfg(kTemperature, RenderRaster)});
        engine.metadataMediator.registerCollection(kTracks, collection("Drifters", "speed", RenderTrajectory),
                                                   {renderingCfg(kSpeed, RenderTrajectory)});
        // drain below empties the display queue of whatever this setup put in it, so each test
        // sees only the jobs it causes.
        engine.renderingControl.init(&list, &engine.colormapManager);
        engine.renderingControl.addRendering(kTemperature);
        engine.renderingControl.addRendering(kSpeed);
        engine.displayQueue.drain();
        // A single worker: the tests rely on its jobs running one after another in the order they
        // are added.
        ASSERT_TRUE(pool.init(1, &scheduler));
        engine.dataPool = &pool;
        // Only the sea granule is in view until a test replaces this table.
        engine.renderedGranules[kSea] = {seaGranule()};
        // Setup messages are dropped so that log counts in the tests start at zero.
        log.clear();
    }

    // Stores one row of one-channel floats read as 1 + 0.5 × raw, with fill marking a missing
    // value; raw 4 reads as 3 and raw 8 as 5.
    void storeValues(const std::string& uri, const std::string& field, const std::vector<float>& values, float fill)
    {
        FieldStorage fields;
        DataBucket& bucket = fields[field];
        bucket.info.channels = 1;
        bucket.info.width = static_cast<uint16_t>(values.size());
        bucket.info.height = 1;
        bucket.info.dataType = BucketInfo::Float32;
        bucket.info.offsets = {1.f};
        bucket.info.scaleFactors = {0.5f};
        bucket.info.fillValues = {fill};
        bucket.image.allocate(static_cast<unsigned>(values.size()), 1, 1, 4, values.data());
        bucket.image.dataType = Image::Float32;
        bucket.image.filled = true;
        services.store.storeFields(uri, fields);
    }

    // Keeps the one data worker busy until releaseWorker, so that the jobs
    // handed to it meanwhile wait in its queue.
    bool holdWorker()
    {
        // The job blocks on a shared copy of _release's future. A promise can be set only once, so
        // a test releases the worker at most once.
        DataLoadingJob busy("loadData", [wait = _release.get_future().share()](const std::string&) { wait.wait(); });
        std::string id;
        return pool.addJob(busy, id);
    }
    void releaseWorker() { _release.set_value(); }

    // Lets the data worker finish, then takes every job handed to the main thread.
    std::vector<DisplayJob> finish()
    {
        pool.stop();
        std::vector<DisplayJob> jobs;
        DisplayJob job;
        // tryPop fails once the queue is empty; the jobs keep the order in which they were queued.
        while (engine.displayQueue.tryPop(job))
            jobs.push_back(job);
        return jobs;
    }

    // The first SetData job for the renderable, or nothing when none was queued.
    static std::optional<DisplayJob> setData(const std::vector<DisplayJob>& jobs, const RenderableId& id)
    {
        for (const auto& job : jobs)
            if (job.kind == DisplayJobKind::SetData && job.renderableId == id)
                return job;
        return std::nullopt;
    }

    LogCapture log;
    TempDir dir;
    EngineServices services;
    FakeListView list;
    Engine engine;
    DataScheduler scheduler;
    ThreadsPool pool; // ends before the engine
    // Set by releaseWorker; the job from holdWorker waits on it.
    std::promise<void> _release;
};

} // namespace

TEST_F(DataRoadTest, RenderSetThenLoadThenPrune)
{
    // Values for the 2 m level only; the chosen level must find its field in the store for a
    // SetData job to follow.
    storeValues("sea/5/mid", "sst", {1.f, 2.f}, -1.f);
    engine.updateRenderSet();
    auto jobs = finish();
    // SetRenderSet comes first, then Prune and SetData in either order.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].kind, DisplayJobKind::SetRenderSet);
    EXPECT_EQ(jobs[0].renderSet, std::set<RenderableId>{sea});
    // The data worker may finish its load before or after the prune is queued.
    size_t prune = jobs[1].kind == DisplayJobKind::Prune ? 1 : 2;
    size_t data = 3 - prune;
    EXPECT_EQ(jobs[prune].kind, DisplayJobKind::Prune);
    EXPECT_EQ(jobs[prune].renderSet, std::set<RenderableId>{sea});
    ASSERT_EQ(jobs[data].kind, DisplayJobKind::SetData);
    ASSERT_NE(jobs[data].dataSet, nullptr);
    EXPECT_EQ(jobs[data].dataSet->resolution, 2.f);
    EXPECT_EQ(jobs[data].resolution, 2.f);
    // requestedUris keeps the level asked for each renderable.
    EXPECT_EQ(engine.requestedUris.at(sea), "sea/5/mid");

    // Every field in the store: a "loadData" job under a GUID, no plug-in asked
    // (none serves the local source, so asking would have failed).
    auto added = log.lines();
    EXPECT_TRUE(std::any_of(added.begin(), added.end(), [](const auto& line) {
        // The message is the 26-character prefix followed by a 36-character id, the usual text
        // length of a GUID.
        return line.message.starts_with("Add data job: loadData => ") && line.message.size() == 26 + 36;
    }));
    EXPECT_FALSE(log.contains("Could not find a suitable datastream plugin for source 1"));
}

TEST_F(DataRoadTest, ConfigurationCopiedWhenTheJobIsApplied)
{
    storeValues("sea/5/mid", "sst", {1.f, 2.f}, -1.f);
    engine.updateRenderSet();
    auto data = setData(finish(), sea);
    ASSERT_TRUE(data.has_value());
    RenderingCfg* cfg = engine.renderingControl.model.collectionCfg(kTemperature);
    // The job still points at the live configuration at this stage.
    ASSERT_EQ(data->sourceCfg, cfg);
    cfg->opacity = 0.25f; // the user moved the slider after the load
    // takeCurrentCfg reads the configuration when the job is applied, so a change made after the
    // load reaches the job's cfg.
    data->takeCurrentCfg();
    EXPECT_EQ(data->cfg.opacity, 0.25f);
    EXPECT_EQ(data->cfg.id, cfg->id);
}

TEST_F(DataRoadTest, HiddenVariableContributesNothing)
{
    // A variable that is not rendered leaves the render set empty; only the render set and the
    // prune are queued, and nothing is loaded.
    engine.renderingControl.model.collectionCfg(kTemperature)->rendered = false;
    engine.updateRenderSet();
    auto jobs = finish();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0].renderSet.empty());
    EXPECT_EQ(jobs[1].kind, DisplayJobKind::Prune);
}

TEST_F(DataRoadTest, ResolutionChoice)
{
    // Without a pool no job is queued; only requestedUris and the log are examined.
    engine.dataPool = nullptr; // only the choice is looked at
    struct Case {
        float mpp;
        uint32_t maxTexture;
        float minEstate;
        const char* uri; // null: the choice fails
        const char* line;
        size_t skippedLines;
    };
    // With the 500-pixel diagonal the screen spans 500 × mpp: 1500 m at 3, 50 m at 0.1, 10000 m at
    // 20. At 20 m each level covers about a quarter of the screen, below an estate of 2, so
    // nothing loads. A limit of 800 rules out the 4000- and 1000-pixel levels (two skip lines) and
    // leaves the coarse one. A limit of 0 rules out all three, and 0 m a pixel allows no choice
    // either.
    const Case cases[] = {
        {3.f, 8192, 0.5f, "sea/5/mid", "Check res 2: 0 < 1 ? true", 0},
        {0.1f, 8192, 0.5f, "sea/5/fine", "Use first resolution by default", 0},
        {3.f, 8192, 2.f, "sea/5/coarse", "Screen estate: 2500m / 1500m => 2", 0},
        {20.f, 8192, 2.f, nullptr, "Granule 1/5 is too small on screen to be loaded", 0},
        {0.1f, 800, 0.5f, "sea/5/coarse", "Use first resolution by default", 2},
        {3.f, 0, 0.5f, nullptr, "Failed to select a resolution for granule 1/5", 3},
        {0.f, 8192, 0.5f, nullptr, "Failed to select a resolution for granule 1/5", 0},
    };
    for (const auto& c : cases) {
        // The trace names the case in any failure message.
        SCOPED_TRACE(testing::Message() << c.mpp << " m, max " << c.maxTexture << ", " << c.minEstate);
        log.clear();
        engine.requestedUris.clear();
        services.view.mpp = c.mpp;
        engine.maxTextureSize = c.maxTexture;
        engine.settings.minGranuleScreenEstate = c.minEstate;
        engine.updateRenderSet();
        // When the choice fails, count is used so the lookup itself adds no empty entry.
        if (c.uri != nullptr)
            EXPECT_EQ(engine.requestedUris[sea], c.uri);
        else
            EXPECT_EQ(engine.requestedUris.count(sea), 0u);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(log.count("A resolution was skipped because the GPU would not have been able to handle it"),
                  c.skippedLines);
    }
}

TEST_F(DataRoadTest, MissingFieldsAreDownloadedOnceByKey)
{
    // The worker is kept busy, so that the download is still waiting when it
    // is asked again.
    ASSERT_TRUE(holdWorker());
    GranuleMetadata granule = seaGranule();
    const RenderingCfg* cfg = engine.renderingControl.model.collectionCfg(kTemperature);
    // The store holds nothing yet, so the engine queues a download keyed by granule, level URI and
    // field list.
    EXPECT_TRUE(engine.loadGranuleData(granule.resolutions[1], {"sst"}, granule.id(), granule.dataModel, cfg, sea));
    EXPECT_TRUE(log.contains("Add data job: downloadData => 1/5_sea/5/mid_sst+"));
    // The same key, while the first download is still waiting, is refused: false and an error in
    // the log.
    EXPECT_FALSE(engine.loadGranuleData(granule.resolutions[1], {"sst"}, granule.id(), granule.dataModel, cfg, sea));
    EXPECT_TRUE(log.contains("Could not load data", "error"));
    releaseWorker();
    auto jobs = finish();
    // No datastream serves the local source: the job ends without data.
    EXPECT_TRUE(log.contains("Could not find a suitable datastream plugin for source 1", "error"));
    EXPECT_TRUE(jobs.empty());
}

TEST_F(DataRoadTest, OneLoadAtATimePerRenderable)
{
    // The worker is kept busy: the render set is rebuilt while the load waits,
    // as a tick or a camera move does several times.
    ASSERT_TRUE(holdWorker());
    for (int i = 0; i < 3; ++i)
        engine.updateRenderSet();
    // The first rebuild starts the load of the 2 m level; the next two find it still pending and
    // start nothing.
    EXPECT_EQ(log.count("Will try to load data from sea/5/mid"), 1u);
    EXPECT_EQ(log.count("Already loading sea/5/mid"), 2u);
    // Once its job has ended (here without data: no plug-in serves the
    // source), the load may be asked again. The one worker runs the marker
    // only after the load's job.
    std::promise<void> reached;
    // The marker fulfils reached when the worker gets to it, which can only be after the held job
    // and the pending load.
    DataLoadingJob marker("loadData", [&reached](const std::string&) { reached.set_value(); });
    std::string id;
    ASSERT_TRUE(pool.addJob(marker, id));
    releaseWorker();
    // The 60-second bound only keeps a stuck worker from hanging the run.
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(log.contains("Could not find a suitable datastream plugin for source 1"));
    // The load has ended, so this rebuild asks for it again and logs the second attempt.
    engine.updateRenderSet();
    EXPECT_EQ(log.count("Will try to load data from sea/5/mid"), 2u);
    finish();
    // No refused duplicate and no scheduler refusal occur along the way.
    EXPECT_EQ(log.count("Could not load data"), 0u);
    EXPECT_EQ(log.count("Scheduler refused to add job"), 0u);
}

TEST_F(DataRoadTest, AnotherRenderableOfDataOnItsWayIsLoadedWhenItArrives)
{
    // The wind as arrows and as barbs: two renderables of one granule's data.
    const RenderableId barbs{true, 1, 10, 1, 5, 1};
    ASSERT_TRUE(holdWorker());
    GranuleMetadata granule = seaGranule();
    const RenderingCfg* cfg = engine.renderingControl.model.collectionCfg(kTemperature);
    EXPECT_TRUE(engine.loadGranuleData(granule.resolutions[1], {"sst"}, granule.id(), granule.dataModel, cfg, sea));
    // barbs differs from sea only in its last number. Its request for the same level and field
    // joins the pending download instead of adding a job, and still returns true.
    EXPECT_TRUE(engine.loadGranuleData(granule.resolutions[1], {"sst"}, granule.id(), granule.dataModel, cfg, barbs));
    EXPECT_TRUE(log.contains("Data of sea/5/mid already on its way: loaded when it arrives"));
    // What the download brings; no plug-in serves the local source here.
    storeValues("sea/5/mid", "sst", {1.f, 2.f}, -1.f);
    releaseWorker();
    auto jobs = finish();
    // barbs gets its SetData job from the single download.
    EXPECT_TRUE(setData(jobs, barbs).has_value());
    EXPECT_EQ(log.count("Add data job: downloadData => 1/5_sea/5/mid_sst+"), 1u);
    EXPECT_EQ(log.count("Scheduler refused to add job"), 0u);
    EXPECT_EQ(log.count("Could not load data"), 0u);
}

TEST_F(DataRoadTest, TrajectoryIsLoadedAtEveryZoom)
{
    // The whole globe in view: a drifter of a few kilometres covers no pixel worth the name.
    engine.renderedGranules = {{kTracks, {trackGranule()}}};
    storeValues("tracks/7", "speed", {4.f, -9.f, 8.f}, -9.f);
    // Screen estate would rule out any level here, since 500 pixels at 20000 m span 10000 km.
    services.view.mpp = 20000.f;
    engine.updateRenderSet();
    EXPECT_TRUE(setData(finish(), track).has_value());
    EXPECT_EQ(engine.requestedUris[track], "tracks/7");
    EXPECT_FALSE(log.contains("Granule 1/7 is too small on screen to be loaded"));
}

TEST_F(DataRoadTest, ShownAtTheChosenResolutionLoadsNothing)
{
    storeValues("sea/5/mid", "sst", {1.f, 2.f}, -1.f);
    // The fake view reports sea as shown at 2 m, the level the choice picks, so nothing is
    // requested.
    services.view.show(sea, true, 2.f);
    engine.updateRenderSet();
    EXPECT_TRUE(log.contains("Check if granule is loaded: 1/5 @ 2 => true"));
    EXPECT_EQ(log.count("Will try to load data from sea/5/mid"), 0u);

    services.view.show(sea, true, 8.f); // shown coarser: loaded again
    engine.updateRenderSet();
    // Shown at 8 m no longer matches the chosen 2 m, so the level is loaded again and a SetData
    // job follows.
    EXPECT_TRUE(log.contains("Check if granule is loaded: 1/5 @ 2 => false"));
    EXPECT_TRUE(setData(finish(), sea).has_value());
}

TEST_F(DataRoadTest, CompletionDropsWhatIsShownMeanwhile)
{
    storeValues("sea/5/mid", "sst", {1.f, 2.f}, -1.f);
    GranuleMetadata granule = seaGranule();
    const RenderingCfg* cfg = engine.renderingControl.model.collectionCfg(kTemperature);
    // sea is already shown at 2 m before the job runs; on completion the view is checked again and
    // the result is dropped.
    services.view.show(sea, true, 2.f);
    ASSERT_TRUE(engine.loadGranuleData(granule.resolutions[1], {"sst"}, granule.id(), granule.dataModel, cfg, sea));
    EXPECT_FALSE(setData(finish(), sea).has_value());
    EXPECT_TRUE(log.contains("Job cancelled because data is already there"));
}

TEST_F(DataRoadTest, TrajectoryCarriesPointsValuesAndMask)
{
    // Only the track granule is in view here.
    engine.renderedGranules = {{kTracks, {trackGranule()}}};
    storeValues("tracks/7", "speed", {4.f, -9.f, 8.f}, -9.f);
    engine.updateRenderSet();
    auto data = setData(finish(), track);
    ASSERT_TRUE(data.has_value());
    // A trajectory carries its points and values in the job itself, with no dataSet.
    EXPECT_EQ(data->dataSet, nullptr);
    ASSERT_EQ(data->polylinePoints.size(), 3u);
    // Each control point's second coordinate becomes x and its first becomes y, scaled from
    // degrees to radians: 20 and 10 for the first point.
    EXPECT_FLOAT_EQ(static_cast<float>(data->polylinePoints[0].x), 20.f * 0.017453292f);
    EXPECT_FLOAT_EQ(static_cast<float>(data->polylinePoints[0].y), 10.f * 0.017453292f);
    EXPECT_FLOAT_EQ(static_cast<float>(data->polylinePoints[2].x), -180.f * 0.017453292f);
    // 1 + 0.5 × raw gives 3, -3.5 and 5. -9 is the fill value, so the second point's mask is false
    // although its value is still converted.
    EXPECT_EQ(data->polylineValues, (std::vector<float>{3.f, -3.5f, 5.f}));
    EXPECT_EQ(data->polylineMask, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(log.contains("3 values of tracks/7 as 1 + 0.5\u00a0* raw, 1 missing", "debug"));
}

TEST_F(DataRoadTest, ShortTrajectoryIsRefused)
{
    engine.renderedGranules = {{kTracks, {trackGranule()}}};
    storeValues("tracks/7", "speed", {4.f, 5.f}, -9.f); // three points, two values
    engine.updateRenderSet();
    // The mismatch yields no SetData job at all, only the error.
    EXPECT_FALSE(setData(finish(), track).has_value());
    EXPECT_TRUE(log.contains("Trajectory data of tracks/7 holds 2 values for 3 positions", "error"));
}

TEST_F(DataRoadTest, UserShapesAreLeftToTheGlobe)
{
    // A further collection, 1 in source 1, gets a raster variable and a granule copied from the
    // sea one.
    engine.metadataMediator.registerCollection({1, 1}, collection("User polygons", "shape", RenderRaster),
                                               {renderingCfg({1, 1, 0}, RenderRaster)});
    engine.renderingControl.addRendering({1, 1, 0});
    GranuleMetadata shape = seaGranule();
    shape.collectionId = 1;
    engine.renderedGranules = {{{1, 1}, {shape}}};
    // Drops the jobs of this extra setup so the first job popped is the render set.
    engine.displayQueue.drain();
    engine.updateRenderSet();
    auto jobs = finish();
    ASSERT_FALSE(jobs.empty());
    // The shape is in the render set, yet no data is requested for it.
    EXPECT_EQ(jobs.front().renderSet.size(), 1u);
    EXPECT_TRUE(engine.requestedUris.empty());
}

TEST_F(DataRoadTest, SpatialChangeCountsGranulesAndKeepsItsOwnTable)
{
    int counted = 0;
    engine.renderingControl.model.countsChangedCallback = [&counted] { ++counted; };
    // Two sea granules and an empty track list are counted as 2 and 0.
    engine.updateAfterSpatialChange({{kSea, {seaGranule(), seaGranule()}}, {kTracks, {}}});
    EXPECT_EQ(engine.renderingControl.model.granuleCounts, (std::map<CollectionId, uint32_t>{{kSea, 2}, {kTracks, 0}}));
    // Passing the engine's own table must still leave two sea granules in it; the counts callback
    // fires once per call.
    engine.updateAfterSpatialChange(engine.renderedGranules); // the camera moved
    EXPECT_EQ(engine.renderedGranules.at(kSea).size(), 2u);
    EXPECT_EQ(counted, 2);
}

TEST_F(DataRoadTest, ConfigurationChangeReachesTheMainThread)
{
    RenderingCfg* cfg = engine.renderingControl.model.collectionCfg(kTemperature);
    cfg->opacity = 0.5f;
    // notify with the changed property queues exactly one SetConfig job, carrying the new opacity
    // and the renderable id.
    cfg->notify(RenderingCfgProperty::Opacity);
    auto jobs = finish();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].kind, DisplayJobKind::SetConfig);
    EXPECT_EQ(jobs[0].cfg.opacity, 0.5f);
    EXPECT_EQ(jobs[0].renderableId, cfg->id);
}

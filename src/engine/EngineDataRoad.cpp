// The engine's data road: from the render set to data sets on the display queue.
#include "engine/Engine.h"

#include "engine/IDataStore.h"
#include "engine/IMapView.h"
#include "globe/DataSet.h"
#include "runtime/DataLoadingJob.h"
#include "runtime/DataScheduler.h"
#include "runtime/Log.h"
#include "runtime/ThreadsPool.h"

#include <cmath>
#include <cstring>

namespace Vorlanex {

// What the completion of one load needs, captured when the job is submitted.
struct DataSetLoad {
    // The chosen resolution level, copied whole: its uri is the store key and its grid shapes what
    // is built.
    IDFDescriptor resolution;
    const RenderingCfg* cfg = nullptr; // the registry's, alive for the whole run
    // Taken from cfg at submission, so a later change of method does not switch how this load is
    // built.
    uint8_t renderMethod = RenderRaster;
    RenderableId id;
    std::set<std::string> fields;
    std::shared_ptr<void> lease; // the store keeps the values until the load has used them
};

namespace {

const std::string kSource{"Engine"};
constexpr float kDegreesToRadians = 0.017453292f;

// The built-in user shapes (local collections up to 2) are drawn by the globe itself.
bool isUserShape(const RenderableId& id)
{
    return id.collectionSourceId == 1 && id.collectionId <= 2;
}

float sampleAt(const Image& image, const BucketInfo& info, size_t i)
{
    // Float32 samples are copied out with memcpy, which needs no alignment; any other type
    // converts data()[i] itself.
    if (info.dataType == BucketInfo::Float32) {
        float value = 0.f;
        std::memcpy(&value, image.data() + i * sizeof(float), sizeof(float));
        return value;
    }
    return static_cast<float>(image.data()[i]);
}

} // namespace

void Engine::updateAfterSpatialChange(const std::map<CollectionId, std::vector<GranuleMetadata>>& granules)
{
    if (&granules != &renderedGranules)
        renderedGranules = granules;
    // The counts are rebuilt whole, so collections that left the time window drop out of
    // granuleCounts.
    std::map<CollectionId, uint32_t> counts;
    for (const auto& [collection, list] : renderedGranules)
        counts[collection] = static_cast<uint32_t>(list.size());
    renderingControl.model.granuleCounts = std::move(counts);
    if (renderingControl.model.countsChangedCallback)
        renderingControl.model.countsChangedCallback();
    updateRenderSet();
}

void Engine::updateRenderSet()
{
    // One job value serves two messages: it is queued first as SetRenderSet and later again as
    // Prune, with the same render set.
    DisplayJob job;
    job.kind = DisplayJobKind::SetRenderSet;
    const auto& rows = renderingControl.widgets();
    // A variable is shown for a collection when rendering control has its row and its
    // configuration is marked rendered. Each shown variable is paired with every granule of the
    // window, e.g. 2 variables × 3 granules gives 6 ids.
    for (const auto& [collection, granules] : renderedGranules) {
        std::set<uint32_t> shownVariables;
        for (const auto& [variable, row] : rows) {
            if (variable.collection != collection)
                continue;
            const RenderingCfg* cfg = renderingControl.model.collectionCfg(variable);
            if (cfg == nullptr) {
                logMessage(LogLevel::error, "Rendering control", "Could not find rendering configuration for {}/{}:{}",
                           collection.sourceId, collection.collectionId, variable.variableId);
                logMessage(LogLevel::error, kSource, "No selected variable found for collection {}/{}",
                           collection.sourceId, collection.collectionId);
                logMessage(LogLevel::error, kSource, "Failed to update render set with collection {}/{}",
                           collection.sourceId, collection.collectionId);
                // A missing configuration aborts the whole update before anything is queued: no
                // render set, no loads and no prune.
                return;
            }
            if (cfg->rendered)
                shownVariables.insert(variable.variableId);
        }
        for (uint32_t variable : shownVariables)
            for (const auto& granule : granules)
                job.renderSet.insert(RenderableId(true, collection.sourceId, collection.collectionId,
                                                  granule.sourceId, granule.granuleId, variable));
    }
    displayQueue.addJob(job);

    // Loads are started only after the render set has been queued.
    for (const auto& id : job.renderSet) {
        if (isUserShape(id))
            continue;
        // Without a view nothing covers any area, and every choice fails.
        float screenResolution = renderer != nullptr ? renderer->metersPerPixel() : 0.f;
        int width = renderer != nullptr ? renderer->viewportWidth() : 0;
        int height = renderer != nullptr ? renderer->viewportHeight() : 0;
        VariableCfg variable;
        if (!metadataMediator.getVariableCfg(id.collection(), id.variableId, variable)) {
            logMessage(LogLevel::error, kSource, "Could not retrieve configuration for {}/{}:{}",
                       id.collectionSourceId, id.collectionId, id.variableId);
            continue;
        }
        auto granules = renderedGranules.find(id.collection());
        if (granules == renderedGranules.end())
            continue;
        // A granule-level id loads only its matching granule; any other id loads every granule of
        // its collection, each under a granule-level id.
        for (const auto& granule : granules->second) {
            if (!id.granuleLevel) {
                RenderableId one(true, id.collectionSourceId, id.collectionId, granule.sourceId, granule.granuleId,
                                 id.variableId);
                loadRenderable(one, granule, variable, screenResolution, width, height);
            } else if (granule.sourceId == id.granuleSourceId && granule.granuleId == id.granuleId) {
                loadRenderable(id, granule, variable, screenResolution, width, height);
                break;
            }
        }
    }

    // What is shown now keeps its values in the store; the rest may make room.
    if (IDataStore* store = dataMediator.dataStore()) {
        // The shown keys are the last requested URI of each shown renderable, including URIs whose
        // data is still loading.
        std::set<std::string> shownKeys;
        for (const auto& id : job.renderSet) {
            auto uri = requestedUris.find(id);
            if (uri != requestedUris.end())
                shownKeys.insert(uri->second);
        }
        store->setShown(std::move(shownKeys));
    }

    job.kind = DisplayJobKind::Prune;
    displayQueue.addJob(job);
}

void Engine::loadRenderable(const RenderableId& id, const GranuleMetadata& granule, const VariableCfg& variable,
                            float screenResolution, int width, int height)
{
    bool found = false;
    const RenderingCfg* cfg =
        renderingControl.model.getCfg(id.collection(), id.granuleSourceId, id.granuleId, id.variableId, found);
    if (!found || cfg == nullptr) {
        logMessage(LogLevel::error, kSource, "Could not retrieve rendering cfg for {}/{}:{} @ {}.{}",
                   id.collectionSourceId, id.collectionId, id.variableId, id.granuleSourceId, id.granuleId);
        return;
    }
    int chosen = selectResolution(granule, screenResolution, width, height, cfg->renderMethod == RenderTrajectory);
    if (chosen < 0)
        return;
    const IDFDescriptor& resolution = granule.resolutions[static_cast<size_t>(chosen)];
    // Recorded before the shown check, so requestedUris names the chosen level even when nothing
    // needs loading; extraction and picking read it.
    requestedUris[id] = resolution.uri;
    // A renderable drawn at this resolution, or drawn without a data set, needs no load.
    bool shown = isShown(id, resolution.resolution);
    logMessage(LogLevel::debug, kSource, "Check if granule is loaded: {}/{} @ {} => {}", id.granuleSourceId,
               id.granuleId, resolution.resolution, shown);
    if (shown)
        return;
    {
        std::lock_guard lock(_loadsMutex);
        if (_loadsInFlight.count({id, resolution.uri}) != 0) {
            logMessage(LogLevel::debug, kSource, "Already loading {}", resolution.uri);
            return;
        }
    }
    loadGranuleData(resolution, variable.fields, granule.id(), granule.dataModel, cfg, id);
}

int Engine::selectResolution(const GranuleMetadata& granule, float screenResolution, int width, int height,
                             bool anySize) const
{
    const auto& list = granule.resolutions;
    const int count = static_cast<int>(list.size());
    auto fail = [&granule]() {
        logMessage(LogLevel::error, kSource, "Failed to select a resolution for granule {}/{}", granule.sourceId,
                   granule.granuleId);
        return -1;
    };
    // The viewport diagonal in metres: 1920×1080 at 100 m per pixel gives about 2203 × 100 =
    // 220,290 m.
    const float screenEstate = static_cast<float>(
        std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height) * screenResolution);
    // A zero or NaN estate, as with no renderer or an empty viewport, fails like an empty level
    // list.
    if (count == 0 || !(screenEstate > 0.f))
        return fail();
    logMessage(LogLevel::debug, kSource, "Select resolution for {}/{} @ {}", granule.sourceId, granule.granuleId,
               screenResolution);

    int skipped = 0;
    // Walks from the last level, the coarsest, toward the first. The first level finer than a
    // screen pixel is taken if it covers enough of the screen; otherwise the level walked just
    // before it is taken.
    for (int i = count - 1; i >= 0; --i) {
        const IDFDescriptor& candidate = list[static_cast<size_t>(i)];
        if (candidate.width > maxTextureSize || candidate.height > maxTextureSize) {
            logMessage(LogLevel::error, kSource,
                       "A resolution was skipped because the GPU would not have been able to handle it");
            ++skipped;
            continue;
        }
        const float d = screenResolution - candidate.resolution;
        logMessage(LogLevel::debug, kSource, "Check res {}: 0 < {} ? {}", candidate.resolution, d, d > 0.f);
        // d not above 0, NaN included, means this level is no finer than a screen pixel, so the
        // walk goes on to finer ones.
        if (!(d > 0.f))
            continue;
        // Finer than a screen pixel: enough of the screen must be covered for
        // this resolution to be worth its texture.
        const uint32_t squares = candidate.width * candidate.width + candidate.height * candidate.height;
        // The level's diagonal in metres: 3000×4000 pixels at 250 m gives 5000 × 250 = 1,250,000
        // m.
        const float granuleEstate =
            static_cast<float>(std::sqrt(static_cast<double>(squares)) * static_cast<double>(candidate.resolution));
        logMessage(LogLevel::debug, kSource, "Screen estate: {}m / {}m => {}", granuleEstate, screenEstate,
                   settings.minGranuleScreenEstate);
        // With the numbers above the ratio is 1,250,000 / 220,290 ≈ 5.7, compared against the
        // configured minimum.
        if (settings.minGranuleScreenEstate <= granuleEstate / screenEstate)
            return i;
        // Too small but not the coarsest: the coarser level walked just before is returned.
        if (i < count - 1)
            return i + 1;
        if (anySize)
            return i;
        // Not worth a texture at this zoom: nothing is wrong, it shows closer up.
        logMessage(LogLevel::debug, kSource, "Granule {}/{} is too small on screen to be loaded", granule.sourceId,
                   granule.granuleId);
        return -1;
    }
    logMessage(LogLevel::debug, kSource, "Use first resolution by default");
    if (skipped >= count) // no resolution fits the GPU
        return fail();
    // With no level finer than a pixel, the result is index skipped: when the oversized levels are
    // the first ones, e.g. levels 0 and 1 of 4, that gives level 2.
    return skipped;
}

bool Engine::isShown(const RenderableId& id, float resolution) const
{
    bool isDataSet = false;
    float shownResolution = 0.f;
    if (renderer == nullptr || !renderer->shownResolution(id, isDataSet, shownResolution))
        return false;
    // A renderable drawn without a data set counts as shown at any resolution.
    return !isDataSet || shownResolution == resolution;
}

bool Engine::loadGranuleData(const IDFDescriptor& resolution, const std::set<std::string>& fields,
                             const GranuleId& granule, const DataModel& model, const RenderingCfg* cfg,
                             const RenderableId& id)
{
    IDataStore* store = dataMediator.dataStore();
    // The lease is taken here, at submission, and travels with the completion's copy of load.
    DataSetLoad load{resolution, cfg, cfg != nullptr ? cfg->renderMethod : uint8_t{RenderRaster}, id, fields,
                     store != nullptr ? store->reserve(resolution.uri) : nullptr};
    std::function<void()> completion = [this, load]() { completeLoad(load); };
    logMessage(LogLevel::debug, kSource, "Will try to load data from {}", resolution.uri);

    // Only the fields the store lacks for this URI are asked of the plug-in; without a store every
    // field counts as missing.
    std::set<std::string> missing;
    for (const auto& field : fields)
        if (store == nullptr || !store->hasData(resolution.uri, field))
            missing.insert(field);
    const bool allPresent = missing.empty();

    // The load counts as in flight from its acceptance to the end of its body,
    // whether that brought data or not.
    const std::pair<RenderableId, std::string> key{id, resolution.uri};
    // A load with nothing missing gets an empty download key and never touches _downloadsAwaited.
    const std::string download =
        allPresent ? std::string()
                   : DataScheduler::downloadKey(granule.sourceId, granule.granuleId, resolution.uri, missing);
    bool marked = false;
    bool awaits = false;
    {
        std::lock_guard lock(_loadsMutex);
        // When the key is already in flight, marked stays false, and this load neither waits nor
        // registers a download.
        marked = _loadsInFlight.insert(key).second;
        auto awaited = marked && !allPresent ? _downloadsAwaited.find(download) : _downloadsAwaited.end();
        // Another renderable is already downloading the same data. Instead of a second job, a
        // closure is queued that runs this completion when that download's job ends, if every
        // missing field is in the store by then.
        if (awaited != _downloadsAwaited.end()) {
            awaited->second.push_back([this, key, store, missing, completion] {
                bool arrived = true;
                for (const auto& field : missing)
                    arrived = arrived && store->hasData(key.second, field);
                if (arrived)
                    completion();
                else // its download said why
                    logMessage(LogLevel::debug, kSource, "Download of {} brought no data", key.second);
                // This closure runs after the downloading job has released _loadsMutex, so locking
                // it again here does not deadlock.
                std::lock_guard lock(_loadsMutex);
                _loadsInFlight.erase(key);
            });
            awaits = true;
        } else if (marked && !allPresent) {
            // The first load of this download: an empty waiting list marks it as on its way for
            // later callers.
            _downloadsAwaited.try_emplace(download);
        }
    }
    if (awaits) {
        logMessage(LogLevel::debug, kSource, "Data of {} already on its way: loaded when it arrives", resolution.uri);
        return true;
    }

    Job::Body body = dataMediator.loadData(granule, resolution.uri, missing, model, completion);
    DataLoadingJob job(allPresent ? "loadData" : "downloadData",
                       [this, key, body, download, marked](const std::string& argument) {
                           // The body runs first; only after it returns is the in-flight mark
                           // removed, and the loads waiting on this download run outside the lock.
                           body(argument);
                           std::vector<std::function<void()>> waiting;
                           {
                               std::lock_guard lock(_loadsMutex);
                               _loadsInFlight.erase(key);
                               auto awaited = marked && !download.empty() ? _downloadsAwaited.find(download)
                                                                          : _downloadsAwaited.end();
                               if (awaited != _downloadsAwaited.end()) {
                                   waiting = std::move(awaited->second);
                                   _downloadsAwaited.erase(awaited);
                               }
                           }
                           for (const auto& load : waiting)
                               load();
                       });
    if (!allPresent) {
        job.granuleSourceId = granule.sourceId;
        job.granuleId = granule.granuleId;
        job.uri = resolution.uri;
        job.fields = missing;
    }
    std::string jobId;
    if (dataPool == nullptr || store == nullptr || !dataPool->addJob(job, jobId)) {
        // On refusal, the marks made above are undone so that the next render-set pass can ask
        // again; with marked false they belong to another load and stay.
        if (marked) {
            std::lock_guard lock(_loadsMutex);
            _loadsInFlight.erase(key);
            _downloadsAwaited.erase(download);
        }
        logMessage(LogLevel::error, kSource, "Could not load data");
        return false;
    }
    return true;
}

void Engine::completeLoad(const DataSetLoad& load)
{
    const float resolution = load.resolution.resolution;
    // Checked again at completion, since the view or the display queue may have received this
    // resolution while the job ran.
    if (isShown(load.id, resolution)) {
        logMessage(LogLevel::debug, kSource, "Job cancelled because data is already there");
        return;
    }
    if (displayQueue.contains(load.id, resolution)) {
        logMessage(LogLevel::debug, kSource, "Job cancelled because data is already being sent to the renderer");
        return;
    }
    CollectionCfg collection;
    if (!metadataMediator.getCollectionCfg(load.id.collection(), collection)) {
        logMessage(LogLevel::error, kSource, "Job cancelled due to an error while load the collection configuration");
        return;
    }
    logMessage(LogLevel::debug, kSource, "LOAD GRANULE DATA FOR {}", load.resolution.uri);
    BucketInfo info;
    bool found = false;
    IDataStore* store = dataMediator.dataStore();
    // load.fields is asked for as a whole, and found must be set for the values to be used.
    ImageHandle values = store != nullptr ? store->getData(load.resolution.uri, load.fields, info, found) : nullptr;
    if (values == nullptr || !found) {
        logMessage(LogLevel::error, kSource, "Getting data from the store failed for {}", load.resolution.uri);
        return;
    }

    DisplayJob job;
    job.kind = DisplayJobKind::SetData;
    job.sourceCfg = load.cfg;
    job.renderableId = load.id;
    job.resolution = resolution;
    const Grid& grid = load.resolution.grid;
    // A trajectory becomes a polyline of its ground control points, converted from degrees to
    // radians, longitude first.
    if (load.renderMethod == RenderTrajectory) {
        job.polylinePoints.reserve(grid.gcps.size());
        for (const auto& gcp : grid.gcps)
            job.polylinePoints.emplace_back(gcp.lon * kDegreesToRadians, gcp.lat * kDegreesToRadians);
        // Values are attached only for single-channel data; otherwise the polyline is queued with
        // its points alone.
        if (info.channels == 1) {
            const size_t samples = values->byteSize() / info.bytesPerSample();
            // At least one sample per position is needed: 100 positions with 80 samples drop the
            // whole job, points included.
            if (samples < grid.nx) {
                logMessage(LogLevel::error, kSource, "Trajectory data of {} holds {} values for {} positions",
                           load.resolution.uri, samples, grid.nx);
                return;
            }
            const float offset = info.offsets.empty() ? 0.f : info.offsets[0];
            const float scale = info.scaleFactors.empty() ? 1.f : info.scaleFactors[0];
            const bool hasFill = !info.fillValues.empty();
            size_t missing = 0;
            for (size_t i = 0; i < grid.nx; ++i) {
                const float raw = sampleAt(*values, info, i);
                // The value is raw × scale + offset, but the mask compares the raw value with the
                // fill, so raw 255 with fill 255 is masked whatever the scale.
                const float value = raw * scale + offset;
                job.polylineValues.push_back(value);
                job.polylineMask.push_back(!hasFill || !(raw == info.fillValues[0]));
                missing += job.polylineMask.back() ? 0 : 1;
            }
            // One line per trajectory: a line per value costs more than the values.
            logMessage(LogLevel::debug, "GPUDataBuilder", "{} values of {} as {} + {}\u00a0* raw, {} missing",
                       job.polylineValues.size(), load.resolution.uri, offset, scale, missing);
        }
    } else {
        // Every other method hands the raw values to the GPU data builder, and job.dataSet takes
        // the object it returns.
        job.dataSet.reset(gpuDataBuilder.build(values->data(), info, collection, load.id, grid, resolution));
    }
    displayQueue.addJob(job);
}

void Engine::updateRenderingCfg(const RenderingCfg* cfg)
{
    if (cfg == nullptr)
        return;
    DisplayJob job;
    job.kind = DisplayJobKind::SetConfig;
    job.cfg = *cfg;
    job.renderableId = cfg->id;
    displayQueue.addJob(job);
}

} // namespace Vorlanex

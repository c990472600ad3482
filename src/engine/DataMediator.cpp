/*
 * Turns a granule load into a job body. On the data worker, the body asks the datastream plug-in
 * of the granule's source for the missing fields, hands whatever it produced to the data store and
 * then runs the completion. init must supply the store and the sources model before a body runs.
 * With either absent, or with no plug-in instance, the body logs and returns without calling the
 * completion.
 */
#include "engine/DataMediator.h"

#include "engine/IDataStore.h"
#include "engine/PluginCall.h"
#include "engine/SourcesControlModel.h"
#include "runtime/Log.h"

namespace Vorlanex {

namespace {
const std::string kSource{"DataMediator"};
}

void DataMediator::init(IDataStore* dataStore, SourcesControlModel* sources)
{
    _dataStore = dataStore;
    _sources = sources;
}

Job::Body DataMediator::loadData(const GranuleId& granule, const std::string& uri,
                                 const std::set<std::string>& missingFields, DataModel model,
                                 const std::function<void()>& onLoaded)
{
    // The arguments are captured by value because the body runs later on another thread; the
    // mediator itself must outlive every body it built.
    return [this, granule, uri, missingFields, model, onLoaded](const std::string&) {
        run(granule, uri, missingFields, model, onLoaded);
    };
}

void DataMediator::run(const GranuleId& granule, const std::string& uri, const std::set<std::string>& missingFields,
                       DataModel model, const std::function<void()>& onLoaded)
{
    logMessage(LogLevel::debug, kSource, "IN A THREAD");
    if (missingFields.empty()) {
        if (onLoaded)
            onLoaded();
        return;
    }
    bool found = false;
    DatastreamHandle* datastream = _sources != nullptr ? _sources->getDatastream(granule.sourceId, found) : nullptr;
    if (datastream == nullptr || datastream->instance == nullptr || _dataStore == nullptr) {
        logMessage(LogLevel::error, kSource, "Could not find a suitable datastream plugin for source {}",
                   granule.sourceId);
        return;
    }
    logMessage(LogLevel::debug, kSource, "Load data from plugin: granule = {}/{}", granule.sourceId, granule.granuleId);
    logMessage(LogLevel::debug, kSource, "Load data from plugin: uri = {}", uri);
    logMessage(LogLevel::debug, kSource, "Load data from plugin: missing fields = {}", missingFields.size());
    logMessage(LogLevel::debug, kSource, "Load data from plugin: model = {}", static_cast<int>(model));
    // The plug-in fills a storage of its own: the main thread reads the same
    // key in the store meanwhile, and storeFields is the guarded hand-over.
    FieldStorage loaded;
    // threw starts true and turns false only once loadData has returned, so when callPlugin comes
    // back without that return, the fields filled so far are discarded below.
    bool threw = true;
    bool complete = callPlugin(datastream->name, "loadData", false, [&] {
        bool result = datastream->instance->loadData(granule, uri, missingFields, model, loaded);
        threw = false;
        return result;
    });
    if (threw)
        loaded.clear(); // half-made fields are not kept
    logMessage(LogLevel::debug, kSource, "Data loading complete? {}", complete);
    if (!loaded.empty())
        _dataStore->storeFields(uri, loaded, Retention::Reloadable); // the plug-in can load them again
    // Fields stored above stay in the store even when the plug-in reports the load incomplete, but
    // only a complete load runs the completion.
    if (!complete) {
        logMessage(LogLevel::error, kSource, "No extracted data");
        return;
    }
    if (onLoaded)
        onLoaded();
}

} // namespace Vorlanex

/*
 * Creates one instance per catalogue, index or datastream plug-in and binds each source, by URI,
 * to the first instance of each kind that accepts it. addSource gives the URI an id and binds all
 * three kinds through bind, which asks instances in list order and caches the answer. A source
 * that any kind refuses is forgotten. Bindings point into std::list handles, whose elements keep
 * their addresses while others are added or removed, and releasePlugins clears the bindings before
 * the lists.
 */
#include "engine/SourcesControlModel.h"

#include "engine/PluginCall.h"
#include "runtime/Log.h"

namespace Vorlanex {

namespace {

const std::string kSource{"SourcesControlModel"};

template <typename T>
void createInstance(std::list<dynamic<T>>& handles, const char* kind, const PluginInfo& entry,
                    const Settings& settings)
{
    handles.emplace_front(kind, entry.name, entry.version);
    if (!handles.front().create()) {
        // A handle without an instance could serve nothing: it is not kept.
        handles.pop_front();
        return;
    }
    // The result of init means nothing, but an instance whose initialisation
    // threw halfway is in no state to serve.
    auto& handle = handles.front();
    const bool thrown = !callPlugin(handle.name, "init", false, [&handle, &settings] {
        handle.instance->init(settings);
        return true;
    });
    if (thrown)
        handles.pop_front();
}

} // namespace

void SourcesControlModel::initPlugins(PluginsManager& manager, const Settings& settings)
{
    logMessage(LogLevel::debug, kSource, "*** Init plugins for sources ***");
    // Registry order decides list order: each instance goes to the front, so the last created
    // instance of a kind is asked first by bind.
    for (const auto& [path, entry] : manager.registry()) {
        logMessage(LogLevel::debug, kSource, "Check plugin {}", path);
        // A copy: loading the library again reads its texts into the entry.
        const PluginInfo described = entry;
        if (described.api == "catalogue") {
            logMessage(LogLevel::debug, kSource, "Catalogue plugin found: {}", described.name);
            createInstance(_catalogues, "catalogue", described, settings);
        } else if (described.api == "index") {
            logMessage(LogLevel::debug, kSource, "Index plugin found: {}", described.name);
            createInstance(_indexes, "index", described, settings);
        } else if (described.api == "datastream") {
            logMessage(LogLevel::debug, kSource, "Datastream plugin found: {}", described.name);
            createInstance(_datastreams, "datastream", described, settings);
        } else {
            logMessage(LogLevel::debug, kSource, "Unsuitable plugin: API = {}", described.api);
        }
    }
}

void SourcesControlModel::releasePlugins()
{
    // Bindings are cleared before the lists they point into, so no binding outlives its handle.
    std::lock_guard lock(_mutex);
    _catalogueBySource.clear();
    _catalogues.clear();
    _indexBySource.clear();
    _indexes.clear();
    _datastreamBySource.clear();
    _datastreams.clear();
}

// A new binding of the kinds that announce one is logged as "<kind> found".
template <typename T>
dynamic<T>* SourcesControlModel::bind(std::list<dynamic<T>>& handles, std::map<uint32_t, dynamic<T>*>& bindings,
                                      uint32_t sourceId, bool& found, const char* announced)
{
    // The mutex is held through the canHandle calls, so other model calls wait until the plug-ins
    // answer.
    std::lock_guard lock(_mutex);
    found = false;
    auto bound = bindings.find(sourceId);
    // A cached binding is returned without asking any plug-in again.
    if (bound != bindings.end()) {
        found = true;
        return bound->second;
    }
    auto uri = _uriById.find(sourceId);
    if (uri == _uriById.end()) {
        logMessage(LogLevel::error, "SourcesManager", "Could not find URI for source {}", sourceId);
        return nullptr;
    }
    // Handles without an instance are skipped, and the first whose canHandle succeeds through
    // callPlugin is cached for the source.
    for (auto& handle : handles) {
        if (handle.instance != nullptr &&
            callPlugin(handle.name, "canHandle", false, [&] { return handle.instance->canHandle(uri->second); })) {
            bindings[sourceId] = &handle;
            found = true;
            // Catalogue lookups pass null here and log nothing.
            if (announced != nullptr)
                logMessage(LogLevel::debug, "SourceControlModel", "{} found for source {}", std::string(announced),
                           sourceId);
            return &handle;
        }
    }
    return nullptr;
}

CatalogueHandle* SourcesControlModel::getCatalogue(uint32_t sourceId, bool& found)
{
    return bind(_catalogues, _catalogueBySource, sourceId, found, nullptr);
}

IndexHandle* SourcesControlModel::getIndex(uint32_t sourceId, bool& found)
{
    return bind(_indexes, _indexBySource, sourceId, found, "Index");
}

DatastreamHandle* SourcesControlModel::getDatastream(uint32_t sourceId, bool& found)
{
    return bind(_datastreams, _datastreamBySource, sourceId, found, "Datastream");
}

bool SourcesControlModel::contains(const std::string& uri) const
{
    std::lock_guard lock(_mutex);
    return _sourcesByUri.count(uri) != 0;
}

bool SourcesControlModel::addSource(const std::string& uri, uint32_t& id)
{
    {
        std::lock_guard lock(_mutex);
        // The id is read here but counted only after all three kinds bound, so a refused source
        // leaves its id to the next one: a first source refused at 2 leaves the next URI also at
        // 2, and its success moves _nextSourceId to 3.
        id = _nextSourceId;
        // An existing entry for the URI is overwritten, and SourcesControl::addSource checks
        // contains first.
        _sourcesByUri[uri] = SourceInfo{id, uri, uri, {}};
        _uriById[id] = uri;
    }
    bool found = false;
    getCatalogue(id, found);
    if (!found)
        logMessage(LogLevel::error, "SourcesManager", "Could not find a suitable plugin for the catalogue of source {}", id);
    // Each kind is tried only while the previous ones were found, so the first refusal ends the
    // chain.
    if (found) {
        getIndex(id, found);
        if (!found)
            logMessage(LogLevel::error, "SourcesManager", "Could not find a suitable plugin for the index of source {}", id);
    }
    if (found) {
        getDatastream(id, found);
        if (!found)
            logMessage(LogLevel::error, "SourcesManager",
                       "Could not find a suitable plugin for the datastream of source {}", id);
    }
    if (!found) {
        forget(id, uri);
        return false;
    }
    std::lock_guard lock(_mutex);
    _nextSourceId += 1;
    return true;
}

// Erases whatever bindings the id got before the refusal, while the handles themselves stay in
// their lists.
void SourcesControlModel::forget(uint32_t id, const std::string& uri)
{
    std::lock_guard lock(_mutex);
    _sourcesByUri.erase(uri);
    _uriById.erase(id);
    _catalogueBySource.erase(id);
    _indexBySource.erase(id);
    _datastreamBySource.erase(id);
}

} // namespace Vorlanex

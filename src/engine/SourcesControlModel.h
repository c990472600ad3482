#pragma once

#include "engine/ICatalogueServiceConnector.h"
#include "engine/IDatastreamServiceConnector.h"
#include "engine/IIndexServiceConnector.h"
#include "engine/PluginsManager.h"
#include "engine/SourceInfo.h"
#include "engine/dynamic.h"
#include "runtime/Settings.h"

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

namespace Vorlanex {

using CatalogueHandle = dynamic<ICatalogueServiceConnector>;
using IndexHandle = dynamic<IIndexServiceConnector>;
using DatastreamHandle = dynamic<IDatastreamServiceConnector>;

// The sources and the plug-in instances that serve them. Plug-in sources get
// ids from 2 upwards; each is bound, per kind, to the first instance that
// accepts its URI. The bindings are guarded: they fill on first use from
// whichever thread asks.
class SourcesControlModel {
public:
    SourcesControlModel() = default;
    virtual ~SourcesControlModel() = default;
    SourcesControlModel(const SourcesControlModel&) = delete;
    SourcesControlModel& operator=(const SourcesControlModel&) = delete;

    // One instance per registered plug-in of a known kind, each initialised
    // with settings; the most recently created first in its list. The three
    // dynamic<T>::manager pointers must already point to manager.
    void initPlugins(PluginsManager& manager, const Settings& settings);
    // Unbinds the sources and deletes the instances, kind by kind.
    void releasePlugins();

    // The handle bound to the source, or null (found false).
    CatalogueHandle* getCatalogue(uint32_t sourceId, bool& found);
    IndexHandle* getIndex(uint32_t sourceId, bool& found);
    DatastreamHandle* getDatastream(uint32_t sourceId, bool& found);

    bool contains(const std::string& uri) const;
    // Gives the URI the next id and binds the three kinds. When a kind finds
    // no instance nothing of the source stays: URI, id and bindings.
    bool addSource(const std::string& uri, uint32_t& id);

    const std::map<uint32_t, std::string>& uriById() const { return _uriById; }
    const std::map<std::string, SourceInfo>& sourcesByUri() const { return _sourcesByUri; }
    uint32_t nextSourceId() const { return _nextSourceId; }

    std::list<CatalogueHandle>& catalogues() { return _catalogues; }
    std::list<IndexHandle>& indexes() { return _indexes; }
    std::list<DatastreamHandle>& datastreams() { return _datastreams; }

private:
    template <typename T>
    dynamic<T>* bind(std::list<dynamic<T>>& handles, std::map<uint32_t, dynamic<T>*>& bindings, uint32_t sourceId,
                     bool& found, const char* announced);
    void forget(uint32_t id, const std::string& uri);

    std::map<uint32_t, std::string> _uriById;
    std::map<std::string, SourceInfo> _sourcesByUri;
    uint32_t _nextSourceId = 2;
    std::list<CatalogueHandle> _catalogues;
    std::list<IndexHandle> _indexes;
    std::list<DatastreamHandle> _datastreams;
    std::map<uint32_t, CatalogueHandle*> _catalogueBySource;
    std::map<uint32_t, IndexHandle*> _indexBySource;
    std::map<uint32_t, DatastreamHandle*> _datastreamBySource;
    mutable std::mutex _mutex;
};

} // namespace Vorlanex

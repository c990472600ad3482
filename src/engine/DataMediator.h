#pragma once

#include "data/DataModel.h"
#include "data/GranuleId.h"
#include "runtime/Job.h"

#include <functional>
#include <set>
#include <string>

namespace Vorlanex {

class IDataStore;
class SourcesControlModel;

// Builds the bodies of the data-loading jobs: fields missing from the data
// store are asked from the datastream plug-in of the granule's source, then the
// completion runs. The bodies run on the data worker.
class DataMediator {
public:
    DataMediator() = default;
    virtual ~DataMediator() {}
    DataMediator(const DataMediator&) = delete;
    DataMediator& operator=(const DataMediator&) = delete;

    void init(IDataStore* dataStore, SourcesControlModel* sources);
    IDataStore* dataStore() const { return _dataStore; }

    // The body of the job that loads missingFields of the granule at uri; with
    // nothing missing it only calls onLoaded.
    Job::Body loadData(const GranuleId& granule, const std::string& uri, const std::set<std::string>& missingFields,
                       DataModel model, const std::function<void()>& onLoaded);

private:
    void run(const GranuleId& granule, const std::string& uri, const std::set<std::string>& missingFields,
             DataModel model, const std::function<void()>& onLoaded);

    IDataStore* _dataStore = nullptr;
    SourcesControlModel* _sources = nullptr;
};

} // namespace Vorlanex

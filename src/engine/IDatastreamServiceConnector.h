#pragma once

#include "data/DataModel.h"
#include "data/GranuleId.h"
#include "engine/FieldStorage.h"
#include "runtime/Settings.h"

#include <set>
#include <string>

namespace Vorlanex {

// A datastream plug-in: loads the fields of one granule at one resolution.
class IDatastreamServiceConnector {
public:
    virtual ~IDatastreamServiceConnector() = default;

    virtual bool init(const Settings& settings) = 0;
    // True when storage holds a bucket for every requested field afterwards.
    virtual bool loadData(const GranuleId& granule, const std::string& uri, const std::set<std::string>& fields,
                          DataModel model, FieldStorage& storage) = 0;
    virtual bool canHandle(const std::string& uri) = 0;
};

} // namespace Vorlanex

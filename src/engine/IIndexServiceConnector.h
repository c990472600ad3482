#pragma once

#include "data/CollectionId.h"
#include "data/EventsCoverage.h"
#include "data/GranuleMetadata.h"
#include "engine/GranuleSearchQuery.h"
#include "runtime/Settings.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex {

// An index service: granule searches by time and the days that hold data.
// Times are seconds here; granule start and stop are milliseconds.
class IIndexServiceConnector {
public:
    virtual ~IIndexServiceConnector() = default;

    virtual bool init(const Settings& settings) = 0;
    // Appends the granules that overlap the window (and contain the current
    // time for collections flagged mustBeCurrent).
    virtual bool searchGranules(const GranuleSearchQuery& query, std::vector<GranuleMetadata>& found) = 0;
    // (hasPrevious, hasNext); previous and next are written only when found.
    virtual std::pair<bool, bool> searchPrevNext(uint64_t current, const std::set<CollectionId>& collections,
                                                 uint64_t& previous, uint64_t& next, uint64_t minDelta) = 0;
    virtual bool searchClosestBound(uint64_t current, const std::set<CollectionId>& collections, uint64_t& bound) = 0;
    virtual bool getCoverage(const std::set<CollectionId>& collections, EventsCoverage& coverage) = 0;
    virtual bool getCollectionCoverage(const CollectionId& collection, EventsCoverage& coverage) = 0;
    virtual bool canHandle(const std::string& uri) = 0;
};

} // namespace Vorlanex

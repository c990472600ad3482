#pragma once

#include "engine/GranulesIndex.h"
#include "engine/IIndexServiceConnector.h"

namespace Vorlanex {

// The index service of the local source (id 1), over its granules index.
// Only the collection part of a CollectionId is compared: every granule of the
// index belongs to the local source.
class UserGenerated : public virtual IIndexServiceConnector {
public:
    bool init(const Settings& settings) override;
    bool searchGranules(const GranuleSearchQuery& query, std::vector<GranuleMetadata>& found) override;
    std::pair<bool, bool> searchPrevNext(uint64_t current, const std::set<CollectionId>& collections,
                                         uint64_t& previous, uint64_t& next, uint64_t minDelta) override;
    bool searchClosestBound(uint64_t current, const std::set<CollectionId>& collections, uint64_t& bound) override;
    bool getCoverage(const std::set<CollectionId>& collections, EventsCoverage& coverage) override;
    bool getCollectionCoverage(const CollectionId& collection, EventsCoverage& coverage) override;
    bool canHandle(const std::string& uri) override;

    GranulesIndex index;
};

} // namespace Vorlanex

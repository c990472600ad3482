#pragma once

#include "engine/IDataStore.h"

#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace Vorlanex {

// The data store in memory. Its maps are guarded by one mutex; writers that
// fill a storage obtained from getStorage must not share a key with readers on
// other threads (storeFields is the guarded way).
class InMemoryDataStore : public virtual IDataStore {
public:
    FieldStorage& getStorage(const std::string& key) override;
    const Image* getData(const std::string& key, const std::set<std::string>& fields, BucketInfo& info,
                         bool& found) override;
    bool hasData(const std::string& key, const std::string& field) override;
    void storeFields(const std::string& key, FieldStorage& fields) override;

private:
    const Image* getCombined(const std::string& key, const FieldStorage& storage,
                             const std::set<std::string>& fields, BucketInfo& info, bool& found);

    std::map<std::string, FieldStorage> _storage;
    // (key, fields) -> combination. Kept as the pair itself: keys and field
    // names are the sources' own texts, and any separator may occur in them.
    std::map<std::pair<std::string, std::set<std::string>>, DataBucket> _combined;
    std::list<FieldStorage::node_type> _retired; // replaced fields, kept for readers holding them
    // Combinations of replaced fields, kept for the same readers.
    std::list<decltype(_combined)::node_type> _retiredCombinations;
    std::mutex _mutex;
};

} // namespace Vorlanex

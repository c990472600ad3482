#pragma once

#include "engine/IDataStore.h"

#include <list>
#include <map>
#include <mutex>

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
    std::map<std::string, DataBucket> _combined; // "key:field1,field2" -> combination
    std::list<FieldStorage::node_type> _retired; // replaced fields, kept for readers holding them
    std::mutex _mutex;
};

} // namespace Vorlanex

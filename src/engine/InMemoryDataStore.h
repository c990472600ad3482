#pragma once

#include "engine/IDataStore.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Vorlanex {

// The data store in memory, guarded by one mutex. Reloadable values that
// nothing shows, reserves or reads any more are dropped, least recently used
// first, once everything held exceeds the memory budget.
class InMemoryDataStore : public virtual IDataStore {
public:
    // budget: bytes held before reloadable values are dropped.
    explicit InMemoryDataStore(size_t budget = defaultBudget());
    // A thirty-second of the machine's memory.
    static size_t defaultBudget();

    using IDataStore::storeFields;
    ImageHandle getData(const std::string& key, const std::set<std::string>& fields, BucketInfo& info,
                        bool& found) override;
    bool hasData(const std::string& key, const std::string& field) override;
    void storeFields(const std::string& key, FieldStorage& fields, Retention retention) override;
    std::shared_ptr<void> reserve(const std::string& key) override;
    void setShown(std::set<std::string> keys) override;
    void drawBlocksFrom(std::shared_ptr<BlockPool> pool) override;

    size_t budget() const { return _budget; }
    // Bytes of values held now (replaced values still read elsewhere excluded).
    size_t heldBytes() const;
    std::shared_ptr<BlockPool> blocks() const;

private:
    using Bucket = std::shared_ptr<const DataBucket>;

    struct Entry {
        std::map<std::string, Bucket> fields;
        std::map<std::set<std::string>, Bucket> combined; // field set -> combination
        size_t bytes = 0;
        uint64_t lastUse = 0;
        bool kept = false;
        std::weak_ptr<void> lease;
    };

    Entry& use(const std::string& key);
    void forgetCombinations(Entry& entry, const std::set<std::string>& replaced);
    ImageHandle getCombined(const std::string& key, Entry& entry, const std::set<std::string>& fields,
                            BucketInfo& info, bool& found);
    // Drops reloadable values until the budget holds, except those of `except`.
    void stayWithinBudget(const std::string& except);

    const size_t _budget;
    std::map<std::string, Entry> _entries;
    std::set<std::string> _shown;
    std::shared_ptr<BlockPool> _blocks;
    size_t _held = 0;
    uint64_t _clock = 0;
    mutable std::mutex _mutex;
};

} // namespace Vorlanex

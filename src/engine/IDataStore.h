#pragma once

#include "data/Image.h"
#include "engine/BucketInfo.h"
#include "engine/FieldStorage.h"

#include <memory>
#include <set>
#include <string>

namespace Vorlanex {

class BlockPool;

// A stored image, alive as long as the handle is held, even when the store
// replaces or drops its values meanwhile.
using ImageHandle = std::shared_ptr<const Image>;

// How long stored values stay. Reloadable ones (loaded from a plug-in, which
// can load them again) may be dropped once nothing shows them; kept ones
// (pushed granules, which nothing could load again) stay for the whole run.
enum class Retention { Kept, Reloadable };

// The values of loaded granule fields, by data key (the URI of a resolution
// for loaded granules) and field name.
class IDataStore {
public:
    virtual ~IDataStore() = default;

    // One field, or several combined into one buffer with a channel per field;
    // null when not found.
    virtual ImageHandle getData(const std::string& key, const std::set<std::string>& fields, BucketInfo& info,
                                bool& found) = 0;
    virtual bool hasData(const std::string& key, const std::string& field) = 0;
    // Moves fields filled elsewhere into the key's storage in one guarded step,
    // so that a writer on one thread never races a reader of the same key on
    // another. A field of the same name is replaced; the replaced values are
    // freed once no handle holds them. fields ends empty.
    virtual void storeFields(const std::string& key, FieldStorage& fields, Retention retention) = 0;
    void storeFields(const std::string& key, FieldStorage& fields) { storeFields(key, fields, Retention::Kept); }
    // Keeps the key's values from being dropped until the lease is released:
    // a load decided on values found present must still find them.
    virtual std::shared_ptr<void> reserve(const std::string& key) = 0;
    // The keys of what is shown now, whose values are not dropped.
    virtual void setShown(std::set<std::string> keys) = 0;
    // Where the buffers the store makes itself (combinations of fields) come
    // from and go back to once dropped: the data road's pool.
    virtual void drawBlocksFrom(std::shared_ptr<BlockPool> pool) = 0;
};

} // namespace Vorlanex

#pragma once

#include "data/Image.h"
#include "engine/BucketInfo.h"
#include "engine/FieldStorage.h"

#include <set>
#include <string>

namespace Vorlanex {

// The values of loaded granule fields, by data key (the URI of a resolution
// for loaded granules) and field name. Nothing is ever removed.
class IDataStore {
public:
    virtual ~IDataStore() = default;

    // The key's fields, created empty for a new key; valid for the store's life.
    virtual FieldStorage& getStorage(const std::string& key) = 0;
    // One field, or several combined into one buffer with a channel per field.
    // The image stays valid for the store's life; null when not found.
    virtual const Image* getData(const std::string& key, const std::set<std::string>& fields, BucketInfo& info,
                                 bool& found) = 0;
    virtual bool hasData(const std::string& key, const std::string& field) = 0;
    // Moves fields filled elsewhere into the key's storage in one guarded step,
    // so that a writer on one thread never races a reader of the same key on
    // another. A field of the same name is replaced; the replaced values stay
    // alive, as images already handed out may still be read. fields ends empty.
    virtual void storeFields(const std::string& key, FieldStorage& fields) = 0;
};

} // namespace Vorlanex

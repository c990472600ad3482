#include "engine/InMemoryDataStore.h"

#include "runtime/Log.h"

#include <algorithm>
#include <cstring>

namespace Vorlanex {

namespace {

const std::string kSource{"Data store"};

// A bucket whose image does not hold what its description announces would
// make every reader run past the values: such a field is refused.
bool consistent(const DataBucket& bucket, std::string& why)
{
    const BucketInfo& info = bucket.info;
    const Image& image = bucket.image;
    if (info.channels == 0 || image.data() == nullptr) {
        why = "no values";
        return false;
    }
    if (image.width != info.width || image.height != info.height || image.channels != info.channels) {
        why = fmt::format("{}x{} pixels of {} channels announced, {}x{} of {} held", info.width, info.height,
                          info.channels, image.width, image.height, image.channels);
        return false;
    }
    if (image.bytesPerChannel != info.bytesPerSample()) {
        why = fmt::format("{} bytes per sample held for data type {}", image.bytesPerChannel, info.dataType);
        return false;
    }
    if (info.offsets.size() < info.channels || info.scaleFactors.size() < info.channels ||
        info.fillValues.size() < info.channels) {
        why = fmt::format("{} offsets, {} scale factors and {} fill values for {} channels", info.offsets.size(),
                          info.scaleFactors.size(), info.fillValues.size(), info.channels);
        return false;
    }
    return true;
}

bool checked(const std::string& key, const std::string& field, const DataBucket& bucket)
{
    std::string why;
    if (consistent(bucket, why))
        return true;
    logMessage(LogLevel::error, kSource, "Data for granule {} field {} is inconsistent: {}", key, field, why);
    return false;
}

bool sameShape(const BucketInfo& a, const BucketInfo& b)
{
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           a.bytesPerSample() == b.bytesPerSample() && a.dataType == b.dataType;
}

} // namespace

FieldStorage& InMemoryDataStore::getStorage(const std::string& key)
{
    std::lock_guard lock(_mutex);
    return _storage[key];
}

bool InMemoryDataStore::hasData(const std::string& key, const std::string& field)
{
    std::lock_guard lock(_mutex);
    auto storage = _storage.find(key);
    return storage != _storage.end() && storage->second.count(field) != 0;
}

void InMemoryDataStore::storeFields(const std::string& key, FieldStorage& fields)
{
    std::lock_guard lock(_mutex);
    FieldStorage& storage = _storage[key];
    std::set<std::string> replaced;
    while (!fields.empty()) {
        auto node = fields.extract(fields.begin());
        auto old = storage.find(node.key());
        if (old != storage.end()) {
            replaced.insert(node.key());
            _retired.push_back(storage.extract(old));
        }
        storage.insert(std::move(node));
    }
    // A combination made of a replaced field would serve the old values.
    for (auto combination = _combined.lower_bound({key, {}});
         combination != _combined.end() && combination->first.first == key;) {
        const std::set<std::string>& combined = combination->first.second;
        bool stale = std::any_of(combined.begin(), combined.end(),
                                 [&replaced](const std::string& field) { return replaced.count(field) > 0; });
        auto next = std::next(combination);
        if (stale)
            _retiredCombinations.push_back(_combined.extract(combination));
        combination = next;
    }
}

const Image* InMemoryDataStore::getData(const std::string& key, const std::set<std::string>& fields,
                                        BucketInfo& info, bool& found)
{
    found = false;
    if (fields.empty()) {
        logMessage(LogLevel::error, kSource, "No field requested");
        return nullptr;
    }
    std::lock_guard lock(_mutex);
    auto storage = _storage.find(key);
    if (storage == _storage.end()) {
        logMessage(LogLevel::error, kSource, "Data for granule {}  not found", key);
        return nullptr;
    }
    if (fields.size() > 1)
        return getCombined(key, storage->second, fields, info, found);

    const std::string& field = *fields.begin();
    auto bucket = storage->second.find(field);
    if (bucket == storage->second.end()) {
        logMessage(LogLevel::error, kSource, "Data for granule {} not found for field {}", key, field);
        for (const auto& held : storage->second)
            logMessage(LogLevel::debug, kSource, " - field {}", held.first);
        return nullptr;
    }
    if (!checked(key, field, bucket->second))
        return nullptr;
    info = bucket->second.info;
    found = true;
    return &bucket->second.image;
}

const Image* InMemoryDataStore::getCombined(const std::string& key, const FieldStorage& storage,
                                            const std::set<std::string>& fields, BucketInfo& info, bool& found)
{
    const auto combinedKey = std::make_pair(key, fields);
    auto cached = _combined.find(combinedKey);
    if (cached != _combined.end()) {
        info = cached->second.info;
        found = true;
        return &cached->second.image;
    }

    std::vector<const DataBucket*> parts;
    for (const auto& field : fields) {
        auto bucket = storage.find(field);
        if (bucket == storage.end()) {
            logMessage(LogLevel::error, kSource, "Data for granule {} not found for field {} **", key, field);
            return nullptr;
        }
        if (!checked(key, field, bucket->second))
            return nullptr;
        if (!parts.empty() && !sameShape(parts.front()->info, bucket->second.info)) {
            logMessage(LogLevel::error, kSource, "Data for granule {}: fields {} and {} differ in size or type", key,
                       *fields.begin(), field);
            return nullptr;
        }
        parts.push_back(&bucket->second);
    }
    const BucketInfo& first = parts.front()->info;
    size_t channels = parts.size() * first.channels;
    if (channels > 255) {
        logMessage(LogLevel::error, kSource, "Data for granule {}: too many channels to combine ({})", key, channels);
        return nullptr;
    }

    // Each field's samples keep their whole width: a float field stays floats.
    DataBucket& combination = _combined[combinedKey];
    combination.info.channels = static_cast<uint8_t>(channels);
    combination.info.width = first.width;
    combination.info.height = first.height;
    combination.info.dataType = first.dataType;
    const size_t sample = first.bytesPerSample();
    combination.image.allocate(first.width, first.height, static_cast<unsigned>(channels),
                               static_cast<unsigned>(sample), nullptr);
    if (combination.image.data() == nullptr) {
        _combined.erase(combinedKey);
        return nullptr; // the image has logged why
    }
    combination.image.dataType = first.dataType == BucketInfo::Float32 ? Image::Float32 : Image::UInt8;
    combination.image.filled = true;

    const size_t pixels = size_t{first.width} * first.height;
    const size_t partPixel = first.channels * sample;
    const size_t pixel = channels * sample;
    uint8_t* out = combination.image.data();
    for (size_t i = 0; i < parts.size(); ++i) {
        const uint8_t* in = parts[i]->image.data();
        for (size_t k = 0; k < pixels; ++k)
            std::memcpy(out + k * pixel + i * partPixel, in + k * partPixel, partPixel);
        const BucketInfo& part = parts[i]->info;
        combination.info.offsets.insert(combination.info.offsets.end(), part.offsets.begin(),
                                        part.offsets.begin() + part.channels);
        combination.info.scaleFactors.insert(combination.info.scaleFactors.end(), part.scaleFactors.begin(),
                                             part.scaleFactors.begin() + part.channels);
        combination.info.fillValues.insert(combination.info.fillValues.end(), part.fillValues.begin(),
                                           part.fillValues.begin() + part.channels);
    }
    info = combination.info;
    found = true;
    return &combination.image;
}

} // namespace Vorlanex

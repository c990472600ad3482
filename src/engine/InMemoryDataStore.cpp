/*
 * Keeps the fields loaded for each granule key in memory, hands readers handles that share
 * ownership of the values, and builds and caches multi-field images by interleaving same-shaped
 * fields. Every public method takes the one mutex; use, forgetCombinations, getCombined and
 * stayWithinBudget expect it already held. Byte counts are kept per entry and in _held. Each
 * store, each new combination and each change of the shown set runs stayWithinBudget, which drops
 * whole entries, least recently used first. An entry survives dropping while it is kept, shown,
 * leased through reserve, or is the one just written.
 */
#include "engine/InMemoryDataStore.h"

#include "runtime/Log.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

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
    // bytesPerChannel is the width of one sample in the image; if it differs from what the data
    // type implies, readers would step through the values by the wrong number of bytes.
    if (image.bytesPerChannel != info.bytesPerSample()) {
        why = fmt::format("{} bytes per sample held for data type {}", image.bytesPerChannel, info.dataType);
        return false;
    }
    // getCombined copies the first `channels` entries of each of these lists, so a shorter list
    // would be read past its end.
    if (info.offsets.size() < info.channels || info.scaleFactors.size() < info.channels ||
        info.fillValues.size() < info.channels) {
        why = fmt::format("{} offsets, {} scale factors and {} fill values for {} channels", info.offsets.size(),
                          info.scaleFactors.size(), info.fillValues.size(), info.channels);
        return false;
    }
    return true;
}

// Logs the reason with the granule key and field name. It runs before any bucket is handed out or
// combined.
bool checked(const std::string& key, const std::string& field, const DataBucket& bucket)
{
    std::string why;
    if (consistent(bucket, why))
        return true;
    logMessage(LogLevel::error, kSource, "Data for granule {} field {} is inconsistent: {}", key, field, why);
    return false;
}

// Fields can be interleaved only when every pixel has the same count and width of samples. The
// data type must match too, because the combination carries the first field's type.
bool sameShape(const BucketInfo& a, const BucketInfo& b)
{
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           a.bytesPerSample() == b.bytesPerSample() && a.dataType == b.dataType;
}

// The whole block: one taken from the road's pool may be larger than the values.
size_t bucketBytes(const DataBucket& bucket)
{
    return std::max(bucket.image.byteSize(), bucket.image.blockSize());
}

} // namespace

InMemoryDataStore::InMemoryDataStore(size_t budget) : _budget(budget) {}

// Divides the page count by 32 before multiplying by the page size.
size_t InMemoryDataStore::defaultBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    constexpr size_t fallback = size_t{1} << 30; // when the machine does not say
    if (pages <= 0 || pageSize <= 0)
        return fallback;
    // Example: 4,194,304 pages of 4,096 bytes (16 GiB) give 131,072 × 4,096 bytes = 512 MiB.
    return static_cast<size_t>(pages) / 32 * static_cast<size_t>(pageSize);
}

size_t InMemoryDataStore::heldBytes() const
{
    std::lock_guard lock(_mutex);
    return _held;
}

// Finds or creates the entry for key and stamps it with the next clock value, so it ranks as the
// most recent use. A created entry starts empty and is erased by the next stayWithinBudget unless
// it gains values or a live lease.
InMemoryDataStore::Entry& InMemoryDataStore::use(const std::string& key)
{
    Entry& entry = _entries[key];
    entry.lastUse = ++_clock;
    return entry;
}

// Unlike use, this never creates an entry. A hit still counts as a use for the dropping order.
bool InMemoryDataStore::hasData(const std::string& key, const std::string& field)
{
    std::lock_guard lock(_mutex);
    auto entry = _entries.find(key);
    if (entry == _entries.end() || entry->second.fields.count(field) == 0)
        return false;
    entry->second.lastUse = ++_clock;
    return true;
}

void InMemoryDataStore::drawBlocksFrom(std::shared_ptr<BlockPool> pool)
{
    std::lock_guard lock(_mutex);
    _blocks = std::move(pool);
}

std::shared_ptr<BlockPool> InMemoryDataStore::blocks() const
{
    std::lock_guard lock(_mutex);
    return _blocks;
}

// Every reservation of a key shares one lease token while any holder keeps it alive. Until the
// last holder lets go, stayWithinBudget neither drops nor erases the entry. Once the token has
// expired, the next call makes a fresh one.
std::shared_ptr<void> InMemoryDataStore::reserve(const std::string& key)
{
    std::lock_guard lock(_mutex);
    Entry& entry = use(key);
    std::shared_ptr<void> lease = entry.lease.lock();
    if (!lease) {
        lease = std::make_shared<char>(0);
        entry.lease = lease;
    }
    return lease;
}

// Replaces the whole shown set. Keys no longer in it become droppable at once, since the budget
// check runs here with no exception.
void InMemoryDataStore::setShown(std::set<std::string> keys)
{
    std::lock_guard lock(_mutex);
    _shown = std::move(keys);
    stayWithinBudget({});
}

// Moves every node out of fields, leaving it empty. Retention::Kept is sticky: once an entry is
// kept, a later reloadable store does not make it droppable again.
void InMemoryDataStore::storeFields(const std::string& key, FieldStorage& fields, Retention retention)
{
    std::lock_guard lock(_mutex);
    Entry& entry = use(key);
    entry.kept = entry.kept || retention == Retention::Kept;
    std::set<std::string> replaced;
    while (!fields.empty()) {
        // The node keeps the values where the plug-in put them: nothing is copied.
        auto node = std::make_shared<FieldStorage::node_type>(fields.extract(fields.begin()));
        // This is an aliasing pointer: it owns the extracted node but points at its bucket, so
        // handles given to readers keep the node alive.
        Bucket bucket(node, &node->mapped());
        const size_t bytes = bucketBytes(*bucket);
        auto& slot = entry.fields[node->key()];
        // Storing a field again replaces the old bucket. The old bytes leave both counts before
        // the new ones are added.
        if (slot) {
            replaced.insert(node->key());
            entry.bytes -= bucketBytes(*slot);
            _held -= bucketBytes(*slot);
        }
        slot = std::move(bucket); // what was there is freed once no reader holds it
        entry.bytes += bytes;
        _held += bytes;
    }
    // A combination made of a replaced field would serve the old values.
    forgetCombinations(entry, replaced);
    // Passing key as the exception means the values just stored are never the ones dropped.
    stayWithinBudget(key);
}

// Erases every cached combination whose field set shares a field with replaced, and takes its
// bytes off both counts. For example, replacing u drops {u, v} but keeps {v, w}.
void InMemoryDataStore::forgetCombinations(Entry& entry, const std::set<std::string>& replaced)
{
    for (auto combination = entry.combined.begin(); combination != entry.combined.end();) {
        const std::set<std::string>& parts = combination->first;
        if (std::none_of(parts.begin(), parts.end(),
                         [&replaced](const std::string& field) { return replaced.count(field) > 0; })) {
            ++combination;
            continue;
        }
        entry.bytes -= bucketBytes(*combination->second);
        _held -= bucketBytes(*combination->second);
        combination = entry.combined.erase(combination);
    }
}

void InMemoryDataStore::stayWithinBudget(const std::string& except)
{
    // Keys that were reserved or looked up and never filled hold nothing.
    for (auto entry = _entries.begin(); entry != _entries.end();) {
        const Entry& held = entry->second;
        if (held.fields.empty() && held.combined.empty() && held.lease.expired())
            entry = _entries.erase(entry);
        else
            ++entry;
    }
    if (_held <= _budget)
        return;
    std::vector<std::pair<uint64_t, std::string>> droppable;
    for (const auto& [key, entry] : _entries) {
        if (!entry.kept && entry.bytes > 0 && key != except && _shown.count(key) == 0 && entry.lease.expired())
            droppable.emplace_back(entry.lastUse, key);
    }
    // Sorted by lastUse, so the oldest go first. Example: with a budget of 100, 150 bytes held,
    // and candidates A (used at 3, 40 bytes) and B (used at 7, 30 bytes), A is dropped (110 held),
    // then B (80 held). If the candidates run out first, _held stays above the budget.
    std::sort(droppable.begin(), droppable.end());
    for (const auto& [lastUse, key] : droppable) {
        if (_held <= _budget)
            break;
        auto entry = _entries.find(key);
        logMessage(LogLevel::debug, kSource, "Dropped the values of {} ({} bytes) to stay within {} bytes", key,
                   entry->second.bytes, _budget);
        // The whole entry goes, fields and combinations alike; entry.bytes covers both.
        _held -= entry->second.bytes;
        _entries.erase(entry); // readers still holding values keep them until they let go
    }
}

// On every failure path found stays false and the handle is null. A single field is served from
// its stored bucket; two or more fields go to getCombined.
ImageHandle InMemoryDataStore::getData(const std::string& key, const std::set<std::string>& fields,
                                       BucketInfo& info, bool& found)
{
    found = false;
    if (fields.empty()) {
        logMessage(LogLevel::error, kSource, "No field requested");
        return nullptr;
    }
    std::lock_guard lock(_mutex);
    auto held = _entries.find(key);
    // An entry with no values, such as one that was only reserved, counts as absent.
    if (held == _entries.end() || (held->second.fields.empty() && held->second.combined.empty())) {
        logMessage(LogLevel::error, kSource, "Data for granule {}  not found", key);
        return nullptr;
    }
    Entry& entry = held->second;
    entry.lastUse = ++_clock;
    if (fields.size() > 1)
        return getCombined(key, entry, fields, info, found);

    const std::string& field = *fields.begin();
    auto bucket = entry.fields.find(field);
    if (bucket == entry.fields.end()) {
        logMessage(LogLevel::error, kSource, "Data for granule {} not found for field {}", key, field);
        for (const auto& [name, unused] : entry.fields)
            logMessage(LogLevel::debug, kSource, " - field {}", name);
        return nullptr;
    }
    if (!checked(key, field, *bucket->second))
        return nullptr;
    info = bucket->second->info;
    found = true;
    // The handle shares ownership of the bucket and points at its image, so the values outlive a
    // later replacement or drop for as long as the caller holds it.
    return ImageHandle(bucket->second, &bucket->second->image);
}

// Combinations are cached per exact field set: asking for {u, v} again returns the same image
// until u or v is replaced or the entry is dropped.
ImageHandle InMemoryDataStore::getCombined(const std::string& key, Entry& entry,
                                           const std::set<std::string>& fields, BucketInfo& info, bool& found)
{
    auto cached = entry.combined.find(fields);
    if (cached != entry.combined.end()) {
        info = cached->second->info;
        found = true;
        return ImageHandle(cached->second, &cached->second->image);
    }

    std::vector<const DataBucket*> parts;
    // Fields are walked in the set's sorted order, which also becomes the channel order of the
    // result. Each field is compared with the first one.
    for (const auto& field : fields) {
        auto bucket = entry.fields.find(field);
        if (bucket == entry.fields.end()) {
            logMessage(LogLevel::error, kSource, "Data for granule {} not found for field {} **", key, field);
            return nullptr;
        }
        if (!checked(key, field, *bucket->second))
            return nullptr;
        if (!parts.empty() && !sameShape(parts.front()->info, bucket->second->info)) {
            logMessage(LogLevel::error, kSource, "Data for granule {}: fields {} and {} differ in size or type", key,
                       *fields.begin(), field);
            return nullptr;
        }
        parts.push_back(bucket->second.get());
    }
    const BucketInfo& first = parts.front()->info;
    size_t channels = parts.size() * first.channels;
    // info.channels is eight bits wide, so 255 is the most channels a combination can announce.
    if (channels > 255) {
        logMessage(LogLevel::error, kSource, "Data for granule {}: too many channels to combine ({})", key, channels);
        return nullptr;
    }

    // Each field's samples keep their whole width: a float field stays floats.
    auto combination = std::make_shared<DataBucket>();
    combination->info.channels = static_cast<uint8_t>(channels);
    combination->info.width = first.width;
    combination->info.height = first.height;
    combination->info.dataType = first.dataType;
    const size_t sample = first.bytesPerSample();
    combination->image.drawBlocksFrom(_blocks);
    combination->image.allocate(first.width, first.height, static_cast<unsigned>(channels),
                                static_cast<unsigned>(sample), nullptr);
    if (combination->image.data() == nullptr)
        return nullptr; // the image has logged why
    // Any data type other than Float32 is marked UInt8 on the image, while the sample width taken
    // from the first field is kept.
    combination->image.dataType = first.dataType == BucketInfo::Float32 ? Image::Float32 : Image::UInt8;
    combination->image.filled = true;

    // Interleaves pixel by pixel: each output pixel holds part i's samples at byte offset i ×
    // partPixel. For two one-channel float fields, sample is 4, partPixel is 4 and pixel is 8, so
    // pixel k of the second field lands at byte 8k + 4.
    const size_t pixels = size_t{first.width} * first.height;
    const size_t partPixel = first.channels * sample;
    const size_t pixel = channels * sample;
    uint8_t* out = combination->image.data();
    for (size_t i = 0; i < parts.size(); ++i) {
        const uint8_t* in = parts[i]->image.data();
        for (size_t k = 0; k < pixels; ++k)
            std::memcpy(out + k * pixel + i * partPixel, in + k * partPixel, partPixel);
        // The per-channel offsets, scale factors and fill values follow the same channel order.
        // consistent has already ensured each part has at least part.channels of each.
        const BucketInfo& part = parts[i]->info;
        combination->info.offsets.insert(combination->info.offsets.end(), part.offsets.begin(),
                                         part.offsets.begin() + part.channels);
        combination->info.scaleFactors.insert(combination->info.scaleFactors.end(), part.scaleFactors.begin(),
                                              part.scaleFactors.begin() + part.channels);
        combination->info.fillValues.insert(combination->info.fillValues.end(), part.fillValues.begin(),
                                            part.fillValues.begin() + part.channels);
    }
    info = combination->info;
    found = true;
    // The combination counts against the budget like a stored field. Passing key keeps this entry
    // from being dropped before the handle is returned.
    const size_t bytes = bucketBytes(*combination);
    entry.bytes += bytes;
    _held += bytes;
    entry.combined[fields] = combination;
    stayWithinBudget(key);
    return ImageHandle(combination, &combination->image);
}

} // namespace Vorlanex

/*
 * Indexes the local source's granules under one mutex in three forms: metadata by id, the id of
 * each dataId, and an id-sorted Entry vector pointing into the metadata. addGranule validates
 * grids, then either extends a known dataId or assigns an id and fills all three forms;
 * removeGranule clears all three.
 */
#include "engine/GranulesIndex.h"

#include "engine/GranuleCheck.h"
#include "runtime/Log.h"

#include <algorithm>
#include <limits>

namespace Vorlanex {

namespace {
const std::string kSource{"GranulesIndex"};

// Orders entries by id alone, the key that _entries stays sorted on for lower_bound.
bool byId(const GranulesIndex::Entry& a, const GranulesIndex::Entry& b)
{
    return a.id < b.id;
}

bool refuse(const std::string& dataId, const std::string& why)
{
    logMessage(LogLevel::error, kSource, "Granule {} refused: {}", dataId, why);
    return false;
}
} // namespace

bool GranulesIndex::addGranule(GranuleMetadata& granule)
{
    std::string why;
    if (!checkGranuleGrids(granule, why))
        return refuse(granule.dataId, why);

    uint64_t id = 0;
    {
        std::lock_guard lock(_mutex);
        // A dataId already indexed only gains a resolution, still under the lock; onGranuleAdded
        // and the debug line are skipped for it.
        auto known = _byDataId.find(granule.dataId);
        if (known != _byDataId.end())
            return addResolution(known->second, granule);

        if (granule.granuleId != 0) {
            auto taken = _granules.find(granule.granuleId);
            if (taken != _granules.end())
                return refuse(granule.dataId,
                              fmt::format("id {} already belongs to granule {}", granule.granuleId, taken->second.dataId));
            id = granule.granuleId;
        } else {
            // Once the counter has saturated at the largest id and that id is taken, no automatic
            // id remains.
            if (_granules.count(_nextGranuleId) != 0)
                return refuse(granule.dataId, "no granule id left");
            id = _nextGranuleId;
            granule.granuleId = id;
        }
        // Automatic ids stay above every id in use, given ones included.
        if (id >= _nextGranuleId)
            _nextGranuleId = id == std::numeric_limits<uint64_t>::max() ? id : id + 1;
        granule.sourceId = 0;
        _byDataId[granule.dataId] = id;
        // Entry keeps a pointer into the map's node; std::map nodes do not move on later inserts,
        // so it stays valid until removeGranule erases the granule.
        const GranuleMetadata& held = _granules[id] = granule;
        Entry entry{id, held.start, held.stop, held.collectionId, &held};
        // Ids above the last entry are appended; a given id below one already indexed is inserted
        // in order.
        if (_entries.empty() || _entries.back().id < id)
            _entries.push_back(entry);
        else
            _entries.insert(std::lower_bound(_entries.begin(), _entries.end(), entry, byId), entry);
    }
    // Fired after unlocking, so the callback may query the index without deadlocking on the
    // non-recursive mutex.
    if (onGranuleAdded)
        onGranuleAdded(id, granule.collectionId);
    logMessage(LogLevel::debug, kSource, "Add granule {} {}/{}", granule.dataId, granule.sourceId, id);
    return true;
}

bool GranulesIndex::addResolution(uint64_t id, const GranuleMetadata& granule)
{
    if (granule.resolutions.empty())
        return refuse(granule.dataId, "no resolution to add to the indexed granule");
    auto& resolutions = _granules[id].resolutions;
    const IDFDescriptor& pushed = granule.resolutions.front();
    // A URI pushed again brings new values for the same resolution: its
    // description follows them rather than being listed twice.
    auto same = std::find_if(resolutions.begin(), resolutions.end(),
                             [&](const IDFDescriptor& held) { return held.uri == pushed.uri; });
    if (same != resolutions.end())
        *same = pushed;
    else
        resolutions.push_back(pushed);
    // Finest first, as every producer lists them.
    std::stable_sort(resolutions.begin(), resolutions.end(),
                     [](const IDFDescriptor& a, const IDFDescriptor& b) { return a.resolution < b.resolution; });
    return true;
}

bool GranulesIndex::removeGranule(const std::string& dataId)
{
    std::lock_guard lock(_mutex);
    auto known = _byDataId.find(dataId);
    if (known == _byDataId.end())
        return false;
    Entry key;
    key.id = known->second;
    // Every indexed id has one entry, so lower_bound lands on it; entry and metadata go together,
    // so no entry points at freed metadata.
    _entries.erase(std::lower_bound(_entries.begin(), _entries.end(), key, byId));
    _granules.erase(known->second);
    _byDataId.erase(known);
    return true;
}

void GranulesIndex::visit(const Visitor& visitor) const
{
    std::lock_guard lock(_mutex);
    for (const auto& entry : _entries) {
        if (!visitor(entry))
            return;
    }
}

bool GranulesIndex::getGranule(uint64_t id, GranuleMetadata& out) const
{
    std::lock_guard lock(_mutex);
    auto found = _granules.find(id);
    if (found == _granules.end())
        return false;
    // The metadata is copied, so the caller holds nothing that a later removeGranule could free.
    out = found->second;
    return true;
}

size_t GranulesIndex::size() const
{
    std::lock_guard lock(_mutex);
    return _granules.size();
}

uint64_t GranulesIndex::nextGranuleId() const
{
    std::lock_guard lock(_mutex);
    return _nextGranuleId;
}

} // namespace Vorlanex

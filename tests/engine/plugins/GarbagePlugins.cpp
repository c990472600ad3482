// Plug-ins of the source "garbage" that crash nothing but answer with
// inconsistent counts; GARBAGE_KIND picks which of the three is built.
#include "engine/ICatalogueServiceConnector.h"
#include "engine/IDatastreamServiceConnector.h"
#include "engine/IIndexServiceConnector.h"

#include <cstring>

namespace {

using namespace Vorlanex;

// The one URI that all three plug-ins claim through canHandle.
const std::string kUri{"garbage"};

// Lists a single collection, 7.
class GarbageCatalogue : public ICatalogueServiceConnector {
public:
    bool init(const Settings&) override { return true; }
    bool listCollections(std::set<uint32_t>& ids) override
    {
        ids.insert(7);
        return true;
    }
    // A null configuration and one listed twice among the good ones.
    bool getCollection(uint32_t id, CollectionCfg& cfg, std::vector<RenderingCfg*>& renderingCfgs) override
    {
        // Every id other than 7 is refused.
        if (id != 7)
            return false;
        cfg.label = "Garbage";
        cfg.variables[1] = VariableCfg{"g", "", {"g"}, {}, 0};
        cfg.variables[2] = VariableCfg{"h", "", {"h"}, {}, 0};
        auto* first = new RenderingCfg();
        first->id = RenderableId(false, 0, 7, 0, 0, 1);
        auto* second = new RenderingCfg();
        second->id = RenderableId(false, 0, 7, 0, 0, 2);
        // The list holds a null entry and the same pointer, first, twice, next to second, which
        // refers to variable 2.
        renderingCfgs = {nullptr, first, first, second};
        return true;
    }
    bool canHandle(const std::string& uri) override { return uri == kUri; }
};

// Builds metadata for collection 7 with one 2 x 2 pixel resolution. Its declared grid of nx by ny
// is set independently of the number of control points.
GranuleMetadata granule(uint64_t id, uint16_t nx, uint16_t ny, size_t points)
{
    GranuleMetadata out;
    out.granuleId = id;
    out.collectionId = 7;
    out.dataId = "garbage/" + std::to_string(id);
    out.start = 0;
    out.stop = 4000000000000;
    IDFDescriptor resolution;
    resolution.uri = out.dataId;
    resolution.width = 2;
    resolution.height = 2;
    resolution.grid.nx = nx;
    resolution.grid.ny = ny;
    resolution.grid.gcps.resize(points);
    out.resolutions.push_back(resolution);
    return out;
}

// Every query returns the same two granules. The prev/next, closest-bound and coverage searches
// all report failure.
class GarbageIndex : public IIndexServiceConnector {
public:
    bool init(const Settings&) override { return true; }
    // The first granule announces a 300 x 300 grid and brings two points.
    bool searchGranules(const GranuleSearchQuery&, std::vector<GranuleMetadata>& found) override
    {
        found.push_back(granule(1, 300, 300, 2));
        // The second granule is consistent: a 2 x 2 grid with four points.
        found.push_back(granule(2, 2, 2, 4));
        return true;
    }
    std::pair<bool, bool> searchPrevNext(uint64_t, const std::set<CollectionId>&, uint64_t&, uint64_t&,
                                         uint64_t) override
    {
        return {false, false};
    }
    bool searchClosestBound(uint64_t, const std::set<CollectionId>&, uint64_t&) override { return false; }
    bool getCoverage(const std::set<CollectionId>&, EventsCoverage&) override { return false; }
    bool getCollectionCoverage(const CollectionId&, EventsCoverage&) override { return false; }
    bool canHandle(const std::string& uri) override { return uri == kUri; }
};

class GarbageDatastream : public IDatastreamServiceConnector {
public:
    bool init(const Settings&) override { return true; }
    // "g" announces 1000 x 1000 pixels and holds 2 x 2; "h" has no offsets.
    bool loadData(const GranuleId&, const std::string&, const std::set<std::string>& fields, DataModel,
                  FieldStorage& storage) override
    {
        const uint8_t bytes[4] = {1, 2, 3, 4};
        for (const auto& field : fields) {
            DataBucket& bucket = storage[field];
            // Every field first gets the same single-byte 2 x 2 description. Then "g" is widened
            // and every other field loses its offsets.
            bucket.info = BucketInfo{1, 2, 2, BucketInfo::UInt8, {0.f}, {1.f}, {0.f}};
            if (field == "g")
                bucket.info.width = bucket.info.height = 1000;
            else
                bucket.info.offsets.clear();
            // The image always holds the four bytes, whatever the info now claims.
            bucket.image.allocate(2, 2, 1, 1, bytes);
        }
        return true;
    }
    bool canHandle(const std::string& uri) override { return uri == kUri; }
};

} // namespace

extern "C" {
// Literal concatenation, which needs GARBAGE_KIND to be a string literal.
const char* pluginName() { return "garbage " GARBAGE_KIND; }
const char* pluginVersion() { return "0.1"; }
const char* pluginDescription() { return "Answers with inconsistent counts"; }
const char* pluginAPI() { return GARBAGE_KIND; }
// Casts to the interface named by GARBAGE_KIND before the conversion to void*, so the loader has
// to convert back to that same interface. Any kind other than "catalogue" or "index" builds the
// datastream.
void* createPlugin()
{
    if (std::strcmp(GARBAGE_KIND, "catalogue") == 0)
        return static_cast<ICatalogueServiceConnector*>(new GarbageCatalogue());
    if (std::strcmp(GARBAGE_KIND, "index") == 0)
        return static_cast<IIndexServiceConnector*>(new GarbageIndex());
    return static_cast<IDatastreamServiceConnector*>(new GarbageDatastream());
}
}

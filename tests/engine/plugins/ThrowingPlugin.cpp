// Plug-ins of the source "throwing" that throw from one entry point. THROW_KIND
// picks which of the three kinds is built; the settings' baseLayer names the
// operation that throws ("init", "canHandle", "listCollections" ...) and, when
// not empty, defaultColormap the one kind that throws; THROW_AT_CREATE makes
// createPlugin itself throw, THROW_AT_NAME pluginName.
#include "engine/ICatalogueServiceConnector.h"
#include "engine/IDatastreamServiceConnector.h"
#include "engine/IIndexServiceConnector.h"

#include <cstring>
#include <stdexcept>

namespace {

using namespace Vorlanex;

// The one URI that all three plug-ins claim through canHandle.
const std::string kUri{"throwing"};

// Throws a standard exception, or for "canHandle" something that is none.
class Thrower {
protected:
    // Arms the thrower only when defaultColormap is empty or names this build's kind. _from then
    // holds baseLayer, so init itself throws when baseLayer is "init".
    void start(const Settings& settings)
    {
        if (settings.defaultColormap.empty() || settings.defaultColormap == THROW_KIND)
            _from = settings.baseLayer;
        check("init");
    }
    // Throws only when the armed operation equals call. For "canHandle" it throws an int, so
    // callers have to catch exceptions that are not std ones too.
    void check(const char* call) const
    {
        if (_from != call)
            return;
        if (_from == "canHandle")
            throw 42;
        throw std::runtime_error(std::string(call) + " failed on purpose");
    }

private:
    // Empty until start arms it with the name of the operation that throws.
    std::string _from;
};

// Thrower is a private base, so its helpers stay out of the connector interface.
class ThrowingCatalogue : public ICatalogueServiceConnector, Thrower {
public:
    bool init(const Settings& settings) override
    {
        start(settings);
        return true;
    }
    bool listCollections(std::set<uint32_t>& ids) override
    {
        ids.insert(1);
        // ids already holds 1 when the check throws, so a caller sees a filled set.
        check("listCollections");
        return true;
    }
    bool getCollection(uint32_t, CollectionCfg& cfg, std::vector<RenderingCfg*>& renderingCfgs) override
    {
        cfg.label = "Throwing";
        cfg.variables[1] = VariableCfg{"t", "", {"t"}, {}, 0};
        auto* rendering = new RenderingCfg();
        rendering->id = RenderableId(false, 0, 1, 0, 0, 1);
        renderingCfgs.push_back(rendering); // handed over even when the call then throws
        check("getCollection");
        return true;
    }
    bool canHandle(const std::string& uri) override
    {
        check("canHandle");
        return uri == kUri;
    }
};

class ThrowingIndex : public IIndexServiceConnector, Thrower {
public:
    bool init(const Settings& settings) override
    {
        start(settings);
        return true;
    }
    bool searchGranules(const GranuleSearchQuery&, std::vector<GranuleMetadata>& found) override
    {
        GranuleMetadata granule;
        granule.granuleId = 1;
        granule.collectionId = 1;
        found.push_back(granule); // half an answer, never to be used
        check("searchGranules");
        // Reached only when not armed; the half answer is removed and the search returns nothing.
        found.clear();
        return true;
    }
    std::pair<bool, bool> searchPrevNext(uint64_t current, const std::set<CollectionId>&, uint64_t& previous,
                                         uint64_t& next, uint64_t) override
    {
        check("searchPrevNext");
        // When not armed, both neighbours are reported found, 10 seconds either side of current.
        previous = current - 10;
        next = current + 10;
        return {true, true};
    }
    bool searchClosestBound(uint64_t current, const std::set<CollectionId>&, uint64_t& bound) override
    {
        check("searchClosestBound");
        // When not armed, reports a bound 5 seconds after current.
        bound = current + 5;
        return true;
    }
    bool getCoverage(const std::set<CollectionId>&, EventsCoverage&) override { return true; }
    bool getCollectionCoverage(const CollectionId&, EventsCoverage& coverage) override
    {
        // A year entry is written before the check, so a throwing call leaves the coverage partly
        // filled.
        coverage.years[2025][0] = 1;
        check("getCollectionCoverage");
        return true;
    }
    bool canHandle(const std::string& uri) override
    {
        check("canHandle");
        return uri == kUri;
    }
};

class ThrowingDatastream : public IDatastreamServiceConnector, Thrower {
public:
    bool init(const Settings& settings) override
    {
        start(settings);
        return true;
    }
    bool loadData(const GranuleId&, const std::string&, const std::set<std::string>& fields, DataModel,
                  FieldStorage& storage) override
    {
        const uint8_t byte = 1;
        for (const auto& field : fields) {
            DataBucket& bucket = storage[field];
            // Each field gets a single-byte 1 x 1 image before the check, so a throw leaves
            // storage filled.
            bucket.info = BucketInfo{1, 1, 1, BucketInfo::UInt8, {0.f}, {1.f}, {0.f}};
            bucket.image.allocate(1, 1, 1, 1, &byte);
        }
        check("loadData");
        return true;
    }
    bool canHandle(const std::string& uri) override
    {
        check("canHandle");
        return uri == kUri;
    }
};

} // namespace

extern "C" {
const char* pluginName()
{
#ifdef THROW_AT_NAME
    // With THROW_AT_NAME defined, every call throws.
    throw std::runtime_error("pluginName failed on purpose");
#endif
    return "throwing " THROW_KIND;
}
const char* pluginVersion() { return "0.1"; }
const char* pluginDescription() { return "Throws from one entry point"; }
const char* pluginAPI() { return THROW_KIND; }
// Casts to the interface named by THROW_KIND before the conversion to void*, so the loader has to
// convert back to that same interface. Any kind other than "catalogue" or "index" builds the
// datastream.
void* createPlugin()
{
#ifdef THROW_AT_CREATE
    // With THROW_AT_CREATE defined, the throw comes before any object is built.
    throw std::runtime_error("createPlugin failed on purpose");
#endif
    if (std::strcmp(THROW_KIND, "catalogue") == 0)
        return static_cast<ICatalogueServiceConnector*>(new ThrowingCatalogue());
    if (std::strcmp(THROW_KIND, "index") == 0)
        return static_cast<IIndexServiceConnector*>(new ThrowingIndex());
    return static_cast<IDatastreamServiceConnector*>(new ThrowingDatastream());
}
}

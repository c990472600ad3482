// A catalogue plug-in that accepts every URI, built several times, each time
// with at most one deliberate fault chosen by a compile definition.
#include "engine/ICatalogueServiceConnector.h"

namespace {

class AnyCatalogue : public Vorlanex::ICatalogueServiceConnector {
public:
    bool init(const Vorlanex::Settings&) override { return true; }
    bool listCollections(std::set<uint32_t>& ids) override
    {
        ids.insert(1);
        return true;
    }
    bool getCollection(uint32_t, Vorlanex::CollectionCfg& cfg, std::vector<Vorlanex::RenderingCfg*>&) override
    {
        cfg.label = PLUGIN_NAME;
        return true;
    }
    bool canHandle(const std::string&) override { return true; }
};

} // namespace

extern "C" {
#ifdef NULL_NAME
const char* pluginName() { return nullptr; }
#else
const char* pluginName() { return PLUGIN_NAME; }
#endif
#ifndef NO_VERSION
const char* pluginVersion() { return "0.1"; }
#endif
const char* pluginDescription() { return "A test catalogue"; }
const char* pluginAPI() { return PLUGIN_KIND; }
Vorlanex::ICatalogueServiceConnector* createPlugin()
{
#ifdef NULL_INSTANCE
    return nullptr;
#else
    return new AnyCatalogue();
#endif
}
}

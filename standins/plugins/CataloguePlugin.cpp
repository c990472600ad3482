/*
 * Catalogue plug-in that serves the demo collections. It lists the ids from Demo::collections,
 * returns each collection's configuration along with newly allocated default renderings, and
 * accepts only the source URI held in Demo::sourceUri. The extern "C" functions are the plug-in's
 * entry points, kept with plain C names; createPlugin returns a new instance allocated with new.
 */
#include "DemoData.h"

#include "engine/ICatalogueServiceConnector.h"

namespace {

using namespace Vorlanex;

// The collections of the source "embedded", with a default rendering per variable.
class DemoCatalogue : public ICatalogueServiceConnector {
public:
    // Settings are ignored, as there is nothing to set up.
    bool init(const Settings&) override { return true; }

    bool listCollections(std::set<uint32_t>& ids) override
    {
        ids.insert(Demo::collections().begin(), Demo::collections().end());
        return true;
    }

    bool getCollection(uint32_t collectionId, CollectionCfg& cfg, std::vector<RenderingCfg*>& renderingCfgs) override
    {
        // An unknown id fails before any rendering is added.
        if (!Demo::collectionCfg(collectionId, cfg))
            return false;
        // Renderings are appended after whatever the vector already holds.
        for (RenderingCfg* rendering : Demo::renderingCfgs(collectionId))
            renderingCfgs.push_back(rendering);
        return true;
    }

    bool canHandle(const std::string& uri) override { return uri == Demo::sourceUri; }
};

} // namespace

extern "C" {
const char* pluginName() { return "Vorlanex demo catalogue"; }
const char* pluginVersion() { return "1.0"; }
const char* pluginDescription() { return "Analytic demo collections of the source embedded"; }
const char* pluginAPI() { return "catalogue"; }
Vorlanex::ICatalogueServiceConnector* createPlugin() { return new DemoCatalogue(); }
}

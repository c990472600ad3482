/*
 * Datastream plug-in that computes the fields of a demo granule. The URI gives the slot and the
 * resolution, and each requested field is generated into storage under its own name. The extern
 * "C" functions expose its name, version, description and API kind, and createPlugin returns a new
 * instance.
 */
#include "DemoData.h"

#include "engine/IDatastreamServiceConnector.h"

namespace {

using namespace Vorlanex;

// Generates the fields of a demo granule at the resolution its URI names.
class DemoDatastream : public IDatastreamServiceConnector {
public:
    bool init(const Settings&) override { return true; }

    bool loadData(const GranuleId&, const std::string& uri, const std::set<std::string>& fields, DataModel,
                  FieldStorage& storage) override
    {
        Demo::Slot slot;
        Demo::Level level;
        // The granule id and data model are ignored; everything is read from the URI, and a URI
        // that does not parse fails the load.
        if (!Demo::parseUri(uri, slot, level))
            return false;
        // Every field is checked before any is generated, so a field unknown to the collection
        // fails the load before anything is generated.
        for (const auto& field : fields) {
            if (!Demo::hasField(slot.collection, field))
                return false;
        }
        for (const auto& field : fields) {
            // storage[field] creates the field's bucket when it is missing; if generation fails,
            // the fields generated before it stay in storage.
            if (!Demo::generate(slot, level, field, storage[field]))
                return false;
        }
        return true;
    }

    bool canHandle(const std::string& uri) override { return uri == Demo::sourceUri; }
};

} // namespace

extern "C" {
const char* pluginName() { return "Vorlanex demo datastream"; }
const char* pluginVersion() { return "1.0"; }
const char* pluginDescription() { return "Analytic fields of the demo granules"; }
const char* pluginAPI() { return "datastream"; }
Vorlanex::IDatastreamServiceConnector* createPlugin() { return new DemoDatastream(); }
}

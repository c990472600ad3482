/*
 * Connector fakes for catalogue, index and datastream plug-ins. Each answers canHandle for one
 * URI, or for any URI when given "*", and returns answers that tests set in its public fields; the
 * catalogue and index fakes also count calls. install puts a fake's pointer into a new handle at
 * the front of a plug-in list.
 */
#pragma once

#include "engine/ICatalogueServiceConnector.h"
#include "engine/IDatastreamServiceConnector.h"
#include "engine/IIndexServiceConnector.h"
#include "engine/dynamic.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex::TestSupport {

// In-process plug-in instances serving the sources whose URI they accept ("*": any).
struct FakeCatalogue : ICatalogueServiceConnector {
    explicit FakeCatalogue(std::string uri) : accepts(std::move(uri)) {}
    bool init(const Settings&) override { return true; }
    // The set is copied even when listed is false, so a failed listing can still carry ids.
    bool listCollections(std::set<uint32_t>& out) override
    {
        out = ids;
        return listed;
    }
    // Collection 7 with variables 1 to 3, each with a default rendering.
    bool getCollection(uint32_t id, CollectionCfg& cfg, std::vector<RenderingCfg*>& renderings) override
    {
        ++collectionCalls;
        if (id != 7)
            return false;
        cfg.label = "Sea";
        for (uint32_t variable = 1; variable <= 3; ++variable) {
            cfg.variables[variable].label = "Temperature";
            auto* rendering = new RenderingCfg();
            rendering->id = RenderableId(false, 0, 7, 0, 0, variable);
            renderings.push_back(rendering);
        }
        return true;
    }
    bool canHandle(const std::string& uri) override
    {
        // Counted before matching, so refused URIs are counted too.
        ++canHandleCalls;
        return accepts == "*" || uri == accepts;
    }

    std::string accepts;
    std::set<uint32_t> ids{1};
    bool listed = true;
    int canHandleCalls = 0;
    int collectionCalls = 0;
};

struct FakeIndex : IIndexServiceConnector {
    explicit FakeIndex(std::string uri) : accepts(std::move(uri)) {}
    bool init(const Settings&) override { return true; }
    // Records the last query and appends the configured granules to found without clearing it; it
    // always reports success.
    bool searchGranules(const GranuleSearchQuery& inQuery, std::vector<GranuleMetadata>& found) override
    {
        query = inQuery;
        found.insert(found.end(), granules.begin(), granules.end());
        return true;
    }
    std::pair<bool, bool> searchPrevNext(uint64_t current, const std::set<CollectionId>&, uint64_t& previous,
                                         uint64_t& next, uint64_t) override
    {
        // A distance of 0 means no answer on that side and leaves that output untouched. For
        // example, current 100 with previousDistance 30 and nextDistance 0 gives previous 70 and
        // {true, false}.
        if (previousDistance != 0)
            previous = current - previousDistance;
        if (nextDistance != 0)
            next = current + nextDistance;
        return {previousDistance != 0, nextDistance != 0};
    }
    bool searchClosestBound(uint64_t, const std::set<CollectionId>&, uint64_t&) override { return false; }
    // Both coverage calls return covered without filling the coverage.
    bool getCoverage(const std::set<CollectionId>&, EventsCoverage&) override { return covered; }
    bool getCollectionCoverage(const CollectionId&, EventsCoverage&) override { return covered; }
    bool canHandle(const std::string& uri) override
    {
        ++canHandleCalls;
        return accepts == "*" || uri == accepts;
    }

    std::string accepts;
    std::vector<GranuleMetadata> granules;
    GranuleSearchQuery query;
    uint64_t previousDistance = 0;
    uint64_t nextDistance = 0;
    bool covered = true;
    int canHandleCalls = 0;
};

struct FakeDatastream : IDatastreamServiceConnector {
    explicit FakeDatastream(std::string uri) : accepts(std::move(uri)) {}
    bool init(const Settings&) override { return true; }
    // Loading always fails.
    bool loadData(const GranuleId&, const std::string&, const std::set<std::string>&, DataModel,
                  FieldStorage&) override
    {
        return false;
    }
    bool canHandle(const std::string& uri) override { return accepts == "*" || uri == accepts; }

    std::string accepts;
};

// Puts a handle of that instance at the front of its list, as start-up does.
template <typename T, typename Fake>
Fake* install(std::list<dynamic<T>>& handles, Fake* fake)
{
    // The fake is returned as given, so a test can keep configuring it after installing it.
    handles.emplace_front("fake", "fake", "1");
    handles.front().instance = fake;
    return fake;
}

} // namespace Vorlanex::TestSupport

/*
 * Makes plug-ins throw and checks how the engine's own callers of the throwing call react. Each
 * case links test plug-in libraries into a temporary directory, starts them with the call and kind
 * to throw from carried in the baseLayer and defaultColormap settings, and adds the source
 * "throwing". A per-case check confirms the caller saw a failure, and the error log must name the
 * plug-in and the call. A final run with no throwing call shows the same source serving normally.
 */
#include "PluginFixtures.h"

#include "engine/DataMediator.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// The source "throwing" served by plug-ins of which one throws from one call,
// reached through the engine's own callers of that call.
struct ThrowingSource {
    // call: the operation that throws; kind: the one plug-in kind that throws
    // (empty: every kind); catalogue: the catalogue library, one whose entry
    // point throws instead.
    ThrowingSource(const std::string& call, const std::string& kind,
                   const std::string& catalogue = "throwing_catalogue")
    {
        // Links the chosen catalogue library (a variant can throw from an entry point) together
        // with the index and datastream libraries into the plugins subdirectory.
        linkPlugins(dir, "plugins",
                    {testPlugin(catalogue), testPlugin("throwing_index"), testPlugin("throwing_datastream")});
        Settings settings;
        settings.baseLayer = call;
        settings.defaultColormap = kind;
        started = plugins.start(dir.path(), settings);
        // Connects the metadata mediator to the sources model so its searches reach the plug-ins.
        data.wire(plugins.sources.model);
        plugins.sources.onSourceAdded = [this](uint32_t, const std::set<CollectionId>&) { listed = true; };
        // sourceId is found by scanning uriById for the URI and stays 0 when the add failed.
        plugins.sources.addSource("throwing");
        for (const auto& [id, uri] : plugins.sources.model.uriById())
            if (uri == "throwing")
                sourceId = id;
    }

    TempDir dir;
    PluginsHarness plugins;
    MediatorHarness data;
    bool started = false;
    bool listed = false;   // the source's collections reached the catalogue
    uint32_t sourceId = 0; // 0: the source was not added
};

} // namespace

// Every call the main thread makes into a plug-in: what the plug-in throws is
// caught at the call, logged with the plug-in and the call, and the caller
// sees the call fail; the viewer goes on.
TEST(ThrowingPluginsTest, WhatAPluginThrowsIsTheFailureOfThatCall)
{
    using Check = std::function<bool(ThrowingSource&)>; // true: the caller saw a failure
    // Not added: no id was assigned and no collections were reported.
    const Check notAdded = [](ThrowingSource& s) { return s.sourceId == 0 && !s.listed; };
    struct Case {
        const char* call;
        const char* kind;
        const char* library; // of the catalogue
        Check failed;
        std::string logged;
    };
    // Entry-point and init throws leave that kind's instance list empty; canHandle throws stop the
    // add; listCollections keeps the source but lists nothing; the data calls return failure or
    // leave their outputs unchanged.
    const Case cases[] = {
        {"pluginName", "catalogue", "throwing_name",
         [&](ThrowingSource& s) { return s.plugins.sources.model.catalogues().empty() && notAdded(s); },
         "Plug-in {dir}/plugins/libthrowing_name.so threw from pluginName: pluginName failed on purpose"},
        {"createPlugin", "catalogue", "throwing_create",
         [&](ThrowingSource& s) { return s.plugins.sources.model.catalogues().empty() && notAdded(s); },
         "Plug-in throwing catalogue threw from createPlugin: createPlugin failed on purpose"},
        {"init", "catalogue", "throwing_catalogue",
         [&](ThrowingSource& s) { return s.plugins.sources.model.catalogues().empty() && notAdded(s); },
         "Plug-in throwing catalogue threw from init: init failed on purpose"},
        {"init", "index", "throwing_catalogue",
         [&](ThrowingSource& s) { return s.plugins.sources.model.indexes().empty() && notAdded(s); },
         "Plug-in throwing index threw from init: init failed on purpose"},
        {"init", "datastream", "throwing_catalogue",
         [&](ThrowingSource& s) { return s.plugins.sources.model.datastreams().empty() && notAdded(s); },
         "Plug-in throwing datastream threw from init: init failed on purpose"},
        {"canHandle", "catalogue", "throwing_catalogue", notAdded, "Plug-in throwing catalogue threw from canHandle"},
        {"canHandle", "index", "throwing_catalogue", notAdded, "Plug-in throwing index threw from canHandle"},
        {"canHandle", "datastream", "throwing_catalogue", notAdded, "Plug-in throwing datastream threw from canHandle"},
        {"listCollections", "", "throwing_catalogue", [](ThrowingSource& s) { return s.sourceId != 0 && !s.listed; },
         "Plug-in throwing catalogue threw from listCollections: listCollections failed on purpose"},
        {"getCollection", "", "throwing_catalogue",
         [](ThrowingSource& s) {
             CollectionCfg cfg;
             return !s.data.mediator.getCollectionCfg({s.sourceId, 1}, cfg) && s.data.registered.empty();
         },
         "Plug-in throwing catalogue threw from getCollection: getCollection failed on purpose"},
        {"searchGranules", "", "throwing_catalogue",
         [](ThrowingSource& s) {
             MetadataMediator::GranulesByCollection result;
             return !s.data.mediator.searchGranules(100, 0, 200, {{{s.sourceId, 1}, false}}, 0.f, result) &&
                    result.empty();
         },
         "Plug-in throwing index threw from searchGranules: searchGranules failed on purpose"},
        {"searchPrevNext", "", "throwing_catalogue",
         [](ThrowingSource& s) {
             uint64_t previous = 0;
             uint64_t next = 0;
             // On failure both outputs are set to the queried time 1000, unlike the 990 and 1010
             // of a working source.
             s.data.mediator.searchPrevNext(1000, {{s.sourceId, 1}}, previous, next, 0);
             return previous == 1000 && next == 1000;
         },
         "Plug-in throwing index threw from searchPrevNext: searchPrevNext failed on purpose"},
        {"searchClosestBound", "", "throwing_catalogue",
         [](ThrowingSource& s) {
             uint64_t bound = 1000;
             bool found = true;
             // The mediator call itself returns true; the failure shows only in found being false.
             return s.data.mediator.searchClosestBound(s.sourceId, 1000, {{s.sourceId, 1}}, bound, found) && !found;
         },
         "Plug-in throwing index threw from searchClosestBound: searchClosestBound failed on purpose"},
        {"getCollectionCoverage", "", "throwing_catalogue",
         [](ThrowingSource& s) {
             EventsCoverage coverage;
             return !s.data.mediator.getDataCoverage({s.sourceId, 1}, coverage);
         },
         "Plug-in throwing index threw from getCollectionCoverage: getCollectionCoverage failed on purpose"},
        {"loadData", "", "throwing_catalogue",
         [](ThrowingSource& s) {
             DataMediator loader;
             loader.init(&s.data.store, &s.plugins.sources.model);
             bool completed = false;
             // loadData returns a job that runs when called with a name; the thrown error must
             // skip completion and store nothing.
             loader.loadData({s.sourceId, 1}, "throwing/1", {"t"}, DataModel::LatLon,
                             [&completed] { completed = true; })("job");
             return !completed && !s.data.store.hasData("throwing/1", "t");
         },
         "Plug-in throwing datastream threw from loadData: loadData failed on purpose"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.call) + " of " + (test.kind[0] != 0 ? test.kind : "every kind"));
        LogCapture log;
        ThrowingSource source(test.call, test.kind, test.library);
        ASSERT_TRUE(source.started);
        EXPECT_TRUE(test.failed(source));
        std::string logged = test.logged;
        // 5 is the length of "{dir}", replaced by the temporary directory path.
        if (auto at = logged.find("{dir}"); at != std::string::npos)
            logged.replace(at, 5, source.dir.path());
        EXPECT_TRUE(log.contains(logged, "error")) << logged;
    }

    // Nothing thrown: the same source serves.
    LogCapture log;
    // An empty call makes no plug-in throw.
    ThrowingSource quiet("", "");
    ASSERT_NE(quiet.sourceId, 0u);
    EXPECT_TRUE(quiet.listed);
    CollectionCfg cfg;
    EXPECT_TRUE(quiet.data.mediator.getCollectionCfg({quiet.sourceId, 1}, cfg));
    uint64_t previous = 0;
    uint64_t next = 0;
    quiet.data.mediator.searchPrevNext(1000, {{quiet.sourceId, 1}}, previous, next, 0);
    // The working index returns 990 and 1010 around time 1000.
    EXPECT_EQ(previous, 990u);
    EXPECT_EQ(next, 1010u);
    EXPECT_EQ(log.count("threw from"), 0u);
}

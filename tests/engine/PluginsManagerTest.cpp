/*
 * Tests PluginsManager through PluginsHarness, using plug-in directories built from symlinked test
 * and demo libraries. discover probes each library to fill the registry and leaves it closed.
 * start then has the sources model create one instance per suitable plug-in, loading its library,
 * and releasePlugins closes them again. Failures such as a junk file, an unsuitable API, a null
 * instance or a library removed after probing must be logged and must leave registry entries
 * closed and uncounted.
 */
#include "PluginFixtures.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

class PluginsManagerTest : public ::testing::Test {
protected:
    // Libraries are linked under the plugins subdirectory, and registry keys are their full paths.
    std::string path(const std::string& file) const { return dir.file("plugins/" + file); }

    TempDir dir;
    LogCapture log;
    PluginsHarness plugins;
};

} // namespace

TEST_F(PluginsManagerTest, ProbingDescribesEveryLibraryAndLeavesNoneOpen)
{
    linkPlugins(dir, "plugins",
                {demoPlugin("catalogue"), testPlugin("catalogue_a"), testPlugin("no_version"), testPlugin("null_name"),
                 testPlugin("not_a_plugin"), testPlugin("unknown_kind")});
    dir.write("plugins/libjunk.so", "not a library");
    // discover is given the parent directory; linkPlugins put the libraries in its plugins
    // subdirectory.
    ASSERT_TRUE(plugins.manager.discover(dir.path()));

    // Six linked libraries plus the junk file: every file gets an entry, even one that could not
    // be opened.
    EXPECT_EQ(plugins.manager.registry().size(), 7u);
    for (const auto& [file, entry] : plugins.manager.registry()) {
        EXPECT_FALSE(entry.loaded) << file;
        EXPECT_EQ(entry.instanceCount, 0u) << file;
    }
    EXPECT_EQ(plugins.entry(path("libdemo_catalogue.so")).name, "Vorlanex demo catalogue");
    EXPECT_EQ(plugins.entry(path("libdemo_catalogue.so")).api, "catalogue");
    // The API text is read even from a library of a kind the sources do not use.
    EXPECT_EQ(plugins.entry(path("libunknown_kind.so")).api, "renderer");
    EXPECT_EQ(plugins.entry(path("libno_version.so")).name, "no version");
    // Both no_version and the junk file are left with an empty api.
    EXPECT_TRUE(plugins.entry(path("libno_version.so")).api.empty());
    EXPECT_TRUE(plugins.entry(path("libjunk.so")).api.empty());
    EXPECT_EQ(log.count("Plugin not registred, impossible to retrieve information"), 3u);
}

TEST_F(PluginsManagerTest, AnUnreadableDirectoryFailsDiscovery)
{
    EXPECT_FALSE(plugins.manager.discover(dir.file("missing")));
    EXPECT_TRUE(log.contains("Failed to find plugins in " + dir.file("missing"), "error"));
    EXPECT_TRUE(plugins.manager.registry().empty());
}

TEST_F(PluginsManagerTest, OneInstancePerPluginTheGreaterPathFirst)
{
    linkPlugins(dir, "plugins",
                {testPlugin("catalogue_a"), testPlugin("catalogue_b"), testPlugin("unknown_kind"),
                 testPlugin("null_instance"), demoPlugin("index")});
    ASSERT_TRUE(plugins.start(dir.path()));

    auto& catalogues = plugins.sources.model.catalogues();
    ASSERT_EQ(catalogues.size(), 2u);
    // catalogue_b's path sorts after catalogue_a's, and the greater path is created first.
    EXPECT_EQ(catalogues.front().name, "catalogue b");
    EXPECT_EQ(catalogues.back().name, "catalogue a");
    EXPECT_EQ(plugins.sources.model.indexes().size(), 1u);
    // No datastream plug-in was linked.
    EXPECT_TRUE(plugins.sources.model.datastreams().empty());
    EXPECT_TRUE(log.contains("Unsuitable plugin: API = renderer", "debug"));

    const PluginInfo& a = plugins.entry(path("libcatalogue_a.so"));
    // A created instance keeps its library open and is counted once.
    EXPECT_TRUE(a.loaded);
    EXPECT_EQ(a.instanceCount, 1u);

    // createPlugin giving null is a failed creation: no instance is counted or kept.
    const PluginInfo& none = plugins.entry(path("libnull_instance.so"));
    EXPECT_EQ(none.instanceCount, 0u);
    EXPECT_FALSE(none.loaded);
    EXPECT_TRUE(log.contains("Plugin catalogue/null instance@0.1 did not create an instance", "error"));

    // Releasing the sources' plug-ins must close each library and bring every count back to zero.
    plugins.sources.model.releasePlugins();
    for (const auto& [file, entry] : plugins.manager.registry()) {
        EXPECT_FALSE(entry.loaded) << file;
        EXPECT_EQ(entry.instanceCount, 0u) << file;
    }
}

TEST_F(PluginsManagerTest, APluginGoneSinceProbingGivesNoInstance)
{
    std::filesystem::create_directories(dir.file("plugins"));
    // A copy rather than a link, so removing it really deletes the library probed just before.
    std::filesystem::copy_file(testPlugin("catalogue_a"), path("libcatalogue_a.so"));
    ASSERT_TRUE(plugins.manager.discover(dir.path()));
    std::filesystem::remove(path("libcatalogue_a.so"));

    plugins.sources.model.initPlugins(plugins.manager, Settings());
    EXPECT_TRUE(plugins.sources.model.catalogues().empty());
    EXPECT_TRUE(log.contains("Plugin could not be loaded: " + path("libcatalogue_a.so"), "error"));
    EXPECT_TRUE(log.contains("Could not find plugin catalogue/catalogue a@0.1", "error"));

    bool found = true;
    // A plug-in absent from the registry gives null and sets found to false.
    EXPECT_EQ(plugins.manager.load("index", "nobody", "1", found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_TRUE(log.contains("Plugin not found in metadata", "error"));
}

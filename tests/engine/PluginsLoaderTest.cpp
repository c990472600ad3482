/*
 * Tests PluginsLoaderImpl on its own: finding shared libraries in a plug-in directory, opening
 * them, reading their text entry points and createPlugin, and closing them. A library must be
 * opened with loadPlugin before resolveEntryPoints reads it. releasePlugin closes it only while no
 * instance is counted. The last test checks that a plug-in calling zlib gets working compression
 * by comparing its output with an Adler-32 computed here.
 */
#include "PluginFixtures.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

class PluginsLoaderTest : public ::testing::Test {
protected:
    // Opens the library at path and returns its info; a failed open is recorded by the
    // expectation, but the info is still returned.
    PluginInfo opened(const std::string& path)
    {
        PluginInfo info;
        info.path = path;
        EXPECT_TRUE(loader.loadPlugin(info)) << path;
        return info;
    }

    TempDir dir;
    LogCapture log;
    PluginsLoaderImpl loader;
};

// zlib's Adler-32, written out here so that the test itself calls no zlib.
uint32_t adler32Of(const std::string& text)
{
    // a sums the bytes and b sums the running values of a, both modulo 65521; b forms the high 16
    // bits of the result.
    uint32_t a = 1, b = 0;
    for (unsigned char c : text) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

} // namespace

TEST_F(PluginsLoaderTest, ListsLibrariesOneLevelDownOnly)
{
    dir.write("x.so", "");
    dir.write("a/p.so", "");
    dir.write("a/readme", "");
    dir.write("a/deeper/t.so", "");
    dir.write(".hidden/q.so", "");
    dir.write("-dash/r.so", "");
    dir.write("1digit/s.so", "");
    std::set<std::string> paths;
    // Only .so files exactly one directory down are listed: x.so at the top, deeper/t.so and
    // directories starting with a dot or a dash are skipped, while one starting with a digit is
    // kept.
    ASSERT_TRUE(loader.listPlugins(dir.path(), paths));
    EXPECT_EQ(paths, (std::set<std::string>{dir.file("1digit/s.so"), dir.file("a/p.so")}));

    // A missing directory gives false without any log line.
    EXPECT_FALSE(loader.listPlugins(dir.file("missing"), paths));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PluginsLoaderTest, LibrariesThatCannotBeOpenedAreRefused)
{
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {"", "loadPlugin failed because path is empty"},
        {dir.file("gone.so"), "Plugin " + dir.file("gone.so") + " does not exist"},
        {dir.write("junk.so", "not a library"), "Could not load plugin"},
    };
    // Each case starts with a cleared log, so the lines checked after the loop belong to the junk
    // library alone.
    for (const auto& c : cases) {
        log.clear();
        PluginInfo info;
        info.path = c.path;
        EXPECT_FALSE(loader.loadPlugin(info)) << c.path;
        EXPECT_FALSE(info.loaded);
        EXPECT_TRUE(log.contains(c.message, "error")) << c.message;
    }
    // The reason dlopen gives follows the error.
    auto lines = log.lines();
    // An error line followed by a debug line that names the file.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].level, "debug");
    EXPECT_NE(lines[1].message.find("junk.so"), std::string::npos);
}

TEST_F(PluginsLoaderTest, ReadsTheTextsAndFindsCreatePlugin)
{
    PluginInfo info = opened(testPlugin("catalogue_a"));
    ASSERT_TRUE(loader.resolveEntryPoints(info));
    EXPECT_EQ(info.name, "catalogue a");
    EXPECT_EQ(info.version, "0.1");
    EXPECT_EQ(info.description, "A test catalogue");
    EXPECT_EQ(info.api, "catalogue");
    EXPECT_NE(info.createPlugin, nullptr);
    EXPECT_TRUE(info.loaded);
    // Releasing closes the library and clears loaded.
    EXPECT_TRUE(loader.releasePlugin(info));
    EXPECT_FALSE(info.loaded);
}

TEST_F(PluginsLoaderTest, AMissingOrSilentEntryPointClosesTheLibrary)
{
    struct Case {
        const char* library;
        const char* entryPoint;
        const char* nameKept;
    } cases[] = {
        {"no_version", "pluginVersion", "no version"},
        {"null_name", "pluginName", ""},
        {"not_a_plugin", "pluginName", ""},
    };
    for (const auto& c : cases) {
        log.clear();
        PluginInfo info = opened(testPlugin(c.library));
        // Each library is closed again after the failure; no_version keeps the name read before
        // its version entry point was missed, and the others keep none.
        EXPECT_FALSE(loader.resolveEntryPoints(info)) << c.library;
        EXPECT_FALSE(info.loaded) << c.library;
        EXPECT_EQ(info.name, c.nameKept);
        auto lines = log.lines();
        ASSERT_GE(lines.size(), 2u) << c.library;
        EXPECT_EQ(lines[0].message, std::string("Plugin does not provide a ") + c.entryPoint + " entrypoint");
        EXPECT_EQ(lines[0].level, "error");
        EXPECT_EQ(lines[1].level, "debug");
    }
}

TEST_F(PluginsLoaderTest, ALibraryInUseStaysOpen)
{
    PluginInfo info = opened(testPlugin("catalogue_a"));
    // A counted instance blocks the release, which warns and leaves the library open.
    info.instanceCount = 1;
    EXPECT_FALSE(loader.releasePlugin(info));
    EXPECT_TRUE(log.contains("Cannot release plugin that is still in use: 1 instances are active", "warn"));
    EXPECT_TRUE(info.loaded);

    info.instanceCount = 0;
    EXPECT_TRUE(loader.releasePlugin(info));
    // Releasing a library that is already closed still returns true and logs at debug level.
    EXPECT_TRUE(loader.releasePlugin(info));
    EXPECT_TRUE(log.contains("releasePlugin: was not loaded in the first place " + info.path, "debug"));
}

TEST_F(PluginsLoaderTest, APluginFindsTheProgramsZlib)
{
    PluginInfo info = opened(testPlugin("zlib_user"));
    ASSERT_TRUE(loader.resolveEntryPoints(info));
    using Deflate = long (*)(const char*, unsigned char*, unsigned long);
    // deflateText is looked up directly in the opened library; this cast fixes the signature it is
    // called with.
    auto deflateText = reinterpret_cast<Deflate>(::dlsym(info.library, "deflateText"));
    ASSERT_NE(deflateText, nullptr);

    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "sea surface temperature ";
    unsigned char out[1024];
    long size = deflateText(text.c_str(), out, sizeof out);
    // The output must hold at least the two header bytes and the four trailer bytes.
    ASSERT_GT(size, 6);
    // The 1200-byte repeated text must shrink below 300 bytes.
    EXPECT_LT(static_cast<size_t>(size), text.size() / 4);
    // A zlib stream at best compression, ending with the text's Adler-32.
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[1], 0xDA);
    // Reads the last four bytes, most significant first.
    uint32_t trailer = (uint32_t{out[size - 4]} << 24) | (uint32_t{out[size - 3]} << 16) |
                       (uint32_t{out[size - 2]} << 8) | out[size - 1];
    EXPECT_EQ(trailer, adler32Of(text));
    EXPECT_TRUE(loader.releasePlugin(info));
}

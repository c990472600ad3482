/*
 * Loads and saves the program's INI settings through SettingsINI. Each test writes its text to a
 * temporary file, then checks the Settings record and the log lines left behind. A parse failure
 * or a value outside its range makes load return false and leaves the record as it was. A value
 * that a key does not know is replaced by the default and logged with one warning. Save writes
 * key=value lines with no spaces around the equals sign, and it refuses a record it cannot write,
 * leaving any old file unchanged. The fixture keeps one store and one record across loads, so a
 * test can spot an untouched record by a field it set beforehand.
 */
#include "runtime/SettingsINI.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Vorlanex;

namespace {

class SettingsINITest : public ::testing::Test {
protected:
    // Writes the text under the same file name each time and loads it into the shared record,
    // returning load's result.
    bool loadText(const std::string& text)
    {
        return store.load(settings, dir.write("vorlanex.ini", text));
    }

    // Reads back the exact bytes save wrote, for comparison with expected text.
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture log;
    SettingsINI store;
    Settings settings;
};

// One file that covers every section and kind of value: bytes before the first comment, spaces
// around and after values, numbers followed by text, a capitalised True and a 1 for flags, a
// comment starting with ';', and list entries with too few or too many '|' parts.
const char* kFullFile = "\xEF\xBB\xBF# demo\n"
                        "[paths]\n"
                        "plugins = /opt/plugins\n"
                        "state =  /tmp/state.sqlite  \n"
                        "[rendering]\n"
                        "glRenderer=OpenGL3\n"
                        "glContextMajor = 3x\n"
                        "glContextMinor = 3\n"
                        "windowWidth = 1280px\n"
                        "windowHeight = 800\n"
                        "vsync = true\n"
                        "antialiasing = True\n"
                        "fullscreen = 1\n"
                        "antialiasingType = msaa\n"
                        "antialiasingFactor = 4\n"
                        "minGranuleScreenEstate = 0.25\n"
                        "; a comment\n"
                        "[timeline]\n"
                        "minYear = 2015\n"
                        "maxYear = 2030\n"
                        "timespans = 1D|One day|86400|0,broken|part\n"
                        "timesteps = 1H|One hour|3600|extra\n"
                        "defaultTimespan = 1D\n"
                        "useNearestMode = true\n"
                        "[misc]\n"
                        "worldMap = highres\n"
                        "[processor]\n"
                        "enabled = true\n"
                        "address = 10.0.0.1\n"
                        "port = 7001\n";

// Concatenates the given number of copies, to build long multi-byte values whose total length in
// bytes is known.
std::string repeated(const std::string& text, size_t times)
{
    std::string result;
    for (size_t k = 0; k < times; ++k)
        result += text;
    return result;
}

// The keys without which nothing could be shown: the window and the years.
const std::string kRequired = "[rendering]\nwindowWidth = 640\nwindowHeight = 480\n"
                              "[timeline]\nminYear = 2000\nmaxYear = 2001\n";

} // namespace

TEST_F(SettingsINITest, LoadsEveryKindOfValue)
{
    ASSERT_TRUE(loadText(kFullFile));
    EXPECT_EQ(settings.plugins, "/opt/plugins");
    EXPECT_EQ(settings.state, "/tmp/state.sqlite");
    EXPECT_EQ(settings.glRenderer, "OpenGL3");
    EXPECT_EQ(settings.glContextMajor, 3);
    EXPECT_EQ(settings.windowWidth, 1280); // trailing text ignored
    EXPECT_EQ(settings.windowHeight, 800);
    EXPECT_TRUE(settings.vsync);
    EXPECT_FALSE(settings.antialiasing); // only the exact text "true" is true
    // fullscreen = 1 is also false: a number is not read as a flag.
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_EQ(settings.antialiasingFactor, 4);
    EXPECT_FLOAT_EQ(settings.minGranuleScreenEstate, 0.25f);
    EXPECT_EQ(settings.timeline.minYear, 2015);
    EXPECT_EQ(settings.timeline.maxYear, 2030);
    // Only the first timespan loads; broken and part each produce an incomplete-timespan warning
    // and add nothing.
    ASSERT_EQ(settings.timeline.timeframes.size(), 1u);
    EXPECT_EQ(settings.timeline.timeframes[0].label, "1D");
    EXPECT_EQ(settings.timeline.timeframes[0].tooltip, "One day");
    EXPECT_EQ(settings.timeline.timeframes[0].past, 86400u);
    EXPECT_EQ(settings.timeline.timeframes[0].future, 0u);
    // A timestep with a fourth part still loads, with step taken from the third part; the whole
    // entry appears only in a debug line.
    ASSERT_EQ(settings.timeline.timesteps.size(), 1u);
    EXPECT_EQ(settings.timeline.timesteps[0].step, 3600u);
    EXPECT_TRUE(settings.timeline.useNearestMode);
    EXPECT_FALSE(settings.timeline.useNearestInDayMode);
    EXPECT_EQ(settings.worldMap, "highres");
    EXPECT_TRUE(settings.processorEnabled);
    EXPECT_EQ(settings.processorAddress, "10.0.0.1");
    EXPECT_EQ(settings.processorPort, 7001);

    EXPECT_TRUE(log.contains("Incomplete timespan: broken", "warn"));
    EXPECT_TRUE(log.contains("Incomplete timespan: part", "warn"));
    EXPECT_TRUE(log.contains("Extracted timestep: 1H|One hour|3600|extra", "debug"));
}

TEST_F(SettingsINITest, MissingKeysReadAsEmptyZeroAndFalse)
{
    // kRequired supplies the window size and the years; each key not written reads as the empty
    // string, zero or false.
    ASSERT_TRUE(loadText("[paths]\nstate = /tmp/s.sqlite\n" + kRequired));
    EXPECT_EQ(settings.state, "/tmp/s.sqlite");
    EXPECT_EQ(settings.plugins, "");
    EXPECT_EQ(settings.glRenderer, "");
    EXPECT_EQ(settings.glContextMajor, 0);
    EXPECT_EQ(settings.antialiasingFactor, 0);
    EXPECT_EQ(settings.processorPort, 0);
    EXPECT_FALSE(settings.vsync);
    EXPECT_TRUE(settings.timeline.timeframes.empty());
    EXPECT_TRUE(settings.timeline.timesteps.empty());
    // Absent lists leave the vectors empty but still log exactly one incomplete warning each, not
    // zero.
    EXPECT_EQ(log.count("Incomplete timespan: "), 1u);
    EXPECT_EQ(log.count("Incomplete timestep: "), 1u);

    // A full-screen window takes the monitor's size: its own may be left out.
    ASSERT_TRUE(loadText("[rendering]\nfullscreen = true\n[timeline]\nminYear = 2000\nmaxYear = 2000\n"));
    EXPECT_EQ(settings.windowWidth, 0);
}

TEST_F(SettingsINITest, RendererVersionsThresholdAndPortOutsideTheirRangesAreRefused)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* accepted; // empty: the value loads
    };
    // Each key gets values on both sides of its range. For example, port 65535 loads while 70000
    // and 0 do not, and minGranuleScreenEstate 1 loads while nan, inf, -1e30 and the non-number x
    // are refused. Vulkan is an unknown renderer, which loads with a warning rather than failing.
    const Case cases[] = {
        // No renderer draws in an OpenGL ES context; an unknown name draws with OpenGL 3.3.
        {"rendering", "glRenderer", "OpenGLES2", "OpenGL3; there is no OpenGL ES 2.0 renderer"},
        {"rendering", "glRenderer", "Vulkan", ""},
        // Cut to 8 bits these would all have asked for 3.3.
        {"rendering", "glContextMajor", "259", "1 to 4"},
        {"rendering", "glContextMajor", "-253", "1 to 4"},
        {"rendering", "glContextMajor", "0", "1 to 4"},
        {"rendering", "glContextMajor", "4", ""},
        {"rendering", "glContextMinor", "259", "0 to 6"},
        {"rendering", "glContextMinor", "6", ""},
        {"rendering", "minGranuleScreenEstate", "nan", "0 to 1"},
        {"rendering", "minGranuleScreenEstate", "-1e30", "0 to 1"},
        {"rendering", "minGranuleScreenEstate", "inf", "0 to 1"},
        {"rendering", "minGranuleScreenEstate", "x", "0 to 1"},
        {"rendering", "minGranuleScreenEstate", "1", ""},
        {"processor", "port", "70000", "1 to 65535"},
        {"processor", "port", "0", "1 to 65535"},
        {"processor", "port", "65535", ""},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.key) + " = " + c.value;
        SCOPED_TRACE(what);
        log.clear();
        // A marker set before each load: a refused load must leave it in place, and an accepted
        // one must replace it with "new" from the same file.
        settings.state = "kept";
        const bool rendering = std::string(c.section) == "rendering";
        // The key line goes into [rendering] or into an added [processor] section, after the
        // window and year keys, so only the value under test can make the load fail.
        const std::string text = "[paths]\nstate = new\n[rendering]\nwindowWidth = 640\nwindowHeight = 480\n" +
                                 (rendering ? what + "\n" : "") + "[timeline]\nminYear = 2000\nmaxYear = 2001\n" +
                                 (rendering ? "" : "[processor]\n" + what + "\n");
        const bool accepted = std::string(c.accepted).empty();
        EXPECT_EQ(loadText(text), accepted);
        EXPECT_EQ(settings.state, accepted ? "new" : "kept");
        if (!accepted) {
            // The exact error format is checked: key, section, the raw value in quotes, and the
            // accepted range.
            EXPECT_TRUE(log.contains(fmt::format("Invalid value for {} in [{}]: '{}' (accepted: {})", c.key,
                                                 c.section, c.value, c.accepted),
                                     "error"));
        }
    }
}

// A value its key does not know is taken as stored files have always had it
// mean (OpenGL 3.3, false, no antialiasing), with a warning line that names
// the key, the value, cut when long, and what is used instead.
TEST_F(SettingsINITest, UnknownValuesAreTakenAsTheDefaultWithAWarning)
{
    // Fixed endings of the warnings: the list of accepted values and the fallback that is used.
    const std::string renderer = "(accepted: OpenGL3); OpenGL 3.3 is used instead";
    const std::string flag = "(accepted: true, false); false is used instead";
    struct Case {
        const char* section;
        const char* key;
        std::string value;
        std::string warning; // empty: none
    };
    // Long values are cut to at most 64 bytes without splitting a UTF-8 character, and the full
    // byte count is added. With 63 G's and two-byte characters (63 + 200 = 263 bytes), the first
    // one would end at byte 65 and is dropped. With 62 G's one fits exactly at 64. A three-byte
    // character after 62 G's, or a four-byte one after 61 G's (61 + 400 = 461), does not fit and
    // is dropped.
    const Case cases[] = {
        {"rendering", "glRenderer", "opengles2", "glRenderer in [rendering]: 'opengles2' " + renderer},
        {"rendering", "glRenderer", "\"OpenGLES2\"", "glRenderer in [rendering]: '\"OpenGLES2\"' " + renderer},
        {"rendering", "glRenderer", "Vulkan", "glRenderer in [rendering]: 'Vulkan' " + renderer},
        {"rendering", "glRenderer", "OpenGLES3", "glRenderer in [rendering]: 'OpenGLES3' " + renderer},
        {"rendering", "glRenderer", "", "glRenderer in [rendering]: '' " + renderer},
        {"rendering", "glRenderer", std::string(100000, 'G'),
         "glRenderer in [rendering]: '" + std::string(64, 'G') + "... (100000 bytes)' " + renderer},
        // Cut at 64 bytes, or before the character that byte falls in.
        {"rendering", "glRenderer", std::string(63, 'G') + repeated("\u00e9", 100),
         "glRenderer in [rendering]: '" + std::string(63, 'G') + "... (263 bytes)' " + renderer},
        {"rendering", "glRenderer", std::string(62, 'G') + repeated("\u00e9", 100),
         "glRenderer in [rendering]: '" + std::string(62, 'G') + "\u00e9... (262 bytes)' " + renderer},
        {"rendering", "glRenderer", std::string(62, 'G') + repeated("\u20ac", 100),
         "glRenderer in [rendering]: '" + std::string(62, 'G') + "... (362 bytes)' " + renderer},
        {"rendering", "glRenderer", std::string(61, 'G') + repeated("\U0001d11e", 100),
         "glRenderer in [rendering]: '" + std::string(61, 'G') + "... (461 bytes)' " + renderer},
        {"rendering", "glRenderer", "OpenGL3", ""},
        {"rendering", "vsync", "maybe", "vsync in [rendering]: 'maybe' " + flag},
        {"rendering", "vsync", "1", "vsync in [rendering]: '1' " + flag},
        {"rendering", "fullscreen", "True", "fullscreen in [rendering]: 'True' " + flag},
        {"rendering", "antialiasing", "on", "antialiasing in [rendering]: 'on' " + flag},
        {"rendering", "vsync", "false", ""},
        {"rendering", "vsync", "", ""},
        {"rendering", "antialiasingType", "fxaa9",
         "antialiasingType in [rendering]: 'fxaa9' (accepted: msaa); no antialiasing is used instead"},
        {"rendering", "antialiasingType", "msaa", ""},
        {"rendering", "antialiasingType", "", ""},
        {"timeline", "useNearestMode", "yes", "useNearestMode in [timeline]: 'yes' " + flag},
        {"timeline", "useNearestInDayMode", "TRUE", "useNearestInDayMode in [timeline]: 'TRUE' " + flag},
        {"misc", "skipIndexCheck", "0", "skipIndexCheck in [misc]: '0' " + flag},
        {"processor", "enabled", "enabled", "enabled in [processor]: 'enabled' " + flag},
    };
    for (const Case& c : cases) {
        const std::string line = std::string(c.key) + " = " + c.value + "\n";
        // Traces only the first 80 characters, since one value is 100000 bytes long.
        SCOPED_TRACE(line.substr(0, 80));
        log.clear();
        // Returns the key line for its own section and nothing for the others, so each load sets
        // exactly one key under test.
        auto in = [&](const char* section) { return std::string(c.section) == section ? line : ""; };
        ASSERT_TRUE(loadText("[rendering]\nwindowWidth = 640\nwindowHeight = 480\n" + in("rendering") +
                             "[timeline]\nminYear = 2000\nmaxYear = 2001\n" + in("timeline") + "[misc]\n" +
                             in("misc") + "[processor]\n" + in("processor")));
        // Counts every log line that begins with "Unknown value", so a case that warns twice, or
        // warns about a key it did not set, fails.
        size_t warnings = 0;
        for (const auto& logged : log.lines())
            warnings += logged.message.rfind("Unknown value", 0) == 0 ? 1 : 0;
        EXPECT_EQ(warnings, c.warning.empty() ? 0u : 1u);
        if (!c.warning.empty()) {
            EXPECT_TRUE(log.contains("Unknown value for " + c.warning, "warn"));
        }
        // In every case all flags stay false: they were left unset, set to false or empty, or
        // their unknown value fell back to false.
        EXPECT_FALSE(settings.vsync || settings.fullscreen || settings.antialiasing ||
                     settings.timeline.useNearestMode || settings.timeline.useNearestInDayMode ||
                     settings.skipIndexCheck || settings.processorEnabled);
        // The renderer's name is kept as written: the window and the view fall back on their own.
        if (std::string(c.key) == "glRenderer") {
            EXPECT_EQ(settings.glRenderer, c.value);
        }
    }
}

// Antialiasing asked for with no type draws without it, as an unknown type does.
TEST_F(SettingsINITest, AntialiasingWithoutATypeWarnsAsAnUnknownTypeDoes)
{
    const std::string warning =
        "Unknown value for antialiasingType in [rendering]: '' (accepted: msaa); no antialiasing is used instead";
    struct Case {
        const char* lines;
        size_t warnings;
    };
    // Antialiasing on with an empty type, or with no type line at all, warns once; when it is off,
    // even an empty type gives no warning.
    const Case cases[] = {
        {"antialiasing = true\nantialiasingType =\n", 1},
        {"antialiasing = true\n", 1},
        {"antialiasing = true\nantialiasingType = msaa\n", 0},
        {"antialiasing = false\nantialiasingType =\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        log.clear();
        ASSERT_TRUE(loadText(std::string("[rendering]\nwindowWidth = 640\nwindowHeight = 480\n") + c.lines +
                             "[timeline]\nminYear = 2000\nmaxYear = 2001\n"));
        // Counts exact matches, so a second identical warning would fail the case.
        EXPECT_EQ(log.count(warning), c.warnings);
    }
}

TEST_F(SettingsINITest, BadFilesFailWithoutTouchingTheRecord)
{
    // Each text fails to parse: a line without '=', a repeated key, a repeated section, and a
    // nested section header with no section before it.
    const std::vector<std::string> broken{
        "[paths]\nstate = a\nthis line has no equals sign\n",
        "[paths]\nstate = a\nstate = b\n",
        "[paths]\n[paths]\n",
        "[[orphan]]\nkey = value\n",
    };
    // A marker that no failed load may replace.
    settings.state = "kept";
    for (const auto& text : broken) {
        log.clear();
        std::string path = dir.write("broken.ini", text);
        EXPECT_FALSE(store.load(settings, path)) << text;
        EXPECT_TRUE(log.contains("Could not load settings from '" + path + "'", "error")) << text;
        EXPECT_EQ(settings.state, "kept");
    }
    // A missing file also fails; no log line is checked for this case.
    EXPECT_FALSE(store.load(settings, dir.file("missing.ini")));
    EXPECT_EQ(settings.state, "kept");
    // A directory opens like a file but cannot be read.
    log.clear();
    // The directory path checks the read failure after the open succeeds, which must log the same
    // error as a parse failure.
    EXPECT_FALSE(store.load(settings, dir.path()));
    EXPECT_TRUE(log.contains("Could not load settings from '" + dir.path() + "'", "error"));
    EXPECT_EQ(settings.state, "kept");
}

TEST_F(SettingsINITest, NestedSectionsAreAccepted)
{
    // A nested section after a plain one loads, and the keys of the plain section that follows
    // still apply.
    ASSERT_TRUE(loadText("[paths]\nstate = x\n[[extra]]\nkey = 1\n[misc]\nworldMap = black\n" + kRequired));
    EXPECT_EQ(settings.state, "x");
    EXPECT_EQ(settings.worldMap, "black");
}

TEST_F(SettingsINITest, SaveThenLoadGivesTheSameRecord)
{
    // Values are set away from the empty, zero and false defaults, so a key dropped by save or
    // load shows up; the second timeframe has a non-zero future and the first timestep a zero
    // step.
    Settings original;
    original.glRenderer = "OpenGL3";
    original.glContextMajor = 3;
    original.glContextMinor = 3;
    original.plugins = "/opt/plugins";
    original.state = "/tmp/state.sqlite";
    original.windowWidth = 1280;
    original.windowHeight = 800;
    original.vsync = true;
    original.antialiasingType = "msaa";
    original.antialiasingFactor = 4;
    original.minGranuleScreenEstate = 0.125f;
    original.timeline.minYear = 2001;
    original.timeline.maxYear = 2040;
    original.timeline.timeframes = {{"1D", "One day", 86400, 0}, {"12H", "Around", 43200, 43200}};
    original.timeline.timesteps = {{"Data", "Next data", 0}, {"1H", "Hour", 3600}};
    original.timeline.defaultTimespan = "12H";
    original.timeline.useNearestInDayMode = true;
    original.worldMap = "lowres";
    original.processorAddress = "127.0.0.1";
    original.processorPort = 9000;
    original.skipIndexCheck = true;

    std::string path = dir.file("saved.ini");
    ASSERT_TRUE(store.save(original, path));
    std::string text = readFile(path);
    // Save puts each section header on its own line after a newline and writes keys in the order
    // shown; timespans join their four parts with '|' and their entries with ','.
    EXPECT_NE(text.find("\n[rendering]\nglRenderer=OpenGL3\nglContextMajor=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("timespans=1D|One day|86400|0,12H|Around|43200|43200\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(" = "), std::string::npos);

    Settings loaded;
    ASSERT_TRUE(store.load(loaded, path));
    EXPECT_EQ(loaded.glRenderer, original.glRenderer);
    EXPECT_EQ(loaded.glContextMajor, 3);
    EXPECT_EQ(loaded.plugins, original.plugins);
    EXPECT_EQ(loaded.windowWidth, 1280);
    EXPECT_TRUE(loaded.vsync);
    EXPECT_EQ(loaded.antialiasingFactor, 4);
    EXPECT_FLOAT_EQ(loaded.minGranuleScreenEstate, 0.125f);
    EXPECT_EQ(loaded.timeline.minYear, 2001);
    EXPECT_EQ(loaded.timeline.maxYear, 2040);
    ASSERT_EQ(loaded.timeline.timeframes.size(), 2u);
    EXPECT_EQ(loaded.timeline.timeframes[1].future, 43200u);
    ASSERT_EQ(loaded.timeline.timesteps.size(), 2u);
    EXPECT_EQ(loaded.timeline.timesteps[0].step, 0u);
    EXPECT_EQ(loaded.timeline.defaultTimespan, "12H");
    EXPECT_TRUE(loaded.timeline.useNearestInDayMode);
    EXPECT_EQ(loaded.worldMap, "lowres");
    EXPECT_EQ(loaded.processorPort, 9000);
    EXPECT_TRUE(loaded.skipIndexCheck);
}

TEST_F(SettingsINITest, SaveRefusesWhatCannotBeWrittenAndKeepsTheOldFile)
{
    // A path whose directories do not exist cannot be opened, so save returns false and logs it.
    EXPECT_FALSE(store.save(Settings{}, dir.file("no/such/dir/out.ini")));
    EXPECT_TRUE(log.contains("Could not open '" + dir.file("no/such/dir/out.ini") + "' with write permissions"));

    std::string path = dir.write("kept.ini", "[paths]\nstate = old\n");
    Settings bad;
    // A value that contains a line break is refused by save, and the file already at the path
    // keeps its exact earlier content.
    bad.plugins = "line\nbreak";
    EXPECT_FALSE(store.save(bad, path));
    EXPECT_TRUE(log.contains("Could not save settings in '" + path + "'", "error"));
    EXPECT_EQ(readFile(path), "[paths]\nstate = old\n");
}

TEST(SettingsINISplitTest, SplitListKeepsEmptyPieces)
{
    std::vector<std::string> out{"kept"};
    // Empty pieces between and after separators are kept, and out is added to rather than cleared.
    SettingsINI::splitList("a,,b,", ",", out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "a", "", "b", ""}));
    out.clear();
    // An empty input yields one empty piece, not none.
    SettingsINI::splitList("", ",", out);
    EXPECT_EQ(out, std::vector<std::string>{""});
}

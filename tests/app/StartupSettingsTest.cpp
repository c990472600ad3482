// The program run as the user runs it, on the demo workspace with a
// configuration that holds one faulty value: it says which and stops.

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    // Reads the whole file, giving an empty string when nothing can be read.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo configuration with some keys given other values.
std::string demoIniWith(const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string text = readFile(std::string(VORLANEX_DEMO_WORKSPACE) + "/vorlanex.ini");
    for (const auto& [key, value] : values) {
        // Multiline mode lets ^ and $ match one line, so "key = anything" is replaced whole. For
        // example, {"port", "70000"} turns the port line into "port = 70000". The EXPECT flags a
        // key that the demo file lacks, which would otherwise leave the text unchanged.
        std::regex line("^" + key + " = .*$", std::regex::multiline);
        EXPECT_TRUE(std::regex_search(text, line)) << key;
        text = std::regex_replace(text, line, key + " = " + value);
    }
    return text;
}

// -1 means the run did not end with a normal exit, which no case accepts.
struct Outcome {
    int status = -1;
    std::string errors; // standard error
};

// Runs the program with the configuration text; a guard ends it should it
// start after all.
Outcome runWith(const Vorlanex::TestSupport::TempDir& dir, const std::string& ini)
{
    // The configuration goes into the temporary directory. Standard output is dropped and standard
    // error is kept in a file to search afterwards.
    const std::string config = dir.write("vorlanex.ini", ini);
    const std::string errors = dir.file("stderr.txt");
    // timeout kills the program with SIGKILL after 60 s, so a case that starts the viewer instead
    // of stopping cannot hang the test.
    const std::string command = "timeout -s KILL 60 \"" + std::string(VORLANEX_BINARY) + "\" -w \"" +
                                std::string(VORLANEX_DEMO_WORKSPACE) + "\" -c \"" + config + "\" > /dev/null 2> \"" +
                                errors + "\"";
    Outcome run;
    const int status = std::system(command.c_str());
    // Only a normal exit yields its code; termination by a signal becomes -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = readFile(errors);
    return run;
}

} // namespace

TEST(StartupSettingsTest, AValueThatCannotBeMeantStopsStartUpAndSaysWhich)
{
    Vorlanex::TestSupport::TempDir dir;
    const std::string fifo = dir.file("state.fifo");
    // A named pipe used as the state path. Opening it for reading would block until a writer
    // comes, so the program must refuse it before reading.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A layout whose reading would never end.
    const std::string endless = dir.file("endless.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(endless.c_str(), &db), SQLITE_OK);
    // A view called layout that counts up with no end, so any read of every row would never
    // finish. The expected message shows it is refused as not being a table.
    const int made = sqlite3_exec(db,
                                  "CREATE VIEW layout AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                  "FROM r) SELECT 'USER' AS NAME, 'c' || n AS ID, '0px' AS X, '0px' AS Y, "
                                  "'1px' AS WIDTH, '1px' AS HEIGHT, 1 AS MOVABLE, 1 AS RESIZABLE FROM r;",
                                  nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Checked after closing so the database is closed even when the view was not made.
    ASSERT_EQ(made, SQLITE_OK);

    struct Case {
        std::string ini;
        std::string said; // the line on standard error
    };
    // A valid day entry placed before a bad one, so the message quotes only the bad entry.
    const std::string frames = "1D|day|86400|0";
    // Each range is checked at both ends where it matters, for example windowWidth at −5 and 0,
    // and maxYear at 2019 and 99999. An empty configuration must name windowWidth with the value
    // ''.
    const Case cases[] = {
        {demoIniWith({{"windowWidth", "-5"}}),
         "Invalid value for windowWidth in [rendering]: '-5' (accepted: 1 to 65535)"},
        {demoIniWith({{"windowWidth", "0"}}),
         "Invalid value for windowWidth in [rendering]: '0' (accepted: 1 to 65535)"},
        {demoIniWith({{"windowHeight", "70000"}}),
         "Invalid value for windowHeight in [rendering]: '70000' (accepted: 1 to 65535)"},
        {"", "Invalid value for windowWidth in [rendering]: '' (accepted: 1 to 65535)"},
        {demoIniWith({{"antialiasingFactor", "1000"}}),
         "Invalid value for antialiasingFactor in [rendering]: '1000' (accepted: 0 to 32)"},
        {demoIniWith({{"minYear", "0"}}), "Invalid value for minYear in [timeline]: '0' (accepted: 1970 to 9999)"},
        {demoIniWith({{"maxYear", "99999"}}),
         "Invalid value for maxYear in [timeline]: '99999' (accepted: 2020 to 9999)"},
        {demoIniWith({{"maxYear", "2019"}}),
         "Invalid value for maxYear in [timeline]: '2019' (accepted: 2020 to 9999)"},
        {demoIniWith({{"timespans", frames + ",1W|week|-5|0"}, {"defaultTimespan", "1D"}}),
         "Invalid value for timespans in [timeline]: '1W|week|-5|0' (accepted: a label, a tooltip, then seconds "
         "from 0 to 253402300800)"},
        {demoIniWith({{"timespans", "1D|day|86400|99999999999999999999"}}),
         "Invalid value for timespans in [timeline]: '1D|day|86400|99999999999999999999'"},
        {demoIniWith({{"timespans", frames + ",|nameless|3600|0"}}),
         "Invalid value for timespans in [timeline]: '|nameless|3600|0'"},
        {demoIniWith({{"timesteps", "1H|hour|-3600"}, {"defaultTimestep", ""}}),
         "Invalid value for timesteps in [timeline]: '1H|hour|-3600'"},
        {demoIniWith({{"defaultTimespan", "2D"}}),
         "Invalid value for defaultTimespan in [timeline]: '2D' (accepted: empty or one of 1D, 1W, 1M, 12H)"},
        {demoIniWith({{"defaultTimestep", "2H"}}),
         "Invalid value for defaultTimestep in [timeline]: '2H' (accepted: empty or one of Data, 1H, 1D, 1W)"},
        // Neither the globe nor the user interface could draw in its context.
        {demoIniWith({{"glRenderer", "OpenGLES2"}}),
         "Invalid value for glRenderer in [rendering]: 'OpenGLES2' (accepted: OpenGL3; there is no OpenGL ES 2.0 "
         "renderer)"},
        {demoIniWith({{"glContextMajor", "259"}}),
         "Invalid value for glContextMajor in [rendering]: '259' (accepted: 1 to 4)"},
        {demoIniWith({{"glContextMinor", "-253"}}),
         "Invalid value for glContextMinor in [rendering]: '-253' (accepted: 0 to 6)"},
        {demoIniWith({{"minGranuleScreenEstate", "nan"}}),
         "Invalid value for minGranuleScreenEstate in [rendering]: 'nan' (accepted: 0 to 1)"},
        {demoIniWith({{"minGranuleScreenEstate", "-1e30"}}),
         "Invalid value for minGranuleScreenEstate in [rendering]: '-1e30' (accepted: 0 to 1)"},
        {demoIniWith({{"port", "70000"}}), "Invalid value for port in [processor]: '70000' (accepted: 1 to 65535)"},
        // Past the settings: a state path that is a fifo.
        {demoIniWith({{"state", fifo}}), "The state file " + fifo + " is not a regular file"},
        {demoIniWith({{"state", endless}}), "Could not retrieve layout: layout is no table of its own"},
    };
    // Every case must exit with status 1, print its line, and show no sanitizer or runtime-error
    // report.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.said);
        Outcome run = runWith(dir, test.ini);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(test.said), std::string::npos) << run.errors;
        // rfind at position 0 is a prefix test: only settings errors also print the initialize
        // failure on a line of its own.
        if (test.said.rfind("Invalid value", 0) == 0) {
            EXPECT_NE(run.errors.find("\nFailed to initialize application\n"), std::string::npos) << run.errors;
        }
        EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors;
    }
    // After every run the path must still be a fifo, so the program neither replaced nor removed
    // it.
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A value taken as the default is said on standard error, logging off, and
// start-up goes on with the default: here as far as the state file, a fifo,
// which stops it after the window was made.
TEST(StartupSettingsTest, AValueTakenAsTheDefaultIsSaidAndStartUpGoesOn)
{
    Vorlanex::TestSupport::TempDir dir;
    const std::string fifo = dir.file("state.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Three unknown values that fall back to defaults, plus a fifo state path so that the run
    // still stops with status 1 after the settings are read.
    Outcome run = runWith(dir, demoIniWith({{"glRenderer", "Vulkan"},
                                            {"vsync", "maybe"},
                                            {"antialiasingType", "fxaa9"},
                                            {"state", fifo}}));
    EXPECT_EQ(run.status, 1);
    for (const std::string& said : std::vector<std::string>{
             "[Settings INI] Unknown value for glRenderer in [rendering]: 'Vulkan' (accepted: OpenGL3); OpenGL 3.3 is "
             "used instead\n",
             "[Settings INI] Unknown value for vsync in [rendering]: 'maybe' (accepted: true, false); false is used "
             "instead\n",
             "[Settings INI] Unknown value for antialiasingType in [rendering]: 'fxaa9' (accepted: msaa); no "
             "antialiasing is used instead\n",
             "The state file " + fifo + " is not a regular file",
         }) {
        EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
    }
    // Fallbacks must not fail initialization; the stop comes from the state file alone.
    EXPECT_EQ(run.errors.find("Failed to initialize application"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
}

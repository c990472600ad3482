/*
 * Tests StateSQLite, which keeps the layout of UI blueprints in a SQLite file, together with the
 * State it fills. setPath checks and prepares a path; load creates the tables or reads saved rows
 * into existing or newly made blueprints; saveLayout writes one row per blueprint that has a
 * component. Fake components, blueprints and a factory record what the store does to them, so
 * geometry strings and the movable and resizable flags can be compared after a round trip. Other
 * cases feed hand-made files and odd paths, and check that loading fails with a given error line,
 * stays within bounds, and leaves the file as it found it.
 */
#include "runtime/IPathHandler.h"
#include "runtime/State.h"
#include "runtime/StateSQLite.h"
#include "ui/IBlueprint.h"
#include "ui/IBlueprintFactory.h"
#include "ui/IComponent.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace Vorlanex;

namespace {

// Reports fixed movable and resizable flags, which saved rows take from the component; every other
// member is a fixed stub.
class FakeComponent : public IComponent {
public:
    FakeComponent(bool movable, bool resizable) : _movable(movable), _resizable(resizable) {}
    bool isResizable() override { return _resizable; }
    bool isMovable() override { return _movable; }
    bool setPosition(int, int) override { return true; }
    bool setFixedSize(int, int) override { return false; }
    bool setVisible(bool) override { return false; }
    bool visible() override { return true; }
    bool requestLayout() override { return false; }
    bool setName(const std::string&) override { return false; }
    const std::string& name() override { return _name; }
    bool setResizeCallback(const ResizeCallback&) override { return false; }
    int fixedWidth() override { return 0; }
    int fixedHeight() override { return 0; }
    int extraWidth() override { return 0; }
    int extraHeight() override { return 0; }

private:
    bool _movable;
    bool _resizable;
    std::string _name;
};

// Keeps the four geometry strings exactly as given and counts setGeometry calls in placements; its
// constructor takes resizable before movable, the reverse order of FakeComponent.
class FakeBlueprint : public IBlueprint {
public:
    FakeBlueprint(bool resizable, bool movable) : resizable(resizable), movable(movable) {}
    bool setMinSize(const std::string&, const std::string&) override { return true; }
    bool getGeometry(std::string& outX, std::string& outY, std::string& outWidth, std::string& outHeight) override
    {
        outX = x;
        outY = y;
        outWidth = width;
        outHeight = height;
        return true;
    }
    bool setGeometry(const std::string& inX, const std::string& inY, const std::string& inWidth,
                     const std::string& inHeight) override
    {
        x = inX;
        y = inY;
        width = inWidth;
        height = inHeight;
        ++placements;
        return true;
    }
    // Succeeds only while a component is bound.
    bool resizeAuto() override { return bound != nullptr; }
    // Returns whether the binding changed, so binding the same component again gives false.
    bool setComponent(IComponent* component) override
    {
        bool changed = component != bound;
        bound = component;
        return changed;
    }
    IComponent* component() override { return bound; }

    bool resizable;
    bool movable;
    std::string x, y, width, height;
    int placements = 0;
    IComponent* bound = nullptr;
};

// Owns every blueprint it makes, so pointers handed to a State stay valid as long as the factory
// lives; made.size() counts how many the store asked for.
class FakeFactory : public IBlueprintFactory {
public:
    IBlueprint* create(bool resizable, bool movable) override
    {
        made.push_back(std::make_unique<FakeBlueprint>(resizable, movable));
        return made.back().get();
    }
    std::vector<std::unique_ptr<FakeBlueprint>> made;
};

// One SQLite state file in a temporary directory, with a State whose
// blueprints the fixture owns.
class StateSQLiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.factory = &factory;
        // The path lies two directories deep, in directories that do not exist yet, so setPath has
        // to prepare them before load can succeed.
        path = dir.file("state/dir/vorlanex.sqlite");
    }

    // Registers a blueprint from the fixture's factory under the given id, as one the program set
    // up by default, optionally bound to a component.
    FakeBlueprint* addDefault(const std::string& id, IComponent* component = nullptr)
    {
        auto* blueprint = static_cast<FakeBlueprint*>(factory.create(true, true));
        blueprint->bound = component;
        state.blueprints[id] = blueprint;
        return blueprint;
    }

    // Counts layout rows through a separate connection; the result stays -1 when the query fails
    // or returns no row.
    int64_t layoutRows()
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        int64_t count = -1;
        sqlite3_exec(
            db, "SELECT COUNT(*) FROM layout;",
            [](void* out, int, char** values, char**) {
                *static_cast<int64_t*>(out) = std::atoll(values[0]);
                return 0;
            },
            &count, nullptr);
        sqlite3_close(db);
        return count;
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture log;
    FakeFactory factory;
    State state;
    StateSQLite store;
    std::string path;
};

} // namespace

TEST_F(StateSQLiteTest, FirstStartCreatesTheFileAndItsTables)
{
    ASSERT_TRUE(store.setPath(path));
    ASSERT_TRUE(store.load(state));
    // The debug line tells whether load created the tables; on the first load it does, and no
    // layout is read.
    EXPECT_TRUE(log.contains("SQLite state created? true", "debug"));
    EXPECT_FALSE(log.contains("layout retrieved"));
    EXPECT_EQ(layoutRows(), 0);

    log.clear();
    ASSERT_TRUE(store.load(state)); // not new any more
    EXPECT_FALSE(log.contains("SQLite state created? true"));
}

TEST_F(StateSQLiteTest, SavedLayoutIsReadBackIntoDefaultAndNewBlueprints)
{
    FakeComponent timeline(true, false);
    FakeComponent camera(false, true);
    FakeBlueprint* saved = addDefault("Timeline", &timeline);
    // Geometry is stored as plain text, including a quote and strings that are not sizes.
    saved->setGeometry("10px", "-120px", "100%", "o'clock");
    addDefault("Camera", &camera)->setGeometry("0px", "0px", "200px", "90px");
    // A blueprint with no component is skipped with a warning, which leaves two rows.
    addDefault("Unbound");
    ASSERT_TRUE(store.setPath(path));
    ASSERT_TRUE(store.load(state));
    ASSERT_TRUE(store.saveLayout(state));
    EXPECT_TRUE(log.contains("Component Unbound is null", "warn"));
    ASSERT_TRUE(store.saveLayout(state)); // replaces, never duplicates
    EXPECT_EQ(layoutRows(), 2);

    // Next run: only "Timeline" has a default blueprint.
    State next;
    FakeFactory nextFactory;
    next.factory = &nextFactory;
    // A default blueprint receives the saved geometry but keeps its own flags; a saved id without
    // one is made through the factory, with the flags stored from its component.
    FakeBlueprint defaultTimeline(true, true);
    next.blueprints["Timeline"] = &defaultTimeline;
    StateSQLite nextStore;
    ASSERT_TRUE(nextStore.setPath(path));
    ASSERT_TRUE(nextStore.load(next));

    EXPECT_EQ(defaultTimeline.x, "10px");
    EXPECT_EQ(defaultTimeline.y, "-120px");
    EXPECT_EQ(defaultTimeline.width, "100%");
    EXPECT_EQ(defaultTimeline.height, "o'clock");
    EXPECT_TRUE(defaultTimeline.resizable); // flags of an existing blueprint are kept

    ASSERT_EQ(next.blueprints.count("Camera"), 1u);
    auto* created = static_cast<FakeBlueprint*>(next.blueprints["Camera"]);
    EXPECT_FALSE(created->movable);
    EXPECT_TRUE(created->resizable);
    EXPECT_EQ(created->width, "200px");
}

TEST_F(StateSQLiteTest, HostileLayoutTextIsStoredAsData)
{
    FakeComponent component(true, true);
    // The text is read back byte for byte and the table is still there to read, so the quote and
    // statement text were stored as a value and never run as SQL.
    std::string hostile = "1px'); DROP TABLE layout; --";
    addDefault("Timeline", &component)->setGeometry(hostile, "0px", "0px", "0px");
    ASSERT_TRUE(store.setPath(path));
    ASSERT_TRUE(store.load(state));
    ASSERT_TRUE(store.saveLayout(state));

    State next;
    next.factory = &factory;
    // The same store reads the file into a new State with no default blueprints, so Timeline is
    // created from its row.
    ASSERT_TRUE(store.load(next));
    ASSERT_EQ(next.blueprints.count("Timeline"), 1u);
    EXPECT_EQ(static_cast<FakeBlueprint*>(next.blueprints["Timeline"])->x, hostile);
}

TEST_F(StateSQLiteTest, EmptyFileIsInitialised)
{
    ASSERT_TRUE(store.setPath(path)); // creates an empty file
    int64_t size = -1;
    // setPath leaves a zero-byte file, which load must treat as new, not as corrupt.
    ASSERT_TRUE(pathHandler->fileSize(path, size));
    ASSERT_EQ(size, 0);
    ASSERT_TRUE(store.load(state));
    EXPECT_TRUE(log.contains("SQLite state created? true"));
}

TEST_F(StateSQLiteTest, CorruptFileFailsAndIsLeftAlone)
{
    // 4096 bytes that are not a database: load fails with the layout error, makes no blueprints,
    // and must not rewrite or initialise the file.
    std::string garbage(4096, 'x');
    dir.write("state/dir/vorlanex.sqlite", garbage);
    ASSERT_TRUE(store.setPath(path));
    EXPECT_FALSE(store.load(state));
    bool reported = false;
    for (const auto& line : log.lines())
        reported = reported || (line.level == "error" && line.message.rfind("Could not retrieve layout: ", 0) == 0);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(state.blueprints.empty());

    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, garbage);
}

// What a state path names, as seen without following a last link.
std::string describe(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code overload reports a missing path as not_found instead of throwing, and
    // symlink_status describes a link itself rather than its target.
    fs::file_status status = fs::symlink_status(path, error);
    switch (status.type()) {
    case fs::file_type::not_found:
        return "missing";
    case fs::file_type::regular: {
        std::ifstream in(path, std::ios::binary);
        return "file:" + std::string((std::istreambuf_iterator<char>(in)), {});
    }
    case fs::file_type::directory:
        return "directory";
    case fs::file_type::fifo:
        return "fifo";
    case fs::file_type::symlink:
        // Recurses on the target, so a chain of links is described one level per call.
        return "link to " + describe(fs::read_symlink(path).string());
    default:
        return "other";
    }
}

// Every kind of path the state setting may name: what is no database is
// refused at once, what holds no readable state is refused when loaded, and
// nothing the user had is removed or changed.
TEST_F(StateSQLiteTest, PathsThatHoldNoStateAreRefusedAndLeftAsTheyWere)
{
    namespace fs = std::filesystem;
    // A database made by StateSQLite itself, longer than 2048 bytes, so its first 2048 bytes make
    // a truncated copy.
    std::string database = dir.file("good.sqlite");
    {
        StateSQLite maker;
        State unused;
        ASSERT_TRUE(maker.setPath(database));
        ASSERT_TRUE(maker.load(unused));
    }
    std::ifstream in(database, std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(whole.size(), 2048u);
    // Writes the content in binary mode and returns the path, so a case can make and name a file
    // in one expression.
    auto written = [](const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };

    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> make; // the path, made below a fresh directory
        bool pathAccepted;
        bool loaded;
        const char* error; // the error line that says why, when refused
    };
    // Non-regular targets, and links to them, are refused by setPath. Files that are not valid
    // databases pass setPath but fail at load. Only the missing file in a missing directory gets
    // created.
    const Case cases[] = {
        {"fifo", [](const std::string& d) { std::string p = d + "/fifo"; ::mkfifo(p.c_str(), 0600); return p; },
         false, false, "is not a regular file"},
        {"directory", [](const std::string& d) { fs::create_directory(d + "/dir"); return d + "/dir"; }, false,
         false, "is not a regular file"},
        {"link to a directory",
         [](const std::string& d) {
             fs::create_directory(d + "/dir");
             fs::create_directory_symlink(d + "/dir", d + "/link");
             return d + "/link";
         },
         false, false, "is not a regular file"},
        {"link to a fifo",
         [](const std::string& d) {
             ::mkfifo((d + "/fifo").c_str(), 0600);
             fs::create_symlink(d + "/fifo", d + "/link");
             return d + "/link";
         },
         false, false, "is not a regular file"},
        {"garbage", [&written](const std::string& d) { return written(d + "/g", std::string(4096, 'x')); }, true,
         false, "Could not retrieve layout: "},
        {"truncated database", [&](const std::string& d) { return written(d + "/t", whole.substr(0, 2048)); }, true,
         false, "Could not retrieve layout: "},
        {"missing file", [](const std::string& d) { return d + "/new/state.sqlite"; }, true, true, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestSupport::TempDir place;
        // Each case gets its own temporary directory, so no path made by one case is seen by
        // another.
        const std::string target = test.make(place.path());
        // A snapshot of the target, compared after a refusal to prove nothing was removed or
        // changed.
        const std::string before = describe(target);
        log.clear();
        StateSQLite fresh;
        State loaded;
        loaded.factory = &factory;
        ASSERT_EQ(fresh.setPath(target), test.pathAccepted);
        if (test.pathAccepted) {
            EXPECT_EQ(fresh.load(loaded), test.loaded);
        }
        if (test.error != nullptr) {
            bool said = false;
            for (const auto& line : log.lines())
                said = said || (line.level == "error" && line.message.find(test.error) != std::string::npos);
            EXPECT_TRUE(said) << "no error line with \"" << test.error << "\"";
            EXPECT_EQ(describe(target), before);
        } else {
            // A created file must begin with the SQLite header text.
            EXPECT_EQ(describe(target).rfind("file:SQLite format 3", 0), 0u);
        }
    }
}

// Layouts no run of this program wrote: a view (here one that never ends),
// more rows than components, a value far longer than any layout string. The
// reading stops within bounds and the file is left as it was.
TEST_F(StateSQLiteTest, HostileLayoutsAreReadWithinBounds)
{
    // The columns a layout row is read with, shared by the cases that build a real table.
    const std::string columns = "NAME TEXT,ID TEXT,X TEXT,Y TEXT,WIDTH TEXT,HEIGHT TEXT,MOVABLE INT,RESIZABLE INT";
    struct Case {
        const char* name;
        std::string sql;
        bool loaded;
        const char* error; // the error line that says why, when refused
        size_t made;       // blueprints made from the rows
    };
    // The view would produce rows forever, so layout must be a real table. Of 5000 rows, only 1000
    // become blueprints. A value of 1000000 hex digits (two per zero byte of the 500000-byte blob)
    // is refused before any blueprint is made.
    const Case cases[] = {
        {"endless view",
         "CREATE VIEW layout AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
         "SELECT 'USER' AS NAME, 'c' || n AS ID, '0px' AS X, '0px' AS Y, '10px' AS WIDTH, '10px' AS HEIGHT, "
         "1 AS MOVABLE, 1 AS RESIZABLE FROM r;",
         false, "Could not retrieve layout: layout is no table of its own", 0},
        {"no layout", "CREATE TABLE other(A TEXT);", false,
         "Could not retrieve layout: layout is no table of its own", 0},
        {"too many rows",
         "CREATE TABLE layout(" + columns + ");"
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5000) "
         "INSERT INTO layout SELECT 'USER', 'c' || n, '0px', '0px', '10px', '10px', 1, 1 FROM r;",
         true, nullptr, 1000},
        {"huge value",
         "CREATE TABLE layout(" + columns + ");"
         "INSERT INTO layout VALUES('USER', 'Timeline', '0px', '0px', '1' || hex(zeroblob(500000)) || 'px', "
         "'10px', 1, 1);",
         false, "Could not retrieve layout: string or blob too big", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestSupport::TempDir place;
        const std::string target = place.file("state.sqlite");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(target.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, test.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        const std::string before = describe(target);
        log.clear();
        FakeFactory rows;
        State loaded;
        loaded.factory = &rows;
        StateSQLite fresh;
        ASSERT_TRUE(fresh.setPath(target));
        EXPECT_EQ(fresh.load(loaded), test.loaded);
        // Counts blueprints made through the factory, which shows where reading stopped even when
        // load fails.
        EXPECT_EQ(rows.made.size(), test.made);
        if (test.error != nullptr) {
            EXPECT_TRUE(log.contains(test.error, "error"));
        }
        // No case may change the file, not even the refused ones.
        EXPECT_EQ(describe(target), before);
    }
}

TEST_F(StateSQLiteTest, UnwritableStatePathIsRefused)
{
    // A path below a regular file cannot be made into a directory, so setPath fails and keeps no
    // path.
    std::string blocked = dir.write("plain-file", "") + "/state.sqlite";
    EXPECT_FALSE(store.setPath(blocked));
    EXPECT_TRUE(log.contains("The state file " + blocked + " is not writable", "error"));
    EXPECT_TRUE(store.path().empty());
}

TEST(StateTest, CreateBlueprintNeedsAFactory)
{
    TestSupport::LogCapture log;
    State state;
    // Without a factory createBlueprint returns null and logs nothing; with one it returns a
    // blueprint but does not add it to blueprints.
    EXPECT_EQ(state.createBlueprint(true, true), nullptr);
    EXPECT_TRUE(log.lines().empty());
    FakeFactory factory;
    state.factory = &factory;
    EXPECT_NE(state.createBlueprint(false, true), nullptr);
    EXPECT_TRUE(log.contains("blueprint is null: false", "debug"));
    EXPECT_TRUE(state.blueprints.empty());
}

/*
 * Keeps the user interface layout in an SQLite file. setPath checks the file through the path
 * handler and notes whether it was missing; load refuses to run until a path is stored. load gives
 * a missing or empty file the schema through initialize, checks that layout is a real table, and
 * caps value sizes and query steps. It then selects the rows, and applyLayoutRow updates or
 * creates one blueprint per row in the State. saveLayout reads each blueprint's geometry and
 * writes it with a prepared statement. Each step opens its own short-lived Database guard.
 */
#include "runtime/StateSQLite.h"

#include "runtime/IPathHandler.h"
#include "runtime/Log.h"
#include "runtime/State.h"
#include "ui/IBlueprint.h"
#include "ui/IComponent.h"

#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace Vorlanex {

namespace {

const std::string kSource{"State SQLite"};

// initialize runs these in order, so the version row is inserted only after its table exists. The
// (NAME, ID) key of layout is what lets the save statement overwrite a component's earlier row.
const std::array<const char*, 5> kSchema{
    "CREATE TABLE vorlanex(VERSION_MAJOR INT NOT NULL,VERSION_MINOR INT NOT NULL,VERSION_BUILD TEXT);",
    "INSERT INTO vorlanex(VERSION_MAJOR, VERSION_MINOR, VERSION_BUILD) VALUES(0, 3, 'dev');",
    "CREATE TABLE layout(NAME TEXT NOT NULL,ID TEXT NOT NULL,X TEXT NOT NULL,Y TEXT NOT NULL,WIDTH TEXT NOT "
    "NULL,HEIGHT TEXT NOT NULL,MOVABLE BOOLEAN NOT NULL,RESIZABLE BOOLEAN NOT NULL,PRIMARY KEY (NAME, ID));",
    "CREATE TABLE rendering(SRC TEXT NOT NULL,ID INT NOT NULL,LOGSCALE BOOL,MIN REAL,MAX REAL,OPACITY REAL,ZINDEX "
    "REAL,LABEL TEXT NOT NULL,COLORMAP TEXT,METHOD INT NOT NULL,PARTICLES_COUNT INT,PARTICLES_TTL "
    "INT,STREAMLINE_LENGTH INT,STREAMLINE_SPRING REAL,X_SEAMLESS BOOL,Y_SEAMLESS BOOL,VARIABLES TEXT NOT "
    "NULL,MUST_BE_CURRENT BOOL,PRIMARY KEY(SRC,ID));",
    "CREATE TABLE spacetime(CAM0 REAL,CAM1 REAL,CAM2 REAL,CAM3 REAL,CAM4 REAL,CAM5 REAL,CAM6 REAL,CAM7 REAL,CAM8 "
    "REAL,CAM9 REAL,CAM10 REAL,CAM11 REAL,CAM12 REAL,CAM13 REAL,CAM14 REAL,CAM15 REAL,WORLD0 REAL,WORLD1 "
    "REAL,WORLD2 REAL,WORLD3 REAL,WORLD4 REAL,WORLD5 REAL,WORLD6 REAL,WORLD7 REAL,WORLD8 REAL,WORLD9 REAL,WORLD10 "
    "REAL,WORLD11 REAL,WORLD12 REAL,WORLD13 REAL,WORLD14 REAL,WORLD15 REAL,TIMEFRAME_PAST INT,TIMEFRAME_FUTURE "
    "INT,TIMESTEP INT,CURRENT_TIMESTAMP);",
};

// saveLayout binds its eight placeholders in column order. A row whose (NAME, ID) already exists
// replaces the old one.
const char* kSaveStatement = "INSERT OR REPLACE INTO layout (NAME,ID,X,Y,WIDTH,HEIGHT,MOVABLE,RESIZABLE) "
                             "VALUES (?,?,?,?,?,?,?,?);";

// Opens the database, logging the failure. The handle is closed either way
// when the guard ends.
class Database {
public:
    // sqlite3_open can hand back a handle even when it fails, so the failure path closes it too.
    // With no handle at all, the message reads "out of memory".
    explicit Database(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &_handle) != SQLITE_OK) {
            logMessage(LogLevel::error, kSource, "Could not open database {}: {}", path,
                       std::string(_handle != nullptr ? sqlite3_errmsg(_handle) : "out of memory"));
            close();
        }
    }
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return _handle; }
    // True only while a successful open's handle is held.
    explicit operator bool() const { return _handle != nullptr; }

private:
    // Setting the handle to null makes the guard test false and turns the destructor's second
    // close into a call on null, which sqlite3_close accepts.
    void close()
    {
        sqlite3_close(_handle);
        _handle = nullptr;
    }

    sqlite3* _handle = nullptr;
};

// A layout has one row per component and short layout strings; a file that
// holds more is not one this program wrote, and is read no further than this.
constexpr int kMaxLayoutRows = 1000;
// Passed as SQLITE_LIMIT_LENGTH: a string or blob longer than 65536 bytes makes the query fail
// instead of being read.
constexpr int kMaxValueBytes = 64 * 1024;
// Virtual machine steps between two checks of the query's budget, and the
// number of checks it may last: far more than reading the rows above takes.
constexpr int kStepsPerCheck = 10000;
// Together these allow about 10000 × 1000 = 10 million virtual machine steps before outOfBudget
// stops the query.
constexpr int kMaxChecks = 1000;

// Whether the file's layout is a table of its own, not a view (whose query
// could run without end) nor a virtual table (whose module would run code).
// Otherwise why tells why not.
bool layoutIsTable(sqlite3* database, std::string& why)
{
    // The statement matches a row only when layout is a plain table whose SQL does not start with
    // CREATE VIRTUAL.
    sqlite3_stmt* statement = nullptr;
    const char* query = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'layout' AND "
                        "sql NOT LIKE 'CREATE VIRTUAL%';";
    if (sqlite3_prepare_v2(database, query, -1, &statement, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(database);
        return false;
    }
    // SQLITE_ROW means a match. SQLITE_DONE means no match, and any other code uses SQLite's own
    // message; the statement is finalized in every case.
    const int step = sqlite3_step(statement);
    if (step != SQLITE_ROW)
        why = step == SQLITE_DONE ? "layout is no table of its own" : sqlite3_errmsg(database);
    sqlite3_finalize(statement);
    return step == SQLITE_ROW;
}

// Stops the query once it has used its budget.
int outOfBudget(void* checks)
{
    // SQLite calls this every kStepsPerCheck steps with &checks. Calls 1 to 1000 return 0; call
    // 1001 returns 1, which interrupts the statement so that sqlite3_exec fails.
    return ++*static_cast<int*>(checks) > kMaxChecks ? 1 : 0;
}

bool startsWith(const char* text, const char* prefix)
{
    // Only the prefix's length is compared, so "ID" matches any name that begins with those two
    // letters.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// sqlite3_exec calls this once per row, with each column's name and value as text; a value can be
// null. A nonzero return aborts the query, and here that happens only when no State was passed.
int applyLayoutRow(void* argument, int count, char** values, char** names)
{
    auto* state = static_cast<State*>(argument);
    if (state == nullptr) {
        logMessage(LogLevel::error, kSource, "Could not apply results to state");
        return 1;
    }
    logMessage(LogLevel::debug, kSource, "layout retrieved");
    std::string id, x, y, width, height;
    bool movable = false;
    bool resizable = false;
    // Columns are matched by name: ID by prefix, X and Y by first letter, the rest exactly. NAME
    // is not read, so rows of every NAME apply, and a null value becomes empty.
    for (int i = 0; i < count; ++i) {
        const char* name = names[i] != nullptr ? names[i] : "";
        std::string value = values[i] != nullptr ? values[i] : "";
        logMessage(LogLevel::debug, kSource, "Key: {}, Value: {}", std::string(name), value);
        if (startsWith(name, "ID"))
            id = value;
        else if (name[0] == 'Y')
            y = value;
        else if (name[0] == 'X')
            x = value;
        else if (std::strcmp(name, "WIDTH") == 0)
            width = value;
        else if (std::strcmp(name, "HEIGHT") == 0)
            height = value;
        else if (std::strcmp(name, "MOVABLE") == 0)
            movable = std::strtol(value.c_str(), nullptr, 10) > 0;
        else if (std::strcmp(name, "RESIZABLE") == 0)
            resizable = std::strtol(value.c_str(), nullptr, 10) > 0;
    }
    // A blueprint already held for this id only gets the new geometry; the row's movable and
    // resizable values are not applied to it.
    auto found = state->blueprints.find(id);
    if (found != state->blueprints.end() && found->second != nullptr) {
        found->second->setGeometry(x, y, width, height);
        return 0;
    }
    // Otherwise a new blueprint is built with the row's flags and stored under the id. An empty id
    // is stored like any other.
    IBlueprint* blueprint = state->createBlueprint(resizable, movable);
    if (blueprint == nullptr) {
        // Nothing can hold this row's geometry; the others still apply.
        logMessage(LogLevel::warn, kSource, "No blueprint for component {}", id);
        return 0;
    }
    blueprint->setGeometry(x, y, width, height);
    state->blueprints[id] = blueprint;
    return 0;
}

} // namespace

// Without a path handler nothing can be checked, so no path is accepted.
bool StateSQLite::setPath(const std::string& path)
{
    if (pathHandler == nullptr) {
        logMessage(LogLevel::error, kSource, "The state file {} is not writable", path);
        return false;
    }
    // A device, a fifo or a directory is no database: opening one as such may
    // block, or fail and have the failure path remove what it never made.
    const bool existed = pathHandler->exists(path);
    if (existed && !pathHandler->isRegularFile(path)) {
        reportError(kSource, "The state file {} is not a regular file", path);
        return false;
    }
    if (!pathHandler->ensureWritableFile(path)) {
        reportError(kSource, "The state file {} is not writable", path);
        return false;
    }
    // The path is stored only once every check has passed. _created records that the file was
    // missing before this call.
    _path = path;
    _created = !existed;
    return true;
}

// The database is opened in its own scope, so its handle is closed before the failure path may
// remove the file.
bool StateSQLite::initialize()
{
    bool ok = false;
    {
        Database database(_path);
        if (database) {
            ok = true;
            for (const char* statement : kSchema) {
                char* error = nullptr;
                // The CREATE TABLE statements carry no IF NOT EXISTS, so they succeed only in a
                // file without these tables. That is why load calls this only for a missing or
                // empty file.
                if (sqlite3_exec(database.handle(), statement, nullptr, nullptr, &error) != SQLITE_OK) {
                    logMessage(LogLevel::error, kSource, "Could not initialize database: {}",
                               std::string(error != nullptr ? error : ""));
                    logMessage(LogLevel::debug, kSource, "Failed SQL query: {}", std::string(statement));
                    sqlite3_free(error);
                    ok = false;
                    break;
                }
            }
        }
    }
    if (!ok) {
        reportError(kSource, "Could not initialize state file");
        // Only a file this start-up made is removed, so that the next start
        // tries again; what the user had is left as it was.
        if (_created)
            pathHandler->removeFile(_path);
        // Cleared so that no later failure removes a file by this flag alone.
        _created = false;
        return false;
    }
    logMessage(LogLevel::debug, kSource, "SQLite state created? {}", true);
    return true;
}

bool StateSQLite::load(State& state)
{
    if (_path.empty() || pathHandler == nullptr) {
        logMessage(LogLevel::error, kSource, "No state file set");
        return false;
    }
    int64_t size = 0;
    bool exists = pathHandler->exists(_path);
    // A missing file, or a zero-byte one, gets the schema. A file whose size cannot be read counts
    // as not new.
    bool isNew = !exists || (pathHandler->fileSize(_path, size) && size == 0);
    if (isNew && !initialize())
        return false;

    // Opened again, because initialize closed its own handle.
    Database database(_path);
    if (!database)
        return false;
    std::string why;
    // Checked before any query, so a view or virtual table named layout is never selected from.
    if (!layoutIsTable(database.handle(), why)) {
        reportError(kSource, "Could not retrieve layout: {}", why);
        return false;
    }
    // Both limits apply to this connection only and are set before the SELECT they are meant to
    // bound.
    sqlite3_limit(database.handle(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    int checks = 0;
    sqlite3_progress_handler(database.handle(), kStepsPerCheck, outOfBudget, &checks);
    char* error = nullptr;
    // With kMaxLayoutRows at 1000, this reads "SELECT * FROM layout WHERE 1 LIMIT 1000;".
    const std::string query = fmt::format("SELECT * FROM layout WHERE 1 LIMIT {};", kMaxLayoutRows);
    // A row callback abort, the length limit and the step budget all end here. Rows applied before
    // the failure stay applied in state.
    if (sqlite3_exec(database.handle(), query.c_str(), applyLayoutRow, &state, &error) != SQLITE_OK) {
        reportError(kSource, "Could not retrieve layout: {}", std::string(error != nullptr ? error : ""));
        sqlite3_free(error);
        return false;
    }
    logMessage(LogLevel::debug, kSource, "Load from SQLite complete");
    return true;
}

// Writes only components the map still holds. Nothing is deleted, so rows of components no longer
// in the map stay in the file.
bool StateSQLite::saveLayout(const State& state)
{
    logMessage(LogLevel::debug, kSource, "Save state");
    Database database(_path);
    if (!database)
        return false;

    struct Row {
        std::string id, x, y, width, height;
        bool movable, resizable;
    };
    std::vector<Row> rows;
    std::string described;
    for (const auto& [id, blueprint] : state.blueprints) {
        // A null blueprint, or one without a component, is skipped with a warning and gets no row.
        IComponent* component = blueprint != nullptr ? blueprint->component() : nullptr;
        if (component == nullptr) {
            logMessage(LogLevel::warn, kSource, "Component {} is null", id);
            continue;
        }
        Row row{id, {}, {}, {}, {}, component->isMovable(), component->isResizable()};
        blueprint->getGeometry(row.x, row.y, row.width, row.height);
        // This text only feeds the debug log; each item has the shape
        // ('USER','id','x','y','w','h',1,0). The values actually written are bound below.
        described += fmt::format("('USER','{}','{}','{}','{}','{}',{},{})", row.id, row.x, row.y, row.width,
                                 row.height, row.movable ? 1 : 0, row.resizable ? 1 : 0);
        rows.push_back(std::move(row));
    }
    logMessage(LogLevel::debug, kSource, "Save layout: \n {}", kSaveStatement + described);
    // With nothing to write, no statement is prepared and the file is left as it was.
    if (rows.empty())
        return true;

    // The values are bound, never spliced into the SQL text.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database.handle(), kSaveStatement, -1, &statement, nullptr) != SQLITE_OK) {
        logMessage(LogLevel::error, kSource, "Could not save layout: {}", std::string(sqlite3_errmsg(database.handle())));
        return false;
    }
    bool ok = true;
    for (const auto& row : rows) {
        // The literal outlives the statement, so SQLITE_STATIC is enough; the row strings use
        // SQLITE_TRANSIENT, so SQLite copies them.
        sqlite3_bind_text(statement, 1, "USER", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, row.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, row.x.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 4, row.y.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 5, row.width.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 6, row.height.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 7, row.movable ? 1 : 0);
        sqlite3_bind_int(statement, 8, row.resizable ? 1 : 0);
        // A successful insert steps to SQLITE_DONE. Without an explicit transaction each row is
        // committed as it goes, so the rows before a failure stay written.
        if (sqlite3_step(statement) != SQLITE_DONE) {
            logMessage(LogLevel::error, kSource, "Could not save layout: {}",
                       std::string(sqlite3_errmsg(database.handle())));
            ok = false;
            break;
        }
        // Resetting and clearing the bindings lets the same prepared statement run for the next
        // row.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    // The statement is finalized on both paths before the guard closes the database, since SQLite
    // will not close a connection that still has unfinalized statements.
    sqlite3_finalize(statement);
    return ok;
}

} // namespace Vorlanex

#pragma once

#include "runtime/IStateStore.h"

#include <string>

namespace Vorlanex {

// The state file as an SQLite database. Only the layout table is read and
// written; the database is opened for each call and closed before it returns.
class StateSQLite : public virtual IStateStore {
public:
    // Creates the file and its parent directories when missing; refuses a
    // path that exists but is no regular file.
    bool setPath(const std::string& path) override;
    // Initialises a new or empty file, then applies every saved layout row.
    bool load(State& state) override;
    bool saveLayout(const State& state) override;

    const std::string& path() const { return _path; }

private:
    bool initialize();

    std::string _path;
    bool _created = false; // setPath made the file: a failed initialisation removes it
};

} // namespace Vorlanex

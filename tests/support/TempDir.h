#pragma once

#include <string>

namespace Vorlanex::TestSupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes text to a file below the directory and returns its path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string _path;
};

} // namespace Vorlanex::TestSupport

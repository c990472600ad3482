/*
 * Declares the POSIX path handler: file and directory queries, creation, listing, removal, and the
 * splitting and joining of path text, all as IPathHandler overrides. The state store calls exists,
 * isRegularFile, ensureWritableFile, fileSize and removeFile through that interface.
 */
#pragma once

#include "runtime/IPathHandler.h"

namespace Vorlanex {

// POSIX implementation of the path utility.
class PathImpl : public virtual IPathHandler {
public:
    bool isDirectory(const std::string& path) override;
    bool exists(const std::string& path) override;
    bool isRegularFile(const std::string& path) override;
    // The size comes back through the reference; StateSQLite reads it only when the call returns
    // true.
    bool fileSize(const std::string& path, int64_t& size) override;
    bool ensureWritableFile(const std::string& path) override;
    bool makeDirectory(const std::string& path, int mode) override;
    bool makeDirectories(const std::string& path, int mode) override;
    void split(const std::string& text, const std::string& delimiter, std::forward_list<std::string>& out) override;
    void join(const std::vector<std::string>& parts, std::string& out) override;
    bool listDirectory(const std::string& dir, std::forward_list<std::string>& out) override;
    bool listFilesRecursively(const std::string& dir, std::forward_list<std::string>& out) override;
    bool removeFile(const std::string& path) override;
    char separator() override;
    void normalizePath(std::string& path) override;
    bool modificationTime(const std::string& path, int64_t& seconds) override;
};

} // namespace Vorlanex

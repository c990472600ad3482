#pragma once

#include <cstdint>
#include <forward_list>
#include <string>
#include <vector>

namespace Vorlanex {

// File-system and path-text operations, so that no component calls the
// operating system for them directly. Paths use '/' as separator.
class IPathHandler {
public:
    virtual ~IPathHandler() = default;

    virtual bool isDirectory(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // A regular file, or a link to one: no directory, device, fifo or socket.
    virtual bool isRegularFile(const std::string& path) = 0;
    virtual bool fileSize(const std::string& path, int64_t& size) = 0;
    // Creates missing parent directories and the file itself; keeps existing content.
    virtual bool ensureWritableFile(const std::string& path) = 0;
    virtual bool makeDirectory(const std::string& path, int mode) = 0;
    virtual bool makeDirectories(const std::string& path, int mode) = 0;
    virtual void split(const std::string& text, const std::string& delimiter, std::forward_list<std::string>& out) = 0;
    virtual void join(const std::vector<std::string>& parts, std::string& out) = 0;
    // Every entry, "." and ".." included, as dir + "/" + name.
    virtual bool listDirectory(const std::string& dir, std::forward_list<std::string>& out) = 0;
    // Every non-hidden file below dir, in no particular order.
    virtual bool listFilesRecursively(const std::string& dir, std::forward_list<std::string>& out) = 0;
    virtual bool removeFile(const std::string& path) = 0;
    virtual char separator() = 0;
    virtual void normalizePath(std::string& path) = 0;
    virtual bool modificationTime(const std::string& path, int64_t& seconds) = 0;
};

// The process-wide path utility, set by main before anything else runs.
extern IPathHandler* pathHandler;

} // namespace Vorlanex

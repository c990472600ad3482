/*
 * Implements IPathHandler with POSIX calls such as stat, open, mkdir and opendir. The queries use
 * stat, so they follow symbolic links. List results are appended after existing entries through
 * ListAppender, except in listFilesRecursively, which pushes each file to the front. makeDirectory
 * logs its failures; makeDirectories and ensureWritableFile build on it to create missing parents.
 */
#include "runtime/PathImpl.h"

#include "runtime/Log.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vorlanex {

IPathHandler* pathHandler = nullptr;

namespace {

const std::string kSource{"Unix path"};

// Appends in the order given, on a list that only offers push_front.
class ListAppender {
public:
    // Walks to the current last element once, so appends go after it: with {a, b}, appending c
    // gives {a, b, c}.
    explicit ListAppender(std::forward_list<std::string>& list) : _list(list), _last(list.before_begin())
    {
        for (auto it = list.begin(); it != list.end(); ++it)
            _last = it;
    }
    void append(std::string text) { _last = _list.insert_after(_last, std::move(text)); }

private:
    std::forward_list<std::string>& _list;
    std::forward_list<std::string>::iterator _last;
};

} // namespace

bool PathImpl::isDirectory(const std::string& path)
{
    // stat follows links, so a link to a directory counts as one.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathImpl::exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool PathImpl::isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PathImpl::fileSize(const std::string& path, int64_t& size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        size = 0;
        return false;
    }
    size = static_cast<int64_t>(info.st_size);
    return true;
}

bool PathImpl::ensureWritableFile(const std::string& path)
{
    // The parent keeps its trailing slash. A path with no slash is created in the current
    // directory with no parent check.
    auto slash = path.rfind('/');
    if (slash != std::string::npos) {
        std::string parent = path.substr(0, slash + 1);
        if (!isDirectory(parent) && !makeDirectories(parent, 0755))
            return false;
    }
    // Non-blocking: opening a fifo for writing would otherwise wait for a reader.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool PathImpl::makeDirectory(const std::string& path, int mode)
{
    struct stat info {};
    // Anything existing that is not a directory is refused, with errno set to ENOTDIR for the
    // caller.
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        logMessage(LogLevel::error, kSource, "Path '{}' exists but is not a directory", path);
        return false;
    }
    // EEXIST counts as success, covering a directory created between the stat and the mkdir.
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST)
        return true;
    logMessage(LogLevel::error, kSource, "Could not create directory '{}'", path);
    return false;
}

bool PathImpl::makeDirectories(const std::string& path, int mode)
{
    for (size_t i = 0; i < path.size(); ++i) {
        // Skips a leading slash and repeated slashes. "/x//y" makes "/x" and then "/x//y"; "a/b/"
        // makes "a", "a/b", then "a/b/".
        if (path[i] != '/' || i == 0 || path[i - 1] == '/')
            continue;
        if (!makeDirectory(path.substr(0, i), mode))
            return false;
    }
    return makeDirectory(path, mode);
}

void PathImpl::split(const std::string& text, const std::string& delimiter, std::forward_list<std::string>& out)
{
    ListAppender appender(out);
    // An empty delimiter yields the whole text as a single item.
    if (delimiter.empty()) {
        appender.append(text);
        return;
    }
    size_t position = 0;
    // Empty fields are kept: "a,,b" split on "," gives "a", "", "b", and a trailing delimiter adds
    // a final "".
    for (size_t found = text.find(delimiter); found != std::string::npos; found = text.find(delimiter, position)) {
        appender.append(text.substr(position, found - position));
        position = found + delimiter.size();
    }
    appender.append(text.substr(position));
}

void PathImpl::join(const std::vector<std::string>& parts, std::string& out)
{
    // Parts are joined with '/' as given; empty parts give doubled slashes.
    out.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
}

bool PathImpl::listDirectory(const std::string& dir, std::forward_list<std::string>& out)
{
    if (!isDirectory(dir))
        return false;
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr)
        return false;
    ListAppender appender(out);
    // Entries come in readdir's order.
    while (struct dirent* entry = ::readdir(handle))
        appender.append(dir + "/" + entry->d_name);
    ::closedir(handle);
    return true;
}

bool PathImpl::listFilesRecursively(const std::string& dir, std::forward_list<std::string>& out)
{
    if (!isDirectory(dir))
        return false;
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr)
        return false;
    std::vector<std::string> subdirectories;
    bool ok = true;
    while (struct dirent* entry = ::readdir(handle)) {
        std::string name = entry->d_name;
        std::string full = dir + "/" + name;
        struct stat info {};
        // An entry that cannot be stat'ed ends the listing with false; files already pushed stay
        // in out.
        if (::stat(full.c_str(), &info) != 0) {
            ok = false;
            break;
        }
        // Skips hidden names, including "." and "..", so the recursion never climbs back up.
        if (name.front() == '.')
            continue;
        if (S_ISDIR(info.st_mode))
            subdirectories.push_back(full);
        else
            out.push_front(full);
    }
    ::closedir(handle);
    if (!ok)
        return false;
    // Subdirectories are walked after closedir, so open handles do not pile up with depth.
    for (const auto& subdirectory : subdirectories) {
        if (!listFilesRecursively(subdirectory, out))
            return false;
    }
    return true;
}

bool PathImpl::removeFile(const std::string& path)
{
    // std::remove fails on a missing path anyway; the exists test simply returns false first.
    return exists(path) && std::remove(path.c_str()) == 0;
}

char PathImpl::separator()
{
    return '/';
}

void PathImpl::normalizePath(std::string&)
{
}

bool PathImpl::modificationTime(const std::string& path, int64_t& seconds)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // Whole seconds since the epoch; on failure seconds is left unchanged.
    seconds = static_cast<int64_t>(info.st_mtime);
    return true;
}

} // namespace Vorlanex

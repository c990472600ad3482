/*
 * For the object's lifetime, holds an exclusive flock on a lock file in the temp directory named
 * after the DISPLAY variable.
 */
#include "support/ClipboardLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Vorlanex::TestSupport {

namespace {

std::string lockPath()
{
    // Slashes and colons become underscores, so the DISPLAY value ":0" gives
    // "vorlanex-clipboard_0.lock", a single file name.
    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    for (char& c : display)
        if (c == '/' || c == ':')
            c = '_';
    return (std::filesystem::temp_directory_path() / ("vorlanex-clipboard" + display + ".lock")).string();
}

} // namespace

ClipboardLock::ClipboardLock() : _fd(open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
{
    // If the file cannot be opened, no lock is held and the test goes on unguarded.
    if (_fd < 0)
        return;
    // The call is retried only when a signal interrupts it.
    while (flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

ClipboardLock::~ClipboardLock()
{
    if (_fd >= 0)
        close(_fd); // releases the lock
}

} // namespace Vorlanex::TestSupport

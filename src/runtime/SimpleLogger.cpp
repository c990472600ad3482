#include "runtime/SimpleLogger.h"

#include "runtime/Log.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>

#include <poll.h>
#include <unistd.h>

namespace Vorlanex {

namespace {

// Held while a line is written, by every sink of the process and on both
// streams, so that no log line comes out inside another. Nothing done under
// it logs.
std::mutex writingLine;

// The whole text on the descriptor: a short write goes on where it stopped,
// an interrupted one is made again, and one refused because the descriptor
// does not block waits until it can write. Other errors drop the rest, as a
// console write error is not checked.
void writeAll(int fd, const std::string& text)
{
    const char* next = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, next, left);
        if (written >= 0) {
            next += written;
            left -= static_cast<size_t>(written);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, -1);
        } else if (errno != EINTR) {
            return;
        }
    }
}

} // namespace

bool SimpleLogger::log(const std::string& level, const std::string& source, const std::string& message)
{
    int fd;
    std::string line;
    if (level == LogLevel::debug || level == LogLevel::info) {
        fd = STDOUT_FILENO;
        line = "[" + source + "] " + message + "\n";
    } else if (level == LogLevel::warn || level == LogLevel::error || level == LogLevel::fatal) {
        fd = STDERR_FILENO;
        line = "\033[1;31m[" + source + "] " + message + "\033[0m\n";
    } else {
        return false;
    }
    // One write of the whole line, after what the program's streams hold: an
    // error line still follows the output before it, as std::cerr's tie to
    // std::cout made it.
    std::lock_guard lock(writingLine);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    writeAll(fd, line);
    return true;
}

} // namespace Vorlanex

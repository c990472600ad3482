/*
 * Writes a whole buffer to a socket. It loops over partial sends, polls for writability when the
 * socket would block, and gives up once a timeout passes without progress.
 */
#include "protocol/SocketIO.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/socket.h>

namespace Vorlanex {

bool sendAll(int fd, const void* data, int64_t size, std::chrono::milliseconds timeout)
{
    // A size of zero succeeds before fd or data are checked.
    if (size == 0)
        return true;
    if (size < 0 || data == nullptr || fd < 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int64_t sent = 0;
    // The time-out counts from the last progress: a slow reader is served, a
    // stalled one is dropped.
    auto deadline = Clock::now() + timeout;
    while (sent < size) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
        ssize_t written = ::send(fd, bytes + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
            deadline = Clock::now() + timeout;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Rounding up means 0.4 ms left still polls for 1 ms rather than failing.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd watched{fd, POLLOUT, 0};
            int waitMs = static_cast<int>(std::min<int64_t>(left, INT_MAX));
            // A poll that times out just loops, and the deadline check then returns false.
            if (::poll(&watched, 1, waitMs) < 0 && errno != EINTR)
                return false;
            continue;
        }
        // A send of 0 bytes or any other error fails.
        return false;
    }
    return true;
}

} // namespace Vorlanex

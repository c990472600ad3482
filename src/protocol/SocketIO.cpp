#include "protocol/SocketIO.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace Vorlanex {

bool sendAll(int fd, const void* data, int64_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    int64_t sent = 0;
    while (sent < size) {
        ssize_t written = ::send(fd, bytes + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking socket whose buffer is full: wait until it drains.
            pollfd watched{fd, POLLOUT, 0};
            if (::poll(&watched, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace Vorlanex

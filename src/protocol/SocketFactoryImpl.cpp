/*
 * Opens POSIX TCP sockets. Server sockets are bound either to a given dotted IPv4 address or to
 * the first passive address that getaddrinfo yields for the port. Client sockets connect to a
 * dotted IPv4 host and wait a bounded time for it. Every failure closes any descriptor it opened,
 * logs, sets ok to false and returns -1. Success sets ok to true and returns the descriptor.
 * Setting non-blocking mode and listening are separate calls made on that descriptor afterwards.
 */
#include "protocol/SocketFactoryImpl.h"

#include "runtime/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Vorlanex {

namespace {

const std::string kServerSource{"Unix socket factory"};
const std::string kClientSource{"SocketFactoryImpl"};

std::string describe(const sockaddr* address)
{
    // The buffer fits both families' text, and "?" stays when inet_ntop fails.
    char host[INET6_ADDRSTRLEN] = "?";
    uint16_t port = 0;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
        port = ntohs(in->sin_port);
        return fmt::format("{}:{}", host, port);
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
        port = ntohs(in6->sin6_port);
        // The brackets keep the IPv6 colons apart from the port, as in [::1]:8080.
        return fmt::format("[{}]:{}", host, port);
    }
    return "an address of an unknown family";
}

// False when the text is not a dotted IPv4 address.
bool ipv4Address(const std::string& host, int64_t port, sockaddr_in& address)
{
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    // Only the low 16 bits are kept, so port 70000 becomes 4464.
    address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    // inet_pton returns 1 only for valid dotted text, so host names are never resolved here.
    return ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

int64_t bindSocket(int fd, const sockaddr* address, socklen_t length, bool& ok)
{
    logMessage(LogLevel::debug, kServerSource, "Binding to {}", describe(address));
    if (::bind(fd, address, length) != 0) {
        // errno is saved before close, which may overwrite it.
        int error = errno;
        ::close(fd);
        logMessage(LogLevel::error, kServerSource, "Could not bind socket: {}", std::string(std::strerror(error)));
        ok = false;
        return -1;
    }
    ok = true;
    return fd;
}

// Waits for a non-blocking connect to end; 0 or the error that ended it.
int finishConnect(int fd, std::chrono::milliseconds timeout)
{
    pollfd watched{fd, POLLOUT, 0};
    int ready = 0;
    do {
        // Each EINTR restarts poll with the full timeout.
        ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return ETIMEDOUT;
    if (ready < 0)
        return errno;
    // Once the socket is writable, SO_ERROR holds the connect result, and 0 means connected.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

} // namespace

int64_t SocketFactoryImpl::createServerSocket(const std::string& interface, int64_t port, bool& ok)
{
    if (!interface.empty()) {
        sockaddr_in address{};
        bool valid = ipv4Address(interface, port, address);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) {
            logMessage(LogLevel::error, kServerSource, "Could not create socket");
            ok = false;
            return -1;
        }
        // The parse result is checked only after the socket exists, so an invalid address still
        // closes that socket and is logged as EINVAL.
        if (!valid) {
            // Never listen on some other address than the one asked for.
            ::close(fd);
            logMessage(LogLevel::error, kServerSource, "Could not bind socket: {}", std::string(std::strerror(EINVAL)));
            ok = false;
            return -1;
        }
        return bindSocket(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, ok);
    }

    addrinfo hints{};
    // AI_PASSIVE with a null host yields wildcard addresses to bind on.
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    std::string service = std::to_string(port);
    int resolved = ::getaddrinfo(nullptr, service.c_str(), &hints, &addresses);
    if (resolved != 0) {
        logMessage(LogLevel::error, kServerSource, "Could not get address information: {}",
                   std::string(gai_strerror(resolved)));
        ok = false;
        return -1;
    }
    int64_t result = -1;
    ok = false;
    addrinfo* entry = addresses;
    int fd = -1;
    // The first entry whose socket can be created is used, and a bind failure on it does not try
    // later entries.
    for (; entry != nullptr; entry = entry->ai_next) {
        fd = ::socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (fd >= 0)
            break;
    }
    if (fd < 0)
        logMessage(LogLevel::error, kServerSource, "Could not create socket");
    else
        result = bindSocket(fd, entry->ai_addr, entry->ai_addrlen, ok);
    ::freeaddrinfo(addresses);
    return result;
}

bool SocketFactoryImpl::setNonBlocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        logMessage(LogLevel::error, kServerSource, "Could not retrieve socket flags.");
        return false;
    }
    if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        logMessage(LogLevel::error, kServerSource, "Could not set non-blocking flag.");
        return false;
    }
    return true;
}

bool SocketFactoryImpl::closeSocket(int fd)
{
    return ::close(fd) == 0;
}

bool SocketFactoryImpl::listen(int fd)
{
    // 128 is the backlog of pending connections.
    return ::listen(fd, 128) == 0;
}

int64_t SocketFactoryImpl::createClientSocket(const std::string& host, int64_t port, bool& ok)
{
    // SOCK_CLOEXEC keeps the descriptor from being inherited across exec.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        logMessage(LogLevel::error, kClientSource, "Failed to create client socket");
        ok = false;
        return -1;
    }
    sockaddr_in address{};
    int error = 0;
    if (!ipv4Address(host, port, address)) {
        error = EINVAL;
    } else {
        // Connect without blocking, then wait a bounded time for the peer.
        int flags = ::fcntl(fd, F_GETFL, 0);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            error = errno == EINPROGRESS ? finishConnect(fd, connectTimeout) : errno;
        ::fcntl(fd, F_SETFL, flags);
    }
    if (error != 0) {
        ::close(fd);
        ok = false;
        logMessage(LogLevel::error, kClientSource, "Could not connect with socket: {}",
                   std::string(std::strerror(error)));
        return -1;
    }
    ok = true;
    return fd;
}

} // namespace Vorlanex

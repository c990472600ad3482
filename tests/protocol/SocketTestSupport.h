#pragma once

// A small protocol for driving the sockets monitor over real loopback
// connections: messages framed by an 8-byte big-endian length, recorded for
// the test, with handlers that can be told to hold pending work.

#include "protocol/IProtocolHandler.h"
#include "protocol/ISocketsMonitor.h"
#include "runtime/Log.h"
#include "SinkHandler.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/sockios.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace SocketTest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait of these tests ends here at the latest.
constexpr auto kDeadline = 30s;
// The guard of the steps that move megabytes, which a loaded machine under
// the sanitizers takes seconds to read, 4 KiB at a time; every send of the
// tests included. Reached only by a hang, well inside ctest's time-out.
constexpr auto kHeavyDeadline = 2min;
// Longer announced bodies make the handler's stream broken.
constexpr uint64_t kMaxMessage = 1 << 20;

inline std::string header(uint64_t length)
{
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, length >>= 8)
        bytes[static_cast<size_t>(i)] = static_cast<char>(length & 0xff);
    return bytes;
}

inline std::string frame(const std::string& body)
{
    return header(body.size()) + body;
}

// Polls a condition until it holds or the deadline passes.
inline bool eventually(const std::function<bool()>& condition, Clock::duration within = kDeadline)
{
    auto deadline = Clock::now() + within;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class RecordingHandler;

// What the connections' handlers saw; it outlives them (the monitor deletes
// handlers).
class Recorder {
public:
    struct Message {
        int64_t fd;
        std::string body;
    };

    // One field read under the lock.
    int read(const int Recorder::*field)
    {
        std::lock_guard lock(mutex);
        return this->*field;
    }

    void setBusy(bool value)
    {
        std::lock_guard lock(mutex);
        busy = value;
    }

    template <typename Condition>
    bool waitFor(Condition condition)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kDeadline, [&] { return condition(); });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Message> messages;
    int made = 0;
    int alive = 0;
    int detached = 0;
    int abandoned = 0;
    // Handlers deleted after their descriptor had been closed.
    int closedUnderHandler = 0;
    // Handlers made while set hold pending work after each message, as if a
    // job were still running, until finishWork.
    bool busy = false;
    std::vector<RecordingHandler*> busyHandlers;
};

class RecordingHandler : public Vorlanex::IProtocolHandler {
public:
    // fd is known at once when given, else from the first bytes parsed.
    RecordingHandler(Recorder& recorder, Vorlanex::ISocketsMonitor& monitor, int64_t fd = -1)
        : _recorder(recorder), _monitor(monitor), _fd(fd)
    {
        std::lock_guard lock(_recorder.mutex);
        ++_recorder.made;
        ++_recorder.alive;
        _busy = _recorder.busy;
        _recorder.changed.notify_all();
    }

    ~RecordingHandler() override
    {
        // A job still running here could write to the descriptor.
        bool closed = _fd >= 0 && ::fcntl(static_cast<int>(_fd), F_GETFD) == -1;
        std::lock_guard lock(_recorder.mutex);
        --_recorder.alive;
        _recorder.closedUnderHandler += closed ? 1 : 0;
        _recorder.busyHandlers.erase(
            std::remove(_recorder.busyHandlers.begin(), _recorder.busyHandlers.end(), this),
            _recorder.busyHandlers.end());
        _recorder.changed.notify_all();
    }

    bool parseStream(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count, uint64_t& consumed) override
    {
        consumed = 0;
        _fd = fd;
        _lastActivity = Clock::now().time_since_epoch().count();
        const uint8_t* bytes = data + offset;
        if (!_inBody) {
            if (count < 8)
                return false;
            uint64_t length = 0;
            for (int i = 0; i < 8; ++i)
                length = (length << 8) | bytes[i];
            consumed = 8;
            if (length > kMaxMessage) {
                Vorlanex::logMessage(Vorlanex::LogLevel::error, "Recording handler", "Message of {} bytes refused",
                                     length);
                _broken = true;
                return false;
            }
            _inBody = true;
            _remaining = length;
            _body.clear();
            bytes += 8;
            count -= 8;
        }
        uint64_t take = std::min(count, _remaining);
        _body.append(reinterpret_cast<const char*>(bytes), take);
        consumed += take;
        _remaining -= take;
        if (_remaining > 0)
            return false;
        _inBody = false;
        std::lock_guard lock(_recorder.mutex);
        _recorder.messages.push_back({fd, _body});
        if (_busy) {
            ++_pending;
            _recorder.busyHandlers.push_back(this);
        }
        _recorder.changed.notify_all();
        return true;
    }

    bool sendResult(int64_t fd, const uint8_t* data, uint64_t size) override
    {
        return _monitor.send(static_cast<int>(fd), data, static_cast<int64_t>(size));
    }
    bool isReady() override { return true; }
    bool broken() const override { return _broken; }

    bool detach(std::function<void()> whenIdle) override
    {
        std::lock_guard lock(_recorder.mutex);
        ++_recorder.detached;
        _recorder.changed.notify_all();
        if (_pending == 0)
            return true;
        _whenIdle = std::move(whenIdle);
        return false;
    }

    void abandon() override
    {
        std::lock_guard lock(_recorder.mutex);
        ++_recorder.abandoned;
        _recorder.changed.notify_all();
    }
    bool writable(int64_t) override { return true; }
    Clock::time_point lastActivity() const override { return Clock::time_point(Clock::duration(_lastActivity.load())); }

    // The pending work is done: called on the test's thread, standing for a
    // worker. Telling the monitor is the last thing it does: the monitor may
    // delete the handler from then on.
    void finishWork()
    {
        std::function<void()> idle;
        {
            std::lock_guard lock(_recorder.mutex);
            _pending = 0;
            idle = std::move(_whenIdle);
            _whenIdle = nullptr;
        }
        if (idle)
            idle();
    }

private:
    Recorder& _recorder;
    Vorlanex::ISocketsMonitor& _monitor;
    int64_t _fd = -1;
    std::atomic<Clock::rep> _lastActivity{Clock::now().time_since_epoch().count()};
    bool _busy = false;
    bool _broken = false;
    bool _inBody = false;
    uint64_t _remaining = 0;
    std::string _body;
    int _pending = 0; // guarded by the recorder's mutex
    std::function<void()> _whenIdle;
};

// Holds the monitor thread inside its first read of a connection until
// opened (at the latest when it goes), so that socket events pile up for
// one pass of the loop.
class MonitorGate {
public:
    ~MonitorGate() { open(); }
    void enter()
    {
        std::unique_lock lock(_mutex);
        _entered = true;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _open; });
    }
    bool waitEntered()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, kDeadline, [this] { return _entered; });
    }
    void open()
    {
        std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _entered = false;
    bool _open = false;
};

// Takes every byte of its connection, at the gate.
class GateHandler : public SinkHandler {
public:
    explicit GateHandler(MonitorGate& gate) : _gate(gate) {}
    bool parseStream(int64_t, const uint8_t*, uint64_t, uint64_t count, uint64_t& consumed) override
    {
        _gate.enter();
        consumed = count;
        return false;
    }

private:
    MonitorGate& _gate;
};

// The listening socket the sockets manager queued last, as it logged it.
inline int lastServerFd(const Vorlanex::TestSupport::LogCapture& log)
{
    const std::string prefix = "Socket server registered with fd ";
    int fd = -1;
    for (const auto& line : log.lines()) {
        if (line.message.rfind(prefix, 0) == 0)
            fd = std::stoi(line.message.substr(prefix.size()));
    }
    return fd;
}

inline uint16_t boundPort(int fd, int* family = nullptr)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (family != nullptr)
        *family = address.ss_family;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// A blocking client connected to the loopback address of family; -1 on failure.
inline int connectTo(uint16_t port, int family = AF_INET)
{
    int fd = ::socket(family, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        in6->sin6_addr = in6addr_loopback;
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *in4;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// False when the bytes have not all gone by the heavy deadline, or the
// connection failed: a peer that stops reading fails the test, never hangs it.
inline bool writeAll(int fd, const std::string& bytes)
{
    const auto deadline = Clock::now() + kHeavyDeadline;
    size_t sent = 0;
    while (sent < bytes.size()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watched{fd, POLLOUT, 0};
        if (left <= 0)
            return false;
        if (::poll(&watched, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads until count bytes arrived, the stream ended or the deadline passed.
inline std::string readBytes(int fd, size_t count)
{
    std::string bytes;
    auto deadline = Clock::now() + kDeadline;
    while (bytes.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watched{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&watched, 1, static_cast<int>(left)) <= 0)
            break;
        char chunk[4096];
        ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}

// True once the peer has closed the connection (end of stream or reset),
// false when it is still open at the deadline. Data still arriving is skipped.
inline bool seesEndOfStream(int fd)
{
    auto deadline = Clock::now() + kDeadline;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watched{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&watched, 1, static_cast<int>(left)) <= 0)
            return false;
        char chunk[4096];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0 || (n < 0 && errno == ECONNRESET))
            return true;
        if (n < 0)
            return false;
    }
}

// Waits until fd reports one of events, without taking anything from it.
inline bool reports(int fd, short events)
{
    pollfd watched{fd, events, 0};
    return ::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count())) == 1 &&
           (watched.revents & events) != 0;
}

// Waits until the peer has taken every byte sent on fd, its end included:
// they wait in its socket from then on.
inline bool delivered(int fd)
{
    return eventually([fd] {
        int unacknowledged = 0;
        return ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
    });
}

inline size_t countStartingWith(const Vorlanex::TestSupport::LogCapture& log, const std::string& prefix)
{
    return log.countStartingWith(prefix);
}

// The messages of the lines logged so far at level.
inline std::vector<std::string> linesAt(const Vorlanex::TestSupport::LogCapture& log, const std::string& level)
{
    std::vector<std::string> messages;
    for (const auto& line : log.lines()) {
        if (line.level == level)
            messages.push_back(line.message);
    }
    return messages;
}

} // namespace SocketTest

#pragma once

#include "protocol/ISocketsMonitor.h"
#include "protocol/SequentialBufferPool.h"
#include "protocol/SocketIO.h"

#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace Vorlanex {

class IProtocolHandler;

// Watches the listening sockets and their connections with edge-triggered
// epoll on one thread, reads each connection into a buffer of its pool and
// hands the bytes to the connection's handler. Every watched descriptor takes
// a buffer: the listening socket and nineteen connections at most.
//
// The monitor owns the connection handlers. A closed connection whose handler
// still has work pending keeps its descriptor open (unwatched) and its buffer
// until the handler reports idle, so that no reply of it can reach a newer
// connection given the same descriptor number.
class SocketsMonitorImpl : public virtual ISocketsMonitor {
public:
    static constexpr size_t bufferCount = 20;
    static constexpr size_t bufferCapacity = 4096;
    static constexpr int maxEvents = 64;
    static constexpr std::chrono::milliseconds sendTimeout = defaultSendTimeout;

    using BufferPool = SequentialBufferPool<bufferCount, bufferCapacity>;
    using Buffer = BufferPool::Buffer;

    SocketsMonitorImpl() = default;
    // Closes what is left and deletes the remaining handlers: the worker
    // threads that may still use them must have ended, and run must have
    // returned.
    ~SocketsMonitorImpl() override;
    SocketsMonitorImpl(const SocketsMonitorImpl&) = delete;
    SocketsMonitorImpl& operator=(const SocketsMonitorImpl&) = delete;

    // Creates the wake-up pipe and the epoll instance watching it; false (with
    // nothing left open) when either cannot be made.
    bool init(std::function<void()> triggerCallback, int& wakeFd) override;
    bool handleEvent(const SocketEvent& event) override;
    bool trigger() override;
    // The monitor loop, on the monitor thread; returns at once without init.
    int run() override;
    // Gives up when the peer leaves its receive buffer full for longer than
    // the send time-out.
    bool send(int fd, const void* data, int64_t size) override;

    // Starts watching fd. A connection's handler belongs to the monitor once
    // this succeeds; when refused, it stays the caller's.
    bool subscribe(int64_t fd, IProtocolHandler* handler, ConnectionHandlerFactory factory);
    // Stops watching fd. A listening socket's descriptor goes back to the
    // caller; a connection is closed and reclaimed by the monitor.
    void unsubscribe(int64_t fd);

    void setSendTimeout(std::chrono::milliseconds timeout) { _sendTimeout = timeout.count(); }

private:
    struct Watch {
        IProtocolHandler* handler = nullptr;
        ConnectionHandlerFactory factory;
        Buffer* buffer = nullptr;
        epoll_event registration{};
    };
    // A closed connection waiting for its handler's pending work.
    struct Closing {
        IProtocolHandler* handler = nullptr;
        Buffer* buffer = nullptr;
    };

    void dispatch(const epoll_event& event);
    void readWakePipe();
    void receive(int fd, Watch& watch);
    void accept(int fd, Watch& watch);
    // Stops watching fd and closes it (a busy connection: once it is idle).
    void closeWatched(int64_t fd);
    void detachConnection(int fd, IProtocolHandler* handler, Buffer* buffer);
    std::function<void()> idleNotice(int fd);
    void reclaimIdle();
    void reclaim(int fd, Closing& closing);
    void closeAll();
    bool wake();

    BufferPool _pool;
    std::map<int64_t, Watch> _watches;
    std::function<void()> _triggerCallback;
    std::atomic<bool> _stop{false};
    int _epoll = -1;
    int _wakeRead = -1;
    int _wakeWrite = -1;

    std::map<int, Closing> _closing;
    // Descriptors of closing connections whose handlers became idle, filled
    // from worker threads.
    std::mutex _idleMutex;
    std::vector<int> _idle;
    std::atomic<int64_t> _sendTimeout{sendTimeout.count()};
};

} // namespace Vorlanex

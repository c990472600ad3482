#pragma once

#include "protocol/ISocketsMonitor.h"
#include "protocol/MessageDeadlines.h"
#include "protocol/NewcomerRule.h"
#include "protocol/PauseMeter.h"
#include "protocol/SequentialBufferPool.h"
#include "protocol/SocketIO.h"

#include <sys/epoll.h>

#include <array>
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
// One descriptor is read (or accepted on) at most readsPerTurn times per
// turn; one with more left waits in a ready list served round-robin, so that
// a peer sending without pause cannot hold the thread from the others, from
// new connections or from a stop request.
//
// Connections are also watched for room to write: the handlers keep the reply
// bytes a socket does not take at once and write them when it has room, so
// that no thread ever waits on a client that does not read.
//
// Each watch registers its descriptor with a generation of its own, so that
// an event of a connection closed earlier in the same pass of the loop never
// reaches the newcomer that was given its descriptor number meanwhile.
//
// The monitor owns the connection handlers. A closed connection whose handler
// still has work pending keeps its descriptor open and its buffer until the
// handler reports idle, so that no reply of it can reach a newer connection
// given the same descriptor number. A peer that only shut down its sending
// side still gets every reply: its connection stays watched for room to
// write until then.
//
// A connection whose handler holds a message header back (the requests
// waiting to run fill its share or the budget of all connections) is not read
// until the handler may resume; its client waits on a full socket. Held
// connections are looked at every holdPoll while any is held; one whose peer
// has stopped sending short of the message held back is closed then, as it
// would be once read to its end.
//
// When every place is taken, a new client takes the place of a connection
// quiet for long (NewcomerRule): one with nothing pending (no message coming
// in, no request or reply) once it has been quiet for the newcomer grace,
// any other once it has been idle for more than the idle limit, never a
// message waiting for the large place, nor a connection whose client's bytes
// wait unread in its socket. Quiet time is judged as the pass saw it when it
// woke. When no place can be made, the newcomer is closed with one warning
// line.
//
// The messages coming in keep to time rules (MessageDeadlines): one that
// makes no progress for the stall limit is closed, and so is one that has the
// large place and falls below the pace while another waits for it. A pass
// judges them once it has read what had come when it woke (a connection
// whose turn ended with bytes left is judged once they are read), and the
// time the viewer did not run (PauseMeter) counts for no rule: while clients
// are connected, the loop wakes at least every tick, so that a pause shows as
// a late wake-up, or as a pass of its own that took long.
class SocketsMonitorImpl : public virtual ISocketsMonitor {
public:
    static constexpr size_t bufferCount = 20;
    static constexpr size_t bufferCapacity = 4096;
    static constexpr int maxEvents = 64;
    static constexpr int readsPerTurn = 16;
    static constexpr std::chrono::milliseconds sendTimeout = defaultSendTimeout;
    static constexpr std::chrono::milliseconds idleLimit{60000};
    static constexpr std::chrono::milliseconds newcomerGrace{1000};
    static constexpr std::chrono::milliseconds holdPoll{10};
    static constexpr std::chrono::milliseconds tick{1000};

    using Clock = std::chrono::steady_clock;

    using BufferPool = SequentialBufferPool<bufferCount, bufferCapacity>;
    using Buffer = BufferPool::Buffer;

    // limits: the time rules of the messages coming in (the program's by
    // default); pauseClock: the clock the pause meter reads (steady_clock's
    // by default).
    explicit SocketsMonitorImpl(const MessageDeadlines::Limits& limits = {},
                                PauseMeter::Now pauseClock = &Clock::now)
        : _deadlines(limits), _pauses(pauseClock)
    {
    }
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
    // caller; a connection is dropped, closed and reclaimed by the monitor.
    void unsubscribe(int64_t fd);

    void setSendTimeout(std::chrono::milliseconds timeout) { _sendTimeout = timeout.count(); }
    // How long a connection with work in hand must have been quiet to give
    // its place to a new client.
    void setIdleLimit(std::chrono::milliseconds limit) { _idleLimit = limit.count(); }
    // How long a connection with nothing pending must have been quiet to give
    // its place to a new client.
    void setNewcomerGrace(std::chrono::milliseconds grace) { _newcomerGrace = grace.count(); }
    // The time the message rules are measured in (steady_clock's by default).
    void setRuleClock(Clock::time_point (*now)()) { _ruleClock = now; }

private:
    struct Watch {
        IProtocolHandler* handler = nullptr;
        ConnectionHandlerFactory factory;
        Buffer* buffer = nullptr;
        epoll_event registration{};
        uint32_t generation = 0;
        bool held = false; // its handler holds back the bytes kept in buffer
        bool peerStopped = false; // the peer sends no more: its end is queued
        MessageDeadlines::Track deadlines;
        NewcomerRule::Track quiet;
    };
    // A closed connection waiting for its handler's pending work; a free
    // slot has fd -1. One whose peer only stopped sending stays registered,
    // so that its replies still go out as the socket has room.
    struct Closing {
        int fd = -1;
        uint32_t generation = 0;
        IProtocolHandler* handler = nullptr;
        Buffer* buffer = nullptr;
        NewcomerRule::Track quiet;
    };
    // How a watched connection ends: what it sent still runs and is answered,
    // or nothing more of it can reach the peer.
    enum class Ending { graceful, abandoned };
    // Watched descriptors in turn order. Each holds a buffer, so the list
    // never needs more room than the pool has buffers.
    class FdList {
    public:
        bool empty() const { return _size == 0; }
        bool contains(int fd) const;
        void add(int fd);
        void remove(int fd);
        int takeFront();
        void clear() { _size = 0; }

    private:
        std::array<int, bufferCount> _fds{};
        size_t _size = 0;
    };

    // An event's data: the descriptor and the generation of its watch.
    static uint64_t eventData(int fd, uint32_t generation);
    static int eventFd(const epoll_event& event);
    static uint32_t eventGeneration(const epoll_event& event);
    // The generation of what watches fd now (0 for nothing).
    uint32_t generationOf(int fd);

    void dispatch(const epoll_event& event);
    void dispatchClosing(Closing& closing, uint32_t events);
    void serve(int fd);
    // Runs one event's work; what it throws closes that connection only (of
    // that generation: not a newcomer given its descriptor number).
    template <typename Work>
    void guarded(int fd, uint32_t generation, Work&& work);
    void readWakePipe();
    void receive(int fd, Watch& watch);
    // Hands the kept bytes and n new ones to the handler; false when the
    // connection was closed.
    bool deliver(int fd, Watch& watch, uint64_t n);
    void resumeHeld();
    // A held connection whose peer has stopped sending before the message
    // held back could be whole.
    bool cutShort(int fd, const Watch& watch);
    // The wait for events of the next pass; ruleWait: the one the message
    // rules ask for (-1: none).
    int waitTimeout(int ruleWait) const;
    bool watchingClients() const;
    // Closes the connections whose message breaks a time rule at now (the
    // pass's wake-up, paused for that long since the last one); the
    // milliseconds until the next one may, or -1 when no rule runs.
    int closeOverdue(Clock::time_point now, Clock::duration paused);
    void accept(int fd, Watch& watch);
    // Stops watching fd and closes it (a busy connection: once it is idle).
    void closeWatched(int64_t fd, Ending ending = Ending::abandoned);
    void detachConnection(int fd, const Watch& watch);
    Closing* closingOf(int fd);
    // Brings every connection's quiet time up to date at now, the pass's
    // wake-up, paused for that long since the last one.
    void seeQuiet(Clock::time_point now, Clock::duration paused);
    // Every place is taken: closes the connection the newcomer rule chooses,
    // if any. True when a place is free then.
    bool makeRoom();
    // Its client has sent bytes that wait in the socket, not read yet: it is
    // not quiet, however long the monitor takes to read them.
    static bool sentUnread(int fd, const Watch& watch);
    std::function<void()> idleNotice(int fd);
    void reclaimIdle();
    void reclaim(Closing& closing);
    void closeAll();
    bool wake();

    BufferPool _pool;
    std::map<int64_t, Watch> _watches;
    std::function<void()> _triggerCallback;
    std::atomic<bool> _stop{false};
    int _epoll = -1;
    int _wakeRead = -1;
    int _wakeWrite = -1;
    // The wake pipe's events carry 0; watches count from 1.
    uint32_t _lastGeneration = 0;

    // Descriptors whose last turn ended with bytes or connections left, and
    // those being served in this pass.
    FdList _ready;
    FdList _turn;
    // Connections not read until their handlers may resume.
    FdList _held;
    // Fixed, so that a detached handler always finds a place: each holds
    // a buffer.
    std::array<Closing, bufferCount> _closing{};
    // Descriptors of closing connections whose handlers became idle, filled
    // from worker threads. Fixed, so that telling it never needs memory: a
    // handler that could not tell would keep its place for good.
    std::mutex _idleMutex;
    FdList _idle;
    std::atomic<int64_t> _sendTimeout{sendTimeout.count()};
    std::atomic<int64_t> _idleLimit{idleLimit.count()};
    std::atomic<int64_t> _newcomerGrace{newcomerGrace.count()};
    std::atomic<Clock::time_point (*)()> _ruleClock{&Clock::now};
    MessageDeadlines _deadlines;
    NewcomerRule _newcomers;
    PauseMeter _pauses;
    // When the pass under way woke: the newcomer rule judges as of then.
    Clock::time_point _passWoke{};
};

} // namespace Vorlanex

#include "protocol/SocketsMonitorImpl.h"

#include "protocol/IProtocolHandler.h"
#include "protocol/LogText.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace Vorlanex {

namespace {

const std::string kSource{"Unix sockets monitor"};

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

// Errors of one pending connection that accept4 reports in its place: the
// next connection may be fine.
bool transientAcceptError(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

void closeClient(int fd)
{
    if (::close(fd) != 0)
        logMessage(LogLevel::error, "Unix socket Monitor", "Could not close client socket");
}

} // namespace

SocketsMonitorImpl::~SocketsMonitorImpl()
{
    // Handlers go before their descriptors: a handler's destructor waits for
    // its job, which may still write to the descriptor.
    for (auto& [fd, watch] : _watches) {
        delete watch.handler;
        ::close(static_cast<int>(fd));
    }
    _watches.clear();
    for (Closing& closing : _closing) {
        if (closing.fd >= 0)
            reclaim(closing);
    }
    for (int* fd : {&_epoll, &_wakeRead, &_wakeWrite}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool SocketsMonitorImpl::init(std::function<void()> triggerCallback, int& wakeFd)
{
    if (_epoll >= 0)
        return false;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        logMessage(LogLevel::error, kSource, "Could not create the wake-up pipe: {}", errorText(errno));
        return false;
    }
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        logMessage(LogLevel::error, kSource, "Could not create the epoll instance: {}", errorText(errno));
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    // Level-triggered: every byte left in the pipe wakes the loop again.
    epoll_event registration{};
    registration.events = EPOLLIN;
    registration.data.u64 = eventData(ends[0], 0);
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, ends[0], &registration) != 0) {
        logMessage(LogLevel::error, kSource, "Could not watch the wake-up pipe: {}", errorText(errno));
        ::close(epoll);
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    _triggerCallback = std::move(triggerCallback);
    _epoll = epoll;
    _wakeRead = ends[0];
    _wakeWrite = ends[1];
    wakeFd = _wakeWrite;
    return true;
}

bool SocketsMonitorImpl::handleEvent(const SocketEvent& event)
{
    logMessage(LogLevel::debug, kSource, "handle event");
    if (event.stop) {
        _stop = true;
        return false;
    }
    if (event.subscribe)
        return subscribe(event.fd, event.handler, event.factory);
    unsubscribe(event.fd);
    return false;
}

bool SocketsMonitorImpl::trigger()
{
    logMessage(LogLevel::debug, kSource, "Trigger events processing");
    return wake();
}

bool SocketsMonitorImpl::wake()
{
    const char byte = '0';
    for (;;) {
        if (::write(_wakeWrite, &byte, 1) == 1)
            return true;
        if (errno == EINTR)
            continue;
        // A full pipe already holds wake-ups enough.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool SocketsMonitorImpl::send(int fd, const void* data, int64_t size)
{
    return sendAll(fd, data, size, std::chrono::milliseconds(_sendTimeout.load()));
}

bool SocketsMonitorImpl::subscribe(int64_t fd, IProtocolHandler* handler, ConnectionHandlerFactory factory)
{
    logMessage(LogLevel::debug, kSource, "Subscribe {}", fd);
    logMessage(LogLevel::debug, kSource, "with handler? {}", handler != nullptr);
    logMessage(LogLevel::debug, kSource, "with handler factory? {}", static_cast<bool>(factory));
    if (_watches.count(fd) != 0) {
        logMessage(LogLevel::error, kSource, "File descriptor {} is already monitored", fd);
        return false;
    }
    if (fd < 0 || fd > INT_MAX)
        return false;
    Buffer* buffer = _pool.take();
    if (buffer == nullptr) {
        logMessage(LogLevel::error, kSource, "No buffer available in the pool!");
        return false;
    }
    // The entry first: once epoll knows fd, nothing may fail unwound.
    Watch* watch = nullptr;
    try {
        watch = &_watches.try_emplace(fd).first->second;
    } catch (const std::exception& error) {
        logMessage(LogLevel::error, kSource, "Could not watch file descriptor {}: {}", fd, std::string(error.what()));
        _pool.release(buffer);
        return false;
    }
    watch->handler = handler;
    watch->factory = std::move(factory);
    watch->buffer = buffer;
    // A peer that shuts down its sending side after a request still expects
    // the reply: its read of 0 ends the connection's input, and the handler's
    // pending work keeps the descriptor until the reply is out. EPOLLRDHUP
    // only tells a connection not read now (held) that its peer has stopped.
    // Connections also report room to write, for the replies kept waiting.
    watch->registration.events =
        handler != nullptr ? EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET : EPOLLIN | EPOLLET;
    // Never 0, the wake pipe's, even after the count wraps round.
    if (++_lastGeneration == 0)
        _lastGeneration = 1;
    watch->generation = _lastGeneration;
    watch->registration.data.u64 = eventData(static_cast<int>(fd), watch->generation);
    if (::epoll_ctl(_epoll, EPOLL_CTL_ADD, static_cast<int>(fd), &watch->registration) != 0) {
        _watches.erase(fd);
        _pool.release(buffer);
        return false;
    }
    return true;
}

void SocketsMonitorImpl::unsubscribe(int64_t fd)
{
    logMessage(LogLevel::debug, kSource, "Unsubscribe {}", fd);
    auto found = _watches.find(fd);
    if (found == _watches.end())
        return;
    if (::epoll_ctl(_epoll, EPOLL_CTL_DEL, static_cast<int>(fd), nullptr) != 0) {
        logMessage(LogLevel::error, kSource, "Could not remove epoll event from the watchlist");
        return;
    }
    Watch watch = std::move(found->second);
    _watches.erase(found);
    _ready.remove(static_cast<int>(fd));
    _turn.remove(static_cast<int>(fd));
    _held.remove(static_cast<int>(fd));
    if (watch.handler == nullptr) {
        _pool.release(watch.buffer);
        return;
    }
    watch.handler->abandon();
    detachConnection(static_cast<int>(fd), watch);
}

void SocketsMonitorImpl::closeWatched(int64_t fd, Ending ending)
{
    logMessage(LogLevel::debug, kSource, "Unsubscribe {}", fd);
    auto found = _watches.find(fd);
    if (found == _watches.end())
        return;
    const bool graceful = ending == Ending::graceful && found->second.handler != nullptr;
    // Going on regardless: closing the descriptor ends its registration, and
    // a kept entry would hold its pool slot for good.
    if (!graceful && ::epoll_ctl(_epoll, EPOLL_CTL_DEL, static_cast<int>(fd), nullptr) != 0)
        logMessage(LogLevel::error, kSource, "Could not remove epoll event from the watchlist");
    Watch watch = std::move(found->second);
    _watches.erase(found);
    _ready.remove(static_cast<int>(fd));
    _turn.remove(static_cast<int>(fd));
    _held.remove(static_cast<int>(fd));
    if (watch.handler == nullptr) {
        ::close(static_cast<int>(fd));
        _pool.release(watch.buffer);
        return;
    }
    if (!graceful)
        watch.handler->abandon();
    detachConnection(static_cast<int>(fd), watch);
}

SocketsMonitorImpl::Closing* SocketsMonitorImpl::closingOf(int fd)
{
    for (Closing& closing : _closing) {
        if (closing.fd == fd && fd >= 0)
            return &closing;
    }
    return nullptr;
}

void SocketsMonitorImpl::seeQuiet(Clock::time_point now, Clock::duration paused)
{
    _newcomers.begin(now, paused);
    for (auto& [fd, watch] : _watches) {
        if (watch.handler != nullptr)
            _newcomers.see(watch.quiet, *watch.handler, watch.held);
    }
    for (Closing& closing : _closing) {
        if (closing.fd >= 0)
            _newcomers.see(closing.quiet, *closing.handler, false);
    }
}

bool SocketsMonitorImpl::makeRoom()
{
    // As the pass saw them when it woke: the time it has taken since is the
    // monitor's, not the clients'.
    NewcomerRule::Choice choice(_passWoke, std::chrono::milliseconds(_newcomerGrace.load()),
                                std::chrono::milliseconds(_idleLimit.load()));
    for (const auto& [fd, watch] : _watches) {
        if (watch.handler != nullptr && !sentUnread(static_cast<int>(fd), watch))
            choice.offer(static_cast<int>(fd), watch.quiet, *watch.handler);
    }
    for (const Closing& closing : _closing) {
        if (closing.fd >= 0)
            choice.offer(closing.fd, closing.quiet, *closing.handler);
    }
    if (choice.fd() < 0)
        return false;
    logMessage(LogLevel::warn, kSource, "Connection {} quiet for {} s closed to make room for a new client", choice.fd(),
               std::chrono::duration_cast<std::chrono::seconds>(choice.quiet()).count());
    if (Closing* closing = closingOf(choice.fd()))
        closing->handler->abandon();
    else
        closeWatched(choice.fd(), Ending::abandoned);
    // Idle handlers go at once; one whose request is running goes when it ends.
    reclaimIdle();
    return _pool.available() > 0;
}

bool SocketsMonitorImpl::sentUnread(int fd, const Watch& watch)
{
    // A held connection is not read by choice: its rule says whose time that is.
    if (watch.held)
        return false;
    int queued = 0;
    return ::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0;
}

void SocketsMonitorImpl::detachConnection(int fd, const Watch& watch)
{
    IProtocolHandler* handler = watch.handler;
    Closing* slot = nullptr;
    for (Closing& closing : _closing) {
        if (closing.fd < 0) {
            slot = &closing;
            break;
        }
    }
    Closing closing{fd, watch.generation, handler, watch.buffer, watch.quiet};
    if (handler->detach(idleNotice(fd))) {
        reclaim(closing);
        return;
    }
    if (slot == nullptr) {
        // Cannot happen while every closing connection holds one of the
        // buffers; a busy handler is never deleted, so it is left behind.
        logMessage(LogLevel::error, kSource, "No room to keep closing connection {}", fd);
        return;
    }
    // The descriptor stays open so that its number is not reused under a
    // reply still being written.
    *slot = closing;
}

std::function<void()> SocketsMonitorImpl::idleNotice(int fd)
{
    return [this, fd] {
        // Copies first: once the list holds fd, the monitor thread may delete
        // the handler and with it this function.
        SocketsMonitorImpl* monitor = this;
        int idle = fd;
        {
            std::lock_guard lock(monitor->_idleMutex);
            monitor->_idle.add(idle);
        }
        monitor->wake();
    };
}

void SocketsMonitorImpl::reclaimIdle()
{
    FdList idle;
    {
        std::lock_guard lock(_idleMutex);
        idle = _idle;
        _idle.clear();
    }
    while (!idle.empty()) {
        const int fd = idle.takeFront();
        for (Closing& closing : _closing) {
            if (closing.fd == fd)
                reclaim(closing);
        }
    }
}

void SocketsMonitorImpl::reclaim(Closing& closing)
{
    // The handler first: its destructor waits for its job, which may still
    // write to the descriptor.
    delete closing.handler;
    ::close(closing.fd);
    _pool.release(closing.buffer);
    closing = Closing{};
}

int SocketsMonitorImpl::run()
{
    if (_epoll < 0 || _wakeRead < 0)
        return -1;
    std::vector<epoll_event> events(maxEvents);
    int ruleWait = -1;
    do {
        // Descriptors left with work last pass are served after this pass's
        // events, which are only polled for meanwhile.
        _turn = _ready;
        _ready.clear();
        resumeHeld();
        const int timeout = waitTimeout(ruleWait);
        _pauses.waiting(timeout < 0 ? std::nullopt
                                    : std::optional<Clock::duration>(std::chrono::milliseconds(timeout)));
        int ready = ::epoll_wait(_epoll, events.data(), maxEvents, timeout);
        const Clock::time_point woke = Clock::now();
        _passWoke = woke;
        const Clock::duration paused = _pauses.woke();
        const Clock::time_point ruleNow = _ruleClock.load()();
        seeQuiet(woke, paused);
        logMessage(LogLevel::debug, kSource, "echoing... {}", ready);
        if (ready < 0) {
            int error = errno;
            if (error != EINTR) {
                logMessage(LogLevel::error, kSource, "Could not wait for socket events: {}", errorText(error));
                break;
            }
            ready = 0;
        }
        for (int i = 0; i < ready; ++i)
            guarded(eventFd(events[i]), eventGeneration(events[i]), [&] { dispatch(events[i]); });
        while (!_stop && !_turn.empty()) {
            int fd = _turn.takeFront();
            guarded(fd, generationOf(fd), [&] { serve(fd); });
        }
        // What had come when the loop woke is read now, or left in a turn.
        if (!_stop)
            ruleWait = closeOverdue(ruleNow, paused);
    } while (!_stop);
    closeAll();
    return 0;
}

template <typename Work>
void SocketsMonitorImpl::guarded(int fd, uint32_t generation, Work&& work)
{
    std::string reason;
    try {
        work();
        return;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "unknown error";
    }
    logMessage(LogLevel::error, kSource, "Could not handle an event of fd {}: {}", fd, reason);
    // A connection may be left mid-message: it goes. A listening socket or
    // the wake pipe stays, to serve the others.
    auto found = _watches.find(fd);
    if (found != _watches.end() && found->second.handler != nullptr && found->second.generation == generation)
        closeWatched(fd);
}

uint64_t SocketsMonitorImpl::eventData(int fd, uint32_t generation)
{
    return (static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(fd);
}

int SocketsMonitorImpl::eventFd(const epoll_event& event)
{
    return static_cast<int>(static_cast<uint32_t>(event.data.u64));
}

uint32_t SocketsMonitorImpl::eventGeneration(const epoll_event& event)
{
    return static_cast<uint32_t>(event.data.u64 >> 32);
}

uint32_t SocketsMonitorImpl::generationOf(int fd)
{
    auto found = _watches.find(fd);
    return found != _watches.end() ? found->second.generation : 0;
}

void SocketsMonitorImpl::dispatch(const epoll_event& event)
{
    const int fd = eventFd(event);
    const uint32_t generation = eventGeneration(event);
    // The pipe is level-triggered and its write end stays open: it reports
    // nothing but readable.
    if (fd == _wakeRead) {
        readWakePipe();
        return;
    }
    auto found = _watches.find(fd);
    Closing* closing = found == _watches.end() ? closingOf(fd) : nullptr;
    // Closed earlier in this pass, its number given to a newcomer since: the
    // newcomer's own events come with its own registration.
    if ((found != _watches.end() && found->second.generation != generation) ||
        (closing != nullptr && closing->generation != generation)) {
        logMessage(LogLevel::debug, kSource, "Event of an earlier connection on fd {} ignored", fd);
        return;
    }
    if (closing != nullptr) {
        dispatchClosing(*closing, event.events);
        return;
    }
    if ((event.events & (EPOLLIN | EPOLLOUT)) == 0 || (event.events & (EPOLLERR | EPOLLHUP)) != 0) {
        logMessage(LogLevel::error, kSource, "An error occured on the socket. Closing the {}\u00A0file descriptor...",
                   fd);
        closeWatched(fd);
        return;
    }
    logMessage(LogLevel::debug, kSource, "handling another socket {}", fd);
    if (found == _watches.end()) {
        logMessage(LogLevel::warn, kSource, "Reacted on an unmonitored socket ({}).", fd);
        return;
    }
    if ((event.events & EPOLLRDHUP) != 0)
        found->second.peerStopped = true;
    if ((event.events & EPOLLOUT) != 0 && found->second.handler != nullptr && !found->second.handler->writable(fd)) {
        closeWatched(fd);
        return;
    }
    // Its turn comes later in this pass.
    if ((event.events & EPOLLIN) == 0 || _turn.contains(fd))
        return;
    serve(fd);
}

void SocketsMonitorImpl::dispatchClosing(Closing& closing, uint32_t events)
{
    // Its input is over: only room to write, or the end, matters now. The
    // handler tells when it is idle; the slot is reclaimed then.
    if ((events & (EPOLLERR | EPOLLHUP)) != 0)
        closing.handler->abandon();
    else if ((events & EPOLLOUT) != 0 && !closing.handler->writable(closing.fd))
        closing.handler->abandon();
}

void SocketsMonitorImpl::serve(int fd)
{
    auto found = _watches.find(fd);
    if (found == _watches.end())
        return;
    if (found->second.handler != nullptr)
        receive(fd, found->second);
    else if (found->second.factory)
        accept(fd, found->second);
}

void SocketsMonitorImpl::readWakePipe()
{
    char byte = 0;
    ssize_t n = 0;
    do {
        n = ::read(_wakeRead, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1)
        return;
    reclaimIdle();
    if (_triggerCallback)
        _triggerCallback();
}

void SocketsMonitorImpl::resumeHeld()
{
    FdList held = _held;
    _held.clear();
    while (!held.empty()) {
        int fd = held.takeFront();
        auto found = _watches.find(fd);
        if (found == _watches.end())
            continue;
        if (found->second.handler->mayResume()) {
            _turn.add(fd);
        } else if (cutShort(fd, found->second)) {
            logMessage(LogLevel::debug, kSource,
                       "Connection {} closed: its client stopped sending before its message was whole", fd);
            closeWatched(fd, Ending::graceful);
        } else {
            _held.add(fd);
        }
    }
}

bool SocketsMonitorImpl::cutShort(int fd, const Watch& watch)
{
    if (!watch.peerStopped)
        return false;
    const uint64_t lacking = watch.handler->bytesLacking();
    // The peer's end comes after all it sent: the socket holds the rest.
    int queued = 0;
    if (lacking == 0 || ::ioctl(fd, FIONREAD, &queued) != 0 || queued < 0)
        return false;
    return watch.buffer->count + static_cast<uint64_t>(queued) < lacking;
}

int SocketsMonitorImpl::waitTimeout(int ruleWait) const
{
    int timeout = !_turn.empty() ? 0 : _held.empty() ? -1 : static_cast<int>(holdPoll.count());
    if (ruleWait >= 0 && (timeout < 0 || ruleWait < timeout))
        timeout = ruleWait;
    if (watchingClients() && (timeout < 0 || timeout > tick.count()))
        timeout = static_cast<int>(tick.count());
    return timeout;
}

bool SocketsMonitorImpl::watchingClients() const
{
    for (const auto& [fd, watch] : _watches) {
        if (watch.handler != nullptr)
            return true;
    }
    return std::any_of(_closing.begin(), _closing.end(), [](const Closing& closing) { return closing.fd >= 0; });
}

int SocketsMonitorImpl::closeOverdue(Clock::time_point now, Clock::duration paused)
{
    using Reading = MessageDeadlines::Reading;
    _deadlines.begin(now, paused);
    for (auto& [fd, watch] : _watches) {
        if (watch.handler == nullptr)
            continue;
        const IProtocolHandler::LargePlace before = watch.deadlines.place;
        // A turn that ended with bytes left put it back in the ready list.
        Reading reading = Reading::read;
        if (watch.held)
            reading = Reading::held;
        else if (_ready.contains(static_cast<int>(fd)))
            reading = Reading::behind;
        _deadlines.see(watch.deadlines, *watch.handler, reading);
        if (watch.deadlines.place != before && watch.deadlines.place != IProtocolHandler::LargePlace::none)
            logMessage(LogLevel::debug, kSource, "Connection {} {} the large place", fd,
                       watch.deadlines.place == IProtocolHandler::LargePlace::has ? "has" : "waits for");
    }
    FdList overdue;
    for (auto& [fd, watch] : _watches) {
        if (watch.handler == nullptr)
            continue;
        const MessageDeadlines::Breach breach = _deadlines.judge(watch.deadlines);
        if (breach == MessageDeadlines::Breach::stalled) {
            logMessage(LogLevel::warn, kSource, "Connection {} closed: its message made no progress for {} s", fd,
                       std::chrono::duration_cast<std::chrono::seconds>(_deadlines.limits().stall).count());
        } else if (breach == MessageDeadlines::Breach::tooSlow) {
            logMessage(LogLevel::warn, kSource,
                       "Connection {} closed: its message came at {} KiB/s, under {} KiB/s, while another waited "
                       "for the large place",
                       fd, _deadlines.pace(watch.deadlines) >> 10, _deadlines.limits().paceBytesPerSecond >> 10);
        } else {
            continue;
        }
        overdue.add(static_cast<int>(fd));
    }
    while (!overdue.empty())
        closeWatched(overdue.takeFront(), Ending::abandoned);
    const std::optional<Clock::duration> next = _deadlines.untilNext();
    if (!next)
        return -1;
    // Rounded up, and one more, so that the wait ends past the limit.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next).count() + 1;
    return static_cast<int>(std::min<int64_t>(wait, INT_MAX));
}

void SocketsMonitorImpl::receive(int fd, Watch& watch)
{
    Buffer& buffer = *watch.buffer;
    IProtocolHandler* handler = watch.handler;
    // The bytes held back go first, as if just read.
    if (watch.held) {
        watch.held = false;
        if (!deliver(fd, watch, 0))
            return;
    }
    // Edge-triggered: read until the socket has nothing more, or until the
    // turn is over and the rest waits for the next one.
    for (int reads = 0;; ++reads) {
        if (handler->holdsInput()) {
            // What the socket still has stays there: the client waits.
            watch.held = true;
            _held.add(fd);
            return;
        }
        if (reads == readsPerTurn) {
            _ready.add(fd);
            return;
        }
        uint64_t position = buffer.writePosition();
        uint64_t room = buffer.room();
        if (room == 0) {
            logMessage(LogLevel::error, kSource, "Cannot follow the stream of fd {}, closing connection", fd);
            closeWatched(fd);
            return;
        }
        ssize_t n = 0;
        do {
            n = ::read(fd, buffer.data + position, room);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // 0 is the peer closing its side: the requests it sent still run and
        // are answered, as the handler's pending work holds the descriptor.
        if (n == 0) {
            logMessage(LogLevel::debug, kSource, "Nothing received from client, closing connection");
            closeWatched(fd, Ending::graceful);
            return;
        }
        if (n < 0) {
            logMessage(LogLevel::debug, kSource, "Nothing received from client, closing connection");
            closeWatched(fd);
            return;
        }
        if (logHandler != nullptr) {
            logMessage(LogLevel::debug, kSource, "Read data from fd {}: {} {} => {}", fd, room, n,
                       logText(buffer.data + position, static_cast<uint64_t>(n)));
        }
        if (!deliver(fd, watch, static_cast<uint64_t>(n)))
            return;
    }
}

bool SocketsMonitorImpl::deliver(int fd, Watch& watch, uint64_t n)
{
    Buffer& buffer = *watch.buffer;
    IProtocolHandler* handler = watch.handler;
    uint64_t total = buffer.count + n;
    uint64_t done = 0;
    while (done < total) {
        uint64_t consumed = 0;
        bool complete = handler->parseStream(fd, buffer.data, buffer.start + done, total - done, consumed);
        if (complete)
            logMessage(LogLevel::debug, kSource, "Message complete");
        else
            logMessage(LogLevel::debug, kSource, "Message still being read");
        if (consumed > total - done) {
            logMessage(LogLevel::error, kSource, "Cannot follow the stream of fd {}, closing connection", fd);
            closeWatched(fd);
            return false;
        }
        // The handler has said why, in its own line.
        if (handler->broken()) {
            logMessage(LogLevel::debug, kSource, "Connection {} closed: its handler gave up its stream", fd);
            closeWatched(fd);
            return false;
        }
        if (consumed == 0)
            break;
        done += consumed;
    }
    // Keep the start of a header, or a header held back, for later.
    uint64_t kept = total - done;
    if (kept > 0)
        std::memmove(buffer.data, buffer.data + buffer.start + done, kept);
    buffer.start = 0;
    buffer.count = kept;
    return true;
}

void SocketsMonitorImpl::accept(int fd, Watch& watch)
{
    logMessage(LogLevel::debug, kSource, "Should create a new socket !!!");
    // Edge-triggered: accept until the backlog is empty, or until the turn is
    // over and the rest waits for the next one.
    for (int accepted = 0;; ++accepted) {
        if (accepted == readsPerTurn) {
            _ready.add(fd);
            return;
        }
        int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            if (transientAcceptError(error))
                continue;
            // Out of descriptors (or worse): the connection waits in the backlog.
            errno = error;
            std::perror("accept");
            return;
        }
        bool ok = false;
        IProtocolHandler* handler = nullptr;
        try {
            handler = watch.factory ? watch.factory(ok) : nullptr;
        } catch (const std::exception& error) {
            logMessage(LogLevel::error, kSource, "Could not make the handler of a client connection: {}",
                       std::string(error.what()));
            ok = false;
        } catch (...) {
            logMessage(LogLevel::error, kSource, "Could not make the handler of a client connection");
            ok = false;
        }
        if (ok && handler != nullptr) {
            // Every place taken and none may go: the newcomer is turned away
            // with one line saying why.
            if (_pool.available() == 0 && !makeRoom()) {
                logMessage(LogLevel::warn, kSource,
                           "New client refused: every place is taken by a connection with work in hand or heard "
                           "from within {} ms",
                           _newcomerGrace.load());
                delete handler;
                closeClient(client);
                continue;
            }
            if (!subscribe(client, handler, {})) {
                delete handler;
                closeClient(client);
            }
            continue;
        }
        delete handler;
        logMessage(LogLevel::error, kSource, "Could not get protocol handler for the client connection");
        closeClient(client);
    }
}

void SocketsMonitorImpl::closeAll()
{
    logMessage(LogLevel::debug, kSource, "Termination requested, stopping sockets monitoring");
    for (auto& [fd, watch] : _watches) {
        int socket = static_cast<int>(fd);
        ::epoll_ctl(_epoll, EPOLL_CTL_DEL, socket, nullptr);
        if (watch.handler == nullptr) {
            ::close(socket);
            _pool.release(watch.buffer);
        } else {
            watch.handler->abandon();
            detachConnection(socket, watch);
        }
    }
    _watches.clear();
    _ready.clear();
    _turn.clear();
    _held.clear();
    // Nothing more is sent to closed connections; the descriptors close when
    // their handlers are idle, or with the monitor.
    for (const Closing& closing : _closing) {
        if (closing.fd >= 0) {
            closing.handler->abandon();
            ::shutdown(closing.fd, SHUT_RDWR);
        }
    }
    reclaimIdle();
    ::close(_epoll);
    _epoll = -1;
}

bool SocketsMonitorImpl::FdList::contains(int fd) const
{
    return std::find(_fds.begin(), _fds.begin() + static_cast<std::ptrdiff_t>(_size), fd) !=
           _fds.begin() + static_cast<std::ptrdiff_t>(_size);
}

void SocketsMonitorImpl::FdList::add(int fd)
{
    if (contains(fd) || _size == _fds.size())
        return;
    _fds[_size++] = fd;
}

void SocketsMonitorImpl::FdList::remove(int fd)
{
    auto end = _fds.begin() + static_cast<std::ptrdiff_t>(_size);
    auto found = std::find(_fds.begin(), end, fd);
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    --_size;
}

int SocketsMonitorImpl::FdList::takeFront()
{
    int fd = _fds[0];
    remove(fd);
    return fd;
}

} // namespace Vorlanex

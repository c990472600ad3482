#include "protocol/ControlProtocolHandler.h"

#include "engine/Engine.h"
#include "protocol/LogText.h"
#include "protocol/MappedChunks.h"
#include "protocol/MemoryGiveBack.h"
#include "protocol/RequestVerifier.h"
#include "protocol/SocketsMonitorImpl.h"
#include "runtime/Log.h"
#include "runtime/ThreadsPool.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace Vorlanex {

namespace {

const std::string kSource{"Control protocol handler"};
const std::string kWorker{"Control protocol handler: worker"};

constexpr uint64_t headerSize = 8;
// What a header alone makes us allocate; the rest grows as the bytes come.
constexpr uint64_t initialReserve = 64 * 1024;
// Requests of one connection checked by one job, up to these bounds; what
// comes meanwhile goes in a new job, so that the other connections' jobs take
// their turns on the workers.
constexpr size_t batchMessages = 64;
constexpr uint64_t batchBytes = 16 * 1024 * 1024;
using Clock = std::chrono::steady_clock;

// What its memory keeps free past the allowance counts against the hold. An
// idle connection's stays within it: the free blocks of the first chunk, of a
// chunk for each block still live (the three queues' records and maps, the
// message coming in), and the chunks kept whole.
static_assert(ControlProtocolHandler::keptAllowance >=
                  ConnectionMemory::firstChunkBytes +
                      (3 * 2 + 1 + ConnectionMemory::spareChunks) * ConnectionMemory::chunkBytes,
              "an idle connection's records must not count against its hold");

// Every connection's hold and one message of the largest size fit the shared
// budget together: in the program a message only ever waits for its own
// connection's room or for the large place.
static_assert(SocketsMonitorImpl::bufferCount * ControlProtocolHandler::maxHeldBytes +
                      ControlProtocolHandler::maxMessageSize + ControlProtocolHandler::messageOverhead <=
                  RequestBudget::defaultLimit,
              "the connections' holds and one large message must fit the shared budget");

} // namespace

ControlProtocolHandler::ControlProtocolHandler(ThreadsPool* workers, Engine* engine, uint64_t queueLimit,
                                               uint64_t unreadLimit, RequestBudget* budget, uint64_t holdLimit,
                                               MemoryGiveBack* giveBack, std::pmr::memory_resource* chunks,
                                               Executor executor)
    : _giveBack(giveBack != nullptr ? giveBack : &MemoryGiveBack::shared()),
      _memory(ConnectionMemory::create(_giveBack, chunks)), _budget(budget != nullptr ? budget : &RequestBudget::shared()),
      _holdLimit(holdLimit), _workers(workers), _engine(engine), _grunt(engine), _executor(std::move(executor)),
      _outbox(_giveBack, _memory), _lastReceived(Clock::now().time_since_epoch().count()),
      _turn(std::make_shared<MainThreadTurn>(static_cast<IMainThreadWork*>(this))), _queue(_memory.get()),
      _ready(_memory.get()), _queueLimit(queueLimit), _unreadLimit(unreadLimit)
{
}

ControlProtocolHandler::~ControlProtocolHandler()
{
    {
        std::lock_guard lock(_mutex);
        _detached = true;
        _whenIdle = nullptr;
        abandonLocked();
    }
    // Its request on the main thread, if one runs, ends first; the queue may
    // hold the turn a while longer (or be gone already, at the program's
    // end): it runs nothing more. The job sees it is abandoned and hands
    // nothing more on.
    _turn->end();
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return !_jobActive; });
    _receivingShare.reset();
    // What it held is free now, whole or cut short: the allocator keeps it
    // unless asked.
    _giveBack->closed(_peakHeld);
}

bool ControlProtocolHandler::parseStream(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count,
                                         uint64_t& consumed)
{
    consumed = 0;
    _lastReceived = Clock::now().time_since_epoch().count();
    _fd = fd;
    if (_broken || _refused || _outbox.failed()) {
        // The framing is lost: nothing more of this stream means anything.
        consumed = count;
        return false;
    }
    try {
        return parse(fd, data, offset, count, consumed);
    } catch (const std::bad_alloc&) {
        if (!_refused.exchange(true))
            logMessage(LogLevel::error, kSource, "Could not hold a message of {} bytes: closing the connection",
                       _expectedSize);
        resetMessage();
        _broken = true;
        consumed = count;
        return false;
    }
}

bool ControlProtocolHandler::parse(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count,
                                   uint64_t& consumed)
{
    const uint8_t* bytes = data + offset;
    if (!_receiving) {
        logMessage(LogLevel::debug, kSource, "Create new message: +{} /{}", offset, count);
        if (count < headerSize) {
            _headerStarted = count > 0;
            return false;
        }
        _headerStarted = false;
        uint64_t length = 0;
        for (uint64_t i = 0; i < headerSize; ++i)
            length = (length << 8) | bytes[i];
        logMessage(LogLevel::debug, kSource, "Message size: {}", length);
        if (length > maxMessageSize) {
            logMessage(LogLevel::error, kSource, "Message of {} bytes refused (at most {}): closing the connection",
                       length, maxMessageSize);
            _broken = true;
            consumed = count;
            return false;
        }
        // An announcement is not memory: the buffer starts small and grows,
        // and is paid for, as the bytes come.
        const uint64_t first = std::min(length, initialReserve);
        _expectedSize = length;
        if (_waitingCost == 0)
            _receivingShare = BudgetShare(_budget, 0);
        // Unless a mapping an earlier message left holds it, with its pages
        // faulted in: the message then takes it at once when its room takes
        // all of it now, and is paid for whole from its start.
        uint64_t capacity = first;
        if (length > first && _giveBack->keeps(MappedChunks::pageRounded(length)) &&
            admit(length + messageOverhead, false)) {
            capacity = length;
        } else if (!admit(ConnectionMemory::blockBytes(first) + messageOverhead)) {
            // The header stays unread until the message may start: the
            // sockets monitor stops reading the connection meanwhile.
            return false;
        }
        _buffer = MessageBuffer(length, capacity, _giveBack, _memory.get());
        consumed = headerSize;
        _receiving = true;
        ++_progress;
        _stepBytes = 0;
    }

    while (consumed < count && _buffer.size() < _expectedSize) {
        if (_buffer.size() == _buffer.capacity()) {
            // Grown by doubling but never past the announced size.
            const uint64_t grown = std::min(_expectedSize, _buffer.capacity() * 2);
            if (!admit(grown - _buffer.capacity()))
                return false;
            _buffer.grow(grown);
        }
        const uint64_t take =
            std::min({_buffer.capacity() - _buffer.size(), _expectedSize - _buffer.size(), count - consumed});
        _buffer.append(bytes + consumed, take);
        consumed += take;
        advance(take);
    }
    if (_buffer.size() < _expectedSize)
        return false;
    ++_progress;
    return complete(fd);
}

void ControlProtocolHandler::advance(uint64_t bytes)
{
    const uint64_t step = std::max(progressStep, _expectedSize / progressSteps);
    _stepBytes += bytes;
    _progress += _stepBytes / step;
    _stepBytes %= step;
}

bool ControlProtocolHandler::complete(int64_t fd)
{
    if (logHandler != nullptr) // the peer's text costs nothing while logging is off
        logMessage(LogLevel::debug, kSource, "Message complete: {}", logText(_buffer.data(), _buffer.size()));
    Message message{fd, std::move(_buffer), std::move(_receivingShare)};
    const uint64_t cost = message.share.bytes();

    {
        std::lock_guard lock(_mutex);
        if (_detached || _abandoned) {
            resetMessage();
            return false;
        }
        if ((!_queue.empty() || !_ready.empty()) && _queuedBytes + cost > _queueLimit) {
            logMessage(LogLevel::error, kSource,
                       "Requests of {} bytes waiting to run (at most {}): closing the connection",
                       _queuedBytes + cost, _queueLimit);
            resetMessage();
            _broken = true;
            return false;
        }
        // Its record may need memory the system refuses: the message is
        // reset once queued, so that the error line tells its size.
        _queue.push_back(std::move(message));
        resetMessage();
        _queuedBytes += cost;
        notePeakLocked(true);
        if (_jobActive) {
            logMessage(LogLevel::debug, kSource, "Queued behind the connection's running job");
            return true;
        }
        _jobActive = true;
    }

    logMessage(LogLevel::debug, kSource, "Workers? {}", _workers != nullptr);
    logMessage(LogLevel::debug, kSource, "Creating job...");
    logMessage(LogLevel::debug, kSource, "Submitting job...");
    std::string id;
    if (submitJob(id)) {
        logMessage(LogLevel::debug, kSource, "Job submitted: {}", id);
        return true;
    }
    logMessage(LogLevel::error, kSource, "Failed to submit message parsing job");
    std::lock_guard lock(_mutex);
    // Only this message waited: the job runs until the queue is empty.
    _queue.clear();
    _queuedBytes -= cost;
    _jobActive = false;
    _idle.notify_all();
    return false;
}

bool ControlProtocolHandler::submitJob(std::string& id)
{
    if (_workers == nullptr)
        return false;
    try {
        Job job("parseControlCommand", [this](const std::string&) { executeMessage(); });
        return _workers->addJob(job, id);
    } catch (const std::exception&) {
        return false;
    }
}

bool ControlProtocolHandler::refuseLocked()
{
    const bool first = !_refused.exchange(true);
    abandonLocked();
    // The sockets monitor, told by the shut socket, closes the connection
    // and reclaims its place once the work in progress has ended.
    if (const int64_t fd = _fd; fd >= 0)
        ::shutdown(static_cast<int>(fd), SHUT_RDWR);
    return first;
}

void ControlProtocolHandler::resetMessage()
{
    _receiving = false;
    _expectedSize = 0;
    _buffer = MessageBuffer();
    _receivingShare.reset();
}

bool ControlProtocolHandler::admit(uint64_t cost, bool wait)
{
    bool admitted = false;
    {
        std::lock_guard lock(_mutex);
        const Room room = roomLocked(cost);
        // Two messages past their room never wait for each other halfway:
        // one at a time has the large place.
        admitted = room == Room::within || (wait && room == Room::large && _receivingShare.claimLarge());
        // Taken within its room (a connection given up): it waits no more.
        if (admitted && !_receivingShare.large())
            _receivingShare.leaveLine();
        if (admitted && _receivingShare.grow(cost)) {
            _waitingCost = 0;
            notePeakLocked(true);
            return true;
        }
    }
    if (!wait)
        return false;
    if (_waitingCost == 0)
        logMessage(LogLevel::debug, kSource, "Message of {} bytes waits for {} bytes more: the connection holds {}",
                   _expectedSize, cost, heldBytes());
    _waitingCost = cost;
    return false;
}

ControlProtocolHandler::Room ControlProtocolHandler::roomLocked(uint64_t cost) const
{
    if (_abandoned || _receivingShare.large())
        return Room::within;
    const uint64_t replies = _outbox.held();
    if (requestBytesLocked() + _receivingShare.bytes() + replies + keptPastAllowance() + cost <= _holdLimit)
        return Room::within;
    // Only a message that is all the connection holds goes past its room.
    return !requestsPendingLocked() && replies == 0 ? Room::large : Room::none;
}

uint64_t ControlProtocolHandler::requestBytesLocked() const
{
    return _queuedBytes + _runningBytes + (_longRun != nullptr ? _longRun->held.load() : 0);
}

uint64_t ControlProtocolHandler::keptPastAllowance() const
{
    const uint64_t kept = _memory->kept();
    return kept > keptAllowance ? kept - keptAllowance : 0;
}

bool ControlProtocolHandler::requestsPendingLocked() const
{
    return _jobActive || _executing || _longRun != nullptr || !_queue.empty() || !_ready.empty();
}

bool ControlProtocolHandler::pausedLocked() const
{
    // Nothing waits to be written: running more cannot pile replies up.
    const uint64_t replies = _outbox.held();
    return replies > 0 &&
           (replies >= _unreadLimit || _queuedBytes + replies + keptPastAllowance() > _holdLimit);
}

bool ControlProtocolHandler::mayResume()
{
    if (_waitingCost == 0)
        return true;
    {
        std::lock_guard lock(_mutex);
        const Room room = roomLocked(_waitingCost);
        // A message held while its connection's requests ran may need the
        // large place now: it takes it, or its turn in line for it, from
        // here on.
        if (room == Room::none || (room == Room::large && !_receivingShare.claimLarge()))
            return false;
    }
    return _budget->fits(_waitingCost);
}

uint64_t ControlProtocolHandler::heldBytes() const
{
    std::lock_guard lock(_mutex);
    return requestBytesLocked() + _receivingShare.bytes() + _outbox.held();
}

bool ControlProtocolHandler::pending() const
{
    // A message on its way is the client's as much as a request queued.
    if (_receiving || _headerStarted || _waitingCost > 0)
        return true;
    std::lock_guard lock(_mutex);
    return requestsPendingLocked() || _outbox.pending() > 0;
}

ControlProtocolHandler::LargePlace ControlProtocolHandler::largePlace() const
{
    if (_waitingCost > 0) {
        // As the room stands now: a message held while its connection's
        // requests ran waits for the large place once they have.
        std::lock_guard lock(_mutex);
        return roomLocked(_waitingCost) == Room::large ? LargePlace::waits : LargePlace::none;
    }
    return _receiving && _receivingShare.large() ? LargePlace::has : LargePlace::none;
}

uint64_t ControlProtocolHandler::bytesLacking() const
{
    if (_waitingCost == 0)
        return 0;
    // Held at its header, which the monitor still keeps, or halfway.
    return _receiving ? _expectedSize - _buffer.size() : headerSize + _expectedSize;
}

void ControlProtocolHandler::notePeakLocked(bool withIncoming)
{
    const uint64_t held = requestBytesLocked() + _outbox.held() + (withIncoming ? _receivingShare.bytes() : 0);
    _peakHeld = std::max(_peakHeld, held);
}

void ControlProtocolHandler::executeMessage()
{
    std::function<void()> notice;
    try {
        while (checkBatch(notice)) {
        }
    } catch (const std::exception& error) {
        notice = jobFailed(error.what());
    } catch (...) {
        notice = jobFailed("unknown error");
    }
    // The handler may be gone from here on: only locals that hold nothing
    // of the connection are touched.
    if (notice)
        notice();
}

std::function<void()> ControlProtocolHandler::jobFailed(const char* why) noexcept
{
    // The batch it was checking is freed by now. The connection goes, half
    // queued as it is; the job still ends, so that neither its place nor the
    // handler's end waits for it.
    std::lock_guard lock(_mutex);
    if (refuseLocked())
        logMessage(LogLevel::error, kWorker, "Could not pass requests on to be run ({}): closing the connection",
                   why);
    _jobActive = false;
    _idle.notify_all();
    return idleNoticeLocked();
}

bool ControlProtocolHandler::checkBatch(std::function<void()>& notice)
{
    std::vector<Message> batch;
    {
        std::lock_guard lock(_mutex);
        uint64_t bytes = 0;
        while (!_queue.empty() && batch.size() < batchMessages && (batch.empty() || bytes < batchBytes)) {
            bytes += _queue.front().bytes.size();
            batch.push_back(std::move(_queue.front()));
            _queue.pop_front();
        }
        if (batch.empty()) {
            _jobActive = false;
            _idle.notify_all();
            notice = idleNoticeLocked();
            return false;
        }
    }

    std::vector<bool> valid(batch.size());
    for (size_t i = 0; i < batch.size(); ++i)
        valid[i] = checked(batch[i]);

    size_t refused = 0;
    {
        std::lock_guard lock(_mutex);
        for (size_t i = 0; i < batch.size(); ++i) {
            if (valid[i] && !_abandoned) {
                _ready.push_back(std::move(batch[i]));
            } else {
                _queuedBytes -= std::min(_queuedBytes, batch[i].share.bytes());
            }
        }
        // At shut-down the main thread takes nothing more: they all fail.
        if (!_ready.empty() && !scheduleLocked()) {
            refused = _ready.size();
            for (const Message& message : _ready)
                _queuedBytes -= std::min(_queuedBytes, message.share.bytes());
            _ready.clear();
        }
    }
    for (size_t i = 0; i < refused; ++i)
        logMessage(LogLevel::error, kWorker, "Execution failed");
    // The requests refused go back to the connection's memory now: once
    // handed on, the connection may go, and its memory with it, before this
    // job has returned.
    batch.clear();

    bool more = false;
    {
        std::lock_guard lock(_mutex);
        more = !_queue.empty();
    }
    std::string id;
    // Handed on to a new job: this one touches nothing more.
    return !(more && submitJob(id));
}

bool ControlProtocolHandler::checked(const Message& message)
{
    if (logHandler != nullptr)
        logMessage(LogLevel::debug, kWorker, "Message complete from {}: [{}] {}", message.fd, message.bytes.size(),
                   logText(message.bytes.data(), message.bytes.size()));
    switch (RequestVerifier::check(message.bytes.data(), message.bytes.size())) {
    case RequestVerifier::Result::valid:
        return true;
    case RequestVerifier::Result::overBudget:
        logMessage(LogLevel::error, kWorker,
                   "Request of {} bytes refused: its tables, vectors and strings read as more than {} bytes",
                   message.bytes.size(), RequestVerifier::decodedBudget(message.bytes.size()));
        break;
    case RequestVerifier::Result::malformed:
        logMessage(LogLevel::error, kWorker, "Malformed request of {} bytes", message.bytes.size());
        break;
    }
    logMessage(LogLevel::error, kWorker, "Execution failed");
    return false;
}

bool ControlProtocolHandler::scheduleLocked()
{
    // A paused connection comes back when its client has read.
    if (_paused)
        return true;
    return _engine != nullptr && _engine->mainThreadQueue.schedule(_turn);
}

bool ControlProtocolHandler::runNext()
{
    Message message;
    std::shared_ptr<LongRun> worked;
    {
        std::lock_guard lock(_mutex);
        if (_abandoned)
            return false;
        if (_longRun != nullptr) {
            // Its worker puts the connection back in the turn once done.
            if (!_longRun->worked)
                return false;
            worked = std::exchange(_longRun, nullptr);
        } else {
            if (_ready.empty())
                return false;
            if (pausedLocked()) {
                // A turn queued before the pause finds it already there.
                if (!_paused)
                    logMessage(LogLevel::debug, kSource, "Requests of fd {} wait: {} reply bytes unread ({} in memory)",
                               _ready.front().fd, _outbox.pending(), _outbox.held());
                _paused = true;
                return false;
            }
            message = std::move(_ready.front());
            _ready.pop_front();
            _queuedBytes -= std::min(_queuedBytes, message.share.bytes());
            _runningBytes = message.share.bytes();
        }
        _executing = true;
    }
    try {
        if (worked != nullptr) {
            flatbuffers::FlatBufferBuilder builder(1024);
            uint64_t size = 0;
            bool ok = false;
            const uint8_t* result = nullptr;
            try {
                result = CommandGrunt::complete(*worked->command, true, builder, size, ok);
            } catch (...) {
                ok = false; // a failed command, as any
            }
            reply(worked->message.fd, builder, result, size, ok);
        } else {
            run(std::move(message));
        }
    } catch (const std::exception& error) {
        // Never into the frame loop: the connection goes, alone.
        std::lock_guard lock(_mutex);
        if (refuseLocked())
            logMessage(LogLevel::error, kSource, "Could not run a request ({}): closing the connection",
                       error.what());
    } catch (...) {
        std::lock_guard lock(_mutex);
        if (refuseLocked())
            logMessage(LogLevel::error, kSource, "Could not run a request: closing the connection");
    }
    // Given back before it stops counting (a long command has taken it).
    message = Message();
    std::function<void()> notice;
    bool more = false;
    {
        std::lock_guard lock(_mutex);
        _executing = false;
        _runningBytes = 0;
        more = !_ready.empty() && !_abandoned && _longRun == nullptr;
        notice = idleNoticeLocked();
    }
    // The handler may be gone once told: more is a local.
    if (notice)
        notice();
    return more;
}

void ControlProtocolHandler::run(Message&& message)
{
    flatbuffers::FlatBufferBuilder builder(1024);
    uint64_t size = 0;
    bool ok = false;
    const uint8_t* result = nullptr;
    const int64_t fd = message.fd;
    try {
        auto longRun = std::make_shared<LongRun>();
        if (!_grunt.prepareLong(message.bytes.data(), longRun->command)) {
            result = _executor ? _executor(builder, message.bytes.data(), size, ok)
                               : _grunt.execute(builder, message.bytes.data(), size, ok);
        } else if (longRun->command != nullptr) {
            if (longRun->command->heavy()) {
                longRun->memory = _memory;
                longRun->message = std::move(message);
                if (startLong(longRun))
                    return;
            }
            // Small, or no worker takes it: carried out here, as any command.
            result = CommandGrunt::complete(*longRun->command, false, builder, size, ok);
        }
    } catch (...) {
        ok = false; // never into the frame loop
    }
    reply(fd, builder, result, size, ok);
}

bool ControlProtocolHandler::startLong(const std::shared_ptr<LongRun>& longRun)
{
    if (_engine == nullptr || _engine->mainThreadQueue.closed())
        return false;
    {
        std::lock_guard lock(_mutex);
        // Gone meanwhile: nobody waits for it, and it is not carried out here.
        if (_abandoned)
            return true;
        longRun->held = longRun->message.share.bytes();
        _longRun = longRun;
    }
    MainThreadQueue* queue = &_engine->mainThreadQueue;
    if (submitLong(longRun, queue))
        return true;
    std::lock_guard lock(_mutex);
    _longRun = nullptr;
    return false;
}

bool ControlProtocolHandler::submitLong(const std::shared_ptr<LongRun>& longRun, MainThreadQueue* queue)
{
    // The job holds what it works on and the connection's turn, never the
    // handler, which may go meanwhile: an ended turn runs nothing.
    try {
        Job job("longControlCommand", [longRun, turn = _turn, queue](const std::string&) {
            // Taken already: its connection went before it started.
            if (!longRun->taken.exchange(true)) {
                if (!queue->closed())
                    CommandGrunt::work(*longRun->command);
                // Nothing reads the request any more: a large one is freed
                // here rather than between two frames, and its share goes
                // back.
                longRun->freeRequest();
            }
            longRun->worked = true;
            queue->schedule(turn);
        });
        std::string id;
        return _engine->commandWorkers.addJob(job, id);
    } catch (const std::exception&) {
        return false; // carried out here instead
    }
}

void ControlProtocolHandler::reply(int64_t fd, flatbuffers::FlatBufferBuilder& builder, const uint8_t* result,
                                   uint64_t size, bool ok)
{
    if (!ok) {
        logMessage(LogLevel::error, kWorker, "Execution failed");
        return;
    }
    if (size == 0)
        return;
    logMessage(LogLevel::debug, kWorker, "Result ready to be sent: {} bytes [{}]", size, result == nullptr);
    bool sent = false;
    if (result == nullptr) {
        logMessage(LogLevel::error, kSource, "Failed to send data size through the socket");
    } else {
        // The builder's memory goes out as it is: no copy of a large reply.
        sent = result == builder.GetBufferPointer() && size == builder.GetSize()
                   ? _outbox.post(static_cast<int>(fd), builder)
                   : _outbox.post(static_cast<int>(fd), result, size);
    }
    std::lock_guard lock(_mutex);
    if (!sent) {
        if (_outbox.refused()) {
            refusedReplyLocked(size);
        } else if (_abandoned && result != nullptr) {
            // Closed while it ran (its client gone, or its memory refused):
            // nobody waits for the reply.
            logMessage(LogLevel::debug, kWorker, "Reply of {} bytes dropped: the connection is closed", size);
        } else {
            if (result != nullptr)
                logMessage(LogLevel::error, kSource, "Failed to send data through the socket");
            logMessage(LogLevel::error, kWorker, "Failed to send data");
            abandonLocked();
        }
    }
    notePeakLocked(false);
}

void ControlProtocolHandler::refusedReplyLocked(uint64_t size)
{
    // Its client would miss it: the connection goes, once (an earlier reply
    // refused has closed it already).
    if (refuseLocked())
        logMessage(LogLevel::error, kSource, "Could not hold a reply of {} bytes: closing the connection", size);
}

bool ControlProtocolHandler::sendResult(int64_t fd, const uint8_t* data, uint64_t size)
{
    if (data == nullptr && size > 0) {
        logMessage(LogLevel::error, kSource, "Failed to send data size through the socket");
        return false;
    }
    if (!_outbox.post(static_cast<int>(fd), data, size)) {
        if (_outbox.refused()) {
            std::lock_guard lock(_mutex);
            refusedReplyLocked(size);
        } else {
            logMessage(LogLevel::error, kSource, "Failed to send data through the socket");
        }
        return false;
    }
    return true;
}

bool ControlProtocolHandler::writable(int64_t fd)
{
    const bool ok = _outbox.flush(static_cast<int>(fd));
    std::function<void()> notice;
    {
        std::lock_guard lock(_mutex);
        if (!ok) {
            logMessage(LogLevel::error, kSource, "Failed to send data through the socket");
            abandonLocked();
        } else if (_paused && !pausedLocked()) {
            _paused = false;
            if (!_ready.empty() && !scheduleLocked())
                abandonLocked();
        }
        notice = idleNoticeLocked();
    }
    if (notice)
        notice();
    return ok;
}

std::chrono::steady_clock::time_point ControlProtocolHandler::lastActivity() const
{
    return std::max(Clock::time_point(Clock::duration(_lastReceived.load())), _outbox.lastSent());
}

bool ControlProtocolHandler::detach(std::function<void()> whenIdle)
{
    // Nothing more comes in: a message cut short is dropped with its share.
    resetMessage();
    _headerStarted = false;
    _waitingCost = 0;
    std::lock_guard lock(_mutex);
    _detached = true;
    if (idleLocked())
        return true;
    _whenIdle = std::move(whenIdle);
    return false;
}

void ControlProtocolHandler::abandon()
{
    std::function<void()> notice;
    {
        std::lock_guard lock(_mutex);
        abandonLocked();
        notice = idleNoticeLocked();
    }
    if (notice)
        notice();
}

void ControlProtocolHandler::abandonLocked()
{
    _abandoned = true;
    _paused = false;
    // Their shares go back now; their memory (a client that never read may
    // leave a hundred thousand of them) is freed on the give-back's thread.
    for (std::pmr::deque<Message>* messages : {&_queue, &_ready}) {
        for (Message& message : *messages)
            message.share.reset();
        _giveBack->drop(*messages, &ControlProtocolHandler::cost, _memory, &ControlProtocolHandler::heldApart);
    }
    _queuedBytes = 0;
    if (_longRun != nullptr) {
        // Not started yet: it never will, and its request goes now. One
        // running has its reply thrown away.
        if (!_longRun->taken.exchange(true))
            _longRun->freeRequest();
        _longRun = nullptr;
    }
    _outbox.close();
}

bool ControlProtocolHandler::idleLocked() const
{
    return !_jobActive && !_executing && _longRun == nullptr && _queue.empty() && _ready.empty() &&
           _outbox.pending() == 0;
}

std::function<void()> ControlProtocolHandler::idleNoticeLocked()
{
    if (!_detached || !_whenIdle || !idleLocked())
        return {};
    return std::exchange(_whenIdle, nullptr);
}

} // namespace Vorlanex

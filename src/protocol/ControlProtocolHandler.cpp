#include "protocol/ControlProtocolHandler.h"

#include "engine/Engine.h"
#include "protocol/ISocketsMonitor.h"
#include "protocol/LogText.h"
#include "protocol/RequestVerifier.h"
#include "runtime/Log.h"
#include "runtime/ThreadsPool.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <sys/socket.h>
#include <utility>

namespace Vorlanex {

namespace {

const std::string kSource{"Control protocol handler"};
const std::string kWorker{"Control protocol handler: worker"};

constexpr uint64_t headerSize = 8;
// What a header alone makes us reserve; the rest grows as the bytes come.
constexpr uint64_t initialReserve = 64 * 1024;
// Requests of one connection run together on the main thread, up to these
// bounds, so that a client sending back to back is not held to one request
// per frame.
constexpr size_t batchMessages = 64;
constexpr uint64_t batchBytes = 16 * 1024 * 1024;
// Replies up to this size go out with their length in one write.
constexpr uint64_t combinedSendLimit = 64 * 1024;

} // namespace

ControlProtocolHandler::ControlProtocolHandler(ThreadsPool* workers, Engine* engine, uint64_t queueLimit)
    : _workers(workers), _engine(engine), _grunt(engine), _queueLimit(queueLimit)
{
}

ControlProtocolHandler::~ControlProtocolHandler()
{
    std::unique_lock lock(_mutex);
    _detached = true;
    clearQueue();
    _idle.wait(lock, [this] { return !_jobActive; });
}

bool ControlProtocolHandler::parseStream(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count,
                                         uint64_t& consumed)
{
    consumed = 0;
    if (_broken || _sendFailed) {
        // The framing is lost: nothing more of this stream means anything.
        consumed = count;
        return false;
    }
    try {
        return parse(fd, data, offset, count, consumed);
    } catch (const std::bad_alloc&) {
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
        if (count < headerSize)
            return false;
        uint64_t length = 0;
        for (uint64_t i = 0; i < headerSize; ++i)
            length = (length << 8) | bytes[i];
        consumed = headerSize;
        logMessage(LogLevel::debug, kSource, "Message size: {}", length);
        if (length > maxMessageSize) {
            logMessage(LogLevel::error, kSource, "Message of {} bytes refused (at most {}): closing the connection",
                       length, maxMessageSize);
            _broken = true;
            consumed = count;
            return false;
        }
        _receiving = true;
        _expectedSize = length;
        _buffer.clear();
        _buffer.reserve(std::min(length, initialReserve));
    }

    const uint64_t need = _expectedSize - _buffer.size();
    const uint64_t take = std::min(need, count - consumed);
    _buffer.insert(_buffer.end(), bytes + consumed, bytes + consumed + take);
    consumed += take;
    if (take < need)
        return false;
    return complete(fd);
}

bool ControlProtocolHandler::complete(int64_t fd)
{
    if (logHandler != nullptr) // the peer's text costs nothing while logging is off
        logMessage(LogLevel::debug, kSource, "Message complete: {}", logText(_buffer.data(), _buffer.size()));
    Message message{fd, std::move(_buffer)};
    resetMessage();
    const uint64_t cost = sizeof(Message) + message.bytes.size();

    {
        std::lock_guard lock(_mutex);
        if (_detached || _sendFailed)
            return false;
        if (!_queue.empty() && _queuedBytes + cost > _queueLimit) {
            logMessage(LogLevel::error, kSource,
                       "Requests of {} bytes waiting to run (at most {}): closing the connection",
                       _queuedBytes + cost, _queueLimit);
            _broken = true;
            return false;
        }
        _queue.push_back(std::move(message));
        _queuedBytes += cost;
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
    clearQueue();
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

void ControlProtocolHandler::resetMessage()
{
    _receiving = false;
    _expectedSize = 0;
    _buffer = std::vector<uint8_t>();
}

void ControlProtocolHandler::clearQueue()
{
    _queue.clear();
    _queuedBytes = 0;
}

bool ControlProtocolHandler::detach(std::function<void()> whenIdle)
{
    std::lock_guard lock(_mutex);
    _detached = true;
    if (!_jobActive) {
        clearQueue();
        return true;
    }
    _whenIdle = std::move(whenIdle);
    return false;
}

void ControlProtocolHandler::executeMessage()
{
    for (;;) {
        std::vector<Message> batch;
        std::function<void()> whenIdle;
        {
            std::lock_guard lock(_mutex);
            // A detached peer may only have shut down its sending side: what it
            // sent before still runs and is answered. A failed send ends that.
            if (_sendFailed)
                clearQueue();
            uint64_t bytes = 0;
            while (!_queue.empty() && batch.size() < batchMessages && (batch.empty() || bytes < batchBytes)) {
                bytes += _queue.front().bytes.size();
                _queuedBytes -= sizeof(Message) + _queue.front().bytes.size();
                batch.push_back(std::move(_queue.front()));
                _queue.pop_front();
            }
            if (batch.empty()) {
                _jobActive = false;
                whenIdle = std::move(_whenIdle);
                _whenIdle = nullptr;
                _idle.notify_all();
            }
        }
        if (batch.empty()) {
            // The handler may be gone from here on: only locals are touched.
            if (whenIdle)
                whenIdle();
            return;
        }

        try {
            runBatch(batch);
        } catch (const std::exception& error) {
            logMessage(LogLevel::error, kWorker, "Execution failed: {}", std::string(error.what()));
        } catch (...) {
            logMessage(LogLevel::error, kWorker, "Execution failed");
        }

        // What came meanwhile goes in a new job, so that the other
        // connections' jobs take their turns on the workers.
        bool more = false;
        {
            std::lock_guard lock(_mutex);
            more = !_queue.empty() && !_sendFailed;
        }
        std::string id;
        if (more && submitJob(id))
            return;
    }
}

void ControlProtocolHandler::runBatch(std::vector<Message>& batch)
{
    struct Request {
        const Message* message = nullptr;
        bool valid = false;
        flatbuffers::FlatBufferBuilder builder{1024};
        const uint8_t* reply = nullptr;
        uint64_t size = 0;
        bool ok = false;
    };
    std::deque<Request> requests;
    bool anyValid = false;
    for (const Message& message : batch) {
        if (logHandler != nullptr)
            logMessage(LogLevel::debug, kWorker, "Message complete from {}: [{}] {}", message.fd,
                       message.bytes.size(), logText(message.bytes.data(), message.bytes.size()));
        Request& request = requests.emplace_back();
        request.message = &message;
        request.valid = RequestVerifier::verify(message.bytes.data(), message.bytes.size());
        if (!request.valid)
            logMessage(LogLevel::error, kWorker, "Malformed request of {} bytes", message.bytes.size());
        anyValid = anyValid || request.valid;
    }

    // The commands touch what the main thread draws from: they run there, in
    // order. At shut-down the call is refused and every request fails.
    if (anyValid && _engine != nullptr) {
        _engine->mainThreadQueue.call([this, &requests] {
            for (Request& request : requests) {
                if (!request.valid)
                    continue;
                try {
                    request.reply =
                        execute(request.builder, request.message->bytes.data(), request.size, request.ok);
                } catch (...) {
                    request.ok = false; // never into the frame loop
                }
                if (!request.ok)
                    request.size = 0;
            }
        });
    }

    for (Request& request : requests) {
        if (!request.ok) {
            logMessage(LogLevel::error, kWorker, "Execution failed");
            continue;
        }
        if (request.size == 0)
            continue;
        logMessage(LogLevel::debug, kWorker, "Result ready to be sent: {} bytes [{}]", request.size,
                   request.reply == nullptr);
        if (!sendResult(request.message->fd, request.reply, request.size)) {
            logMessage(LogLevel::error, kWorker, "Failed to send data");
            return; // the connection is shut down: the rest would not be read
        }
    }
}

const uint8_t* ControlProtocolHandler::execute(flatbuffers::FlatBufferBuilder& builder, const uint8_t* message,
                                               uint64_t& size, bool& ok)
{
    return _grunt.execute(builder, message, size, ok);
}

bool ControlProtocolHandler::sendResult(int64_t fd, const uint8_t* data, uint64_t size)
{
    ISocketsMonitor* monitor = _engine != nullptr ? _engine->socketsManager.monitor() : nullptr;
    uint8_t header[headerSize];
    for (uint64_t i = 0; i < headerSize; ++i)
        header[i] = static_cast<uint8_t>(size >> (8 * i));
    const int socket = static_cast<int>(fd);

    if (_sendFailed || monitor == nullptr || (data == nullptr && size > 0)) {
        logMessage(LogLevel::error, kSource, "Failed to send data size through the socket");
        return false;
    }
    bool sent = false;
    if (size <= combinedSendLimit) {
        std::vector<uint8_t> whole(headerSize + size);
        std::memcpy(whole.data(), header, headerSize);
        if (size > 0)
            std::memcpy(whole.data() + headerSize, data, size);
        sent = monitor->send(socket, whole.data(), static_cast<int64_t>(whole.size()));
        if (!sent)
            logMessage(LogLevel::error, kSource, "Failed to send data through the socket");
    } else if (!monitor->send(socket, header, headerSize)) {
        logMessage(LogLevel::error, kSource, "Failed to send data size through the socket");
    } else {
        sent = monitor->send(socket, data, static_cast<int64_t>(size));
        if (!sent)
            logMessage(LogLevel::error, kSource, "Failed to send data through the socket");
    }
    if (!sent && !_sendFailed.exchange(true)) {
        // Part of the reply may be on the wire: whatever followed would be read
        // as its rest. Shutting down wakes the monitor, which closes the
        // connection; the descriptor stays open until this job is done.
        ::shutdown(socket, SHUT_RDWR);
    }
    return sent;
}

} // namespace Vorlanex

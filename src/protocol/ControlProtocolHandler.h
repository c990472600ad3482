#pragma once

#include "protocol/CommandGrunt.h"
#include "protocol/IProtocolHandler.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Vorlanex {

class Engine;
class ThreadsPool;

// One control connection: cuts its bytes into requests (an 8-byte big-endian
// length, then a Command flatbuffer), runs them in order on the internal
// workers and writes each reply as an 8-byte little-endian length and the
// reply's bytes.
//
// A connection has at most one job in the pool at a time, and that job runs
// the connection's requests in the order they came, so that they take effect
// and are answered in that order and its replies never interleave; other
// connections run on the other worker meanwhile.
class ControlProtocolHandler : public virtual IProtocolHandler {
public:
    // Below flatbuffers' own 2 GiB limit; a larger announced message breaks the
    // connection before anything is allocated for it.
    static constexpr uint64_t maxMessageSize = 1ull << 30;
    // Requests waiting for the main thread, in bytes: a client sending faster
    // than the frame loop runs them is closed past this. One request is always
    // taken, however large.
    static constexpr uint64_t maxQueuedBytes = 1ull << 30;

    ControlProtocolHandler(ThreadsPool* workers, Engine* engine, uint64_t queueLimit = maxQueuedBytes);
    // Waits for the connection's job to finish (its queued requests are dropped).
    ~ControlProtocolHandler() override;
    ControlProtocolHandler(const ControlProtocolHandler&) = delete;
    ControlProtocolHandler& operator=(const ControlProtocolHandler&) = delete;

    bool parseStream(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count, uint64_t& consumed) override;
    bool sendResult(int64_t fd, const uint8_t* data, uint64_t size) override;
    bool isReady() override { return true; }
    bool broken() const override { return _broken; }
    // A reply could not be written whole: the peer's framing is lost, the
    // connection is shut down and nothing more of it runs.
    bool sendFailed() const { return _sendFailed; }
    bool detach(std::function<void()> whenIdle) override;

protected:
    // Runs one verified request; called on the main thread.
    virtual const uint8_t* execute(flatbuffers::FlatBufferBuilder& builder, const uint8_t* message, uint64_t& size,
                                   bool& ok);

private:
    struct Message {
        int64_t fd = -1;
        std::vector<uint8_t> bytes;
    };

    bool parse(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count, uint64_t& consumed);
    bool complete(int64_t fd);
    bool submitJob(std::string& id);
    // The job body: runs the connection's waiting messages, in order, a batch
    // at a time.
    void executeMessage();
    void runBatch(std::vector<Message>& batch);
    void resetMessage();
    void clearQueue(); // _mutex held

    // The message being received; touched on the monitor thread only.
    bool _receiving = false;
    uint64_t _expectedSize = 0;
    std::vector<uint8_t> _buffer;
    bool _broken = false;

    ThreadsPool* _workers = nullptr;
    Engine* _engine = nullptr;
    CommandGrunt _grunt;

    // Shared between the monitor thread and the connection's job.
    std::mutex _mutex;
    std::condition_variable _idle;
    std::deque<Message> _queue;
    uint64_t _queuedBytes = 0;
    const uint64_t _queueLimit;
    std::atomic<bool> _sendFailed{false};
    bool _jobActive = false; // a job of this connection is in the pool or running
    bool _detached = false;
    std::function<void()> _whenIdle;
};

} // namespace Vorlanex

#pragma once

#include "protocol/ControlProtocolHandler.h"

#include <utility>

namespace Vorlanex::TestSupport {

// A control connection inside a handler of the test's own, which passes every
// call on to it: a test changes what it needs around the real one, which
// takes no derived class. What its requests run through must go after it: in
// the test's handler, a base before this one.
class WrappedHandler : public IProtocolHandler {
public:
    // ControlProtocolHandler's arguments.
    template <typename... Args>
    explicit WrappedHandler(Args&&... args) : _connection(std::forward<Args>(args)...)
    {
    }

    bool parseStream(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count, uint64_t& consumed) override
    {
        return _connection.parseStream(fd, data, offset, count, consumed);
    }
    bool sendResult(int64_t fd, const uint8_t* data, uint64_t size) override
    {
        return _connection.sendResult(fd, data, size);
    }
    bool isReady() override { return _connection.isReady(); }
    bool broken() const override { return _connection.broken(); }
    bool detach(std::function<void()> whenIdle) override { return _connection.detach(std::move(whenIdle)); }
    void abandon() override { _connection.abandon(); }
    bool writable(int64_t fd) override { return _connection.writable(fd); }
    std::chrono::steady_clock::time_point lastActivity() const override { return _connection.lastActivity(); }
    bool holdsInput() const override { return _connection.holdsInput(); }
    bool mayResume() override { return _connection.mayResume(); }
    uint64_t bytesLacking() const override { return _connection.bytesLacking(); }
    bool pending() const override { return _connection.pending(); }
    bool repliesUnread() const override { return _connection.repliesUnread(); }
    bool receiving() const override { return _connection.receiving(); }
    uint64_t progress() const override { return _connection.progress(); }
    uint64_t bytesReceived() const override { return _connection.bytesReceived(); }
    LargePlace largePlace() const override { return _connection.largePlace(); }

    bool sendFailed() const { return _connection.sendFailed(); }
    uint64_t unreadReplyBytes() const { return _connection.unreadReplyBytes(); }
    uint64_t heldBytes() const { return _connection.heldBytes(); }
    uint64_t memoryInUse() const { return _connection.memoryInUse(); }
    uint64_t memoryMapped() const { return _connection.memoryMapped(); }

private:
    ControlProtocolHandler _connection;
};

} // namespace Vorlanex::TestSupport

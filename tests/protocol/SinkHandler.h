#pragma once

#include "protocol/IProtocolHandler.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace SocketTest {

// Takes every byte it is given, sends nothing, has nothing pending and was
// heard from just now: the base of the tests' handlers, which answer for
// themselves what their test looks at.
class SinkHandler : public Vorlanex::IProtocolHandler {
public:
    bool parseStream(int64_t, const uint8_t*, uint64_t, uint64_t count, uint64_t& consumed) override
    {
        consumed = count;
        return false;
    }
    bool sendResult(int64_t, const uint8_t*, uint64_t) override { return false; }
    bool isReady() override { return true; }
    bool broken() const override { return false; }
    bool detach(std::function<void()>) override { return true; }
    void abandon() override {}
    bool writable(int64_t) override { return true; }
    std::chrono::steady_clock::time_point lastActivity() const override { return std::chrono::steady_clock::now(); }
};

} // namespace SocketTest

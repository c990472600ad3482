#pragma once

#include "FreeLoopbackPort.h"

#include "protocol/ControlProtocolHandler.h"
#include "protocol/MemoryGiveBack.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketsManager.h"
#include "protocol/SocketsMonitorImpl.h"
#include "runtime/FIFOScheduler.h"
#include "runtime/ThreadsPool.h"
#include "support/EngineServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace Vorlanex::TestSupport {

// The control server in-process, wired as the program wires it: a real
// engine, the sockets monitor on its thread, two internal workers, and a
// thread that drains the main-thread queue as the frame loop does (it stands
// for the main thread: the engine's objects are touched there only). The
// stand-in wakes as soon as work is queued, and counts its frames; a test can
// hold it and run frames itself.
class ControlServerStack {
public:
    // limits: the monitor's rules for the messages coming in (the program's
    // by default).
    explicit ControlServerStack(const MessageDeadlines::Limits& limits = {}) : monitor(limits) {}
    ~ControlServerStack() { stop(); }
    ControlServerStack(const ControlServerStack&) = delete;
    ControlServerStack& operator=(const ControlServerStack&) = delete;

    // Listens on a free loopback port; false with why in error.
    bool start(std::string& error)
    {
        services.init(engine);
        // Ten years from 2020, as the demo configuration has it.
        engine.timeline.model.setBounds(lower, lower + 11 * 365 * 86400ull);
        engine.timeline.model.setDatetime(lower + 86400, false);
        if (!workers.init(2, &scheduler)) {
            error = "the internal workers did not start";
            return false;
        }
        _frames = std::thread([this] { frameLoop(); });
        if (!engine.socketsManager.init(&monitor, &factory)) {
            error = "the sockets monitor did not start";
            return false;
        }
        giveBack = std::make_unique<MemoryGiveBack>(std::function<void()>{}, giveBackDue);
        Engine* served = &engine;
        ThreadsPool* pool = &workers;
        RequestBudget* shared = budget;
        MemoryGiveBack* trims = giveBack.get();
        uint64_t hold = holdLimit;
        uint64_t queued = queueLimit;
        uint64_t unread = unreadLimit;
        engine.socketsManager.registerProtocol(
            "VORLANEX_CONTROL", [served, pool, shared, trims, hold, queued, unread]() -> IProtocolHandler* {
                return new ControlProtocolHandler(pool, served, queued, unread, shared, hold, trims);
            });
        // A port found free may be taken before we bind it: try a few.
        for (int attempt = 0; attempt < 5; ++attempt) {
            uint16_t candidate = freeLoopbackPort();
            if (candidate != 0 && engine.socketsManager.createServer("VORLANEX_CONTROL", candidate, "127.0.0.1")) {
                _port = candidate;
                return true;
            }
        }
        error = "no loopback port could be opened";
        return false;
    }

    // The program's order: no new call reaches the main thread, the monitor
    // stops (its sockets close), the workers finish, then the frame loop.
    void stop()
    {
        if (_stopped)
            return;
        _stopped = true;
        engine.mainThreadQueue.close();
        engine.socketsManager.stop();
        workers.stop();
        _stopFrames = true;
        if (_frames.joinable())
            _frames.join();
        engine.shutdown();
    }

    uint16_t port() const { return _port; }

    // While held, the stand-in runs no frame; frame() runs one on the
    // caller's thread, with its own budget.
    void holdFrames(bool held)
    {
        std::lock_guard lock(_frameMutex);
        _held = held;
        _released.notify_all();
    }
    size_t frame(MainThreadQueue::Clock::duration budget)
    {
        std::lock_guard lock(_frameMutex);
        size_t ran = engine.mainThreadQueue.drain(budget);
        engine.displayQueue.drain();
        ++frames;
        return ran;
    }

    // What closed connections held goes back through a give-back of the
    // stack's own, due once they held giveBackDue bytes (set before start;
    // the program's by default). It outlives every connection.
    std::unique_ptr<MemoryGiveBack> giveBack;
    uint64_t giveBackDue = GiveBackSchedule::threshold;

    // The longest time between the ends of two frames of the stand-in since
    // the last call (since start for the first), and starts anew.
    std::chrono::steady_clock::duration longestFrameGap()
    {
        std::lock_guard lock(_frameMutex);
        return std::exchange(_longestGap, std::chrono::steady_clock::duration::zero());
    }
    // Run by the stand-in at each of its frames, as a frame's own work (set
    // before start).
    std::function<void()> frameWork;

    std::atomic<uint64_t> frames{0};
    // What the connections may hold, set before start (the program's by default).
    RequestBudget* budget = nullptr;
    uint64_t holdLimit = ControlProtocolHandler::maxHeldBytes;
    uint64_t queueLimit = ControlProtocolHandler::maxQueuedBytes;
    uint64_t unreadLimit = ControlProtocolHandler::maxUnreadReplyBytes;

    static constexpr uint64_t lower = 1577836800; // 2020-01-01

    EngineServices services;
    Engine engine;
    FIFOScheduler scheduler;
    ThreadsPool workers;
    SocketsMonitorImpl monitor;
    SocketFactoryImpl factory;

private:
    void frameLoop()
    {
        while (!_stopFrames.load()) {
            {
                std::unique_lock lock(_frameMutex);
                if (_held) {
                    _released.wait_for(lock, std::chrono::milliseconds(5));
                    continue;
                }
            }
            // Display jobs do not wake it: they wait for the next request or
            // a few milliseconds.
            engine.mainThreadQueue.waitForWork(std::chrono::milliseconds(5));
            std::lock_guard lock(_frameMutex);
            if (_held)
                continue;
            engine.mainThreadQueue.drain();
            engine.displayQueue.drain();
            if (frameWork)
                frameWork();
            ++frames;
            const auto end = std::chrono::steady_clock::now();
            if (_lastFrame != std::chrono::steady_clock::time_point())
                _longestGap = std::max(_longestGap, end - _lastFrame);
            _lastFrame = end;
        }
    }

    std::thread _frames;
    std::atomic<bool> _stopFrames{false};
    std::mutex _frameMutex;
    std::condition_variable _released;
    bool _held = false;
    std::chrono::steady_clock::time_point _lastFrame{};
    std::chrono::steady_clock::duration _longestGap{};
    bool _stopped = false;
    uint16_t _port = 0;
};

} // namespace Vorlanex::TestSupport

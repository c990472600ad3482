#include "protocol/MessageDeadlines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

using Breach = MessageDeadlines::Breach;
using LargePlace = IProtocolHandler::LargePlace;
using Clock = MessageDeadlines::Clock;

// A connection's side as the monitor sees it: only what the rules read.
class Incoming : public IProtocolHandler {
public:
    bool parseStream(int64_t, const uint8_t*, uint64_t, uint64_t, uint64_t& consumed) override
    {
        consumed = 0;
        return false;
    }
    bool sendResult(int64_t, const uint8_t*, uint64_t) override { return false; }
    bool isReady() override { return true; }
    bool broken() const override { return false; }
    bool detach(std::function<void()>) override { return true; }
    void abandon() override {}
    bool writable(int64_t) override { return true; }
    Clock::time_point lastActivity() const override { return {}; }
    bool receiving() const override { return isReceiving; }
    uint64_t progress() const override { return steps; }
    LargePlace largePlace() const override { return place; }

    bool isReceiving = false;
    uint64_t steps = 0;
    LargePlace place = LargePlace::none;
    bool held = false;
    MessageDeadlines::Track track;
};

class MessageDeadlinesTest : public ::testing::Test {
protected:
    // One pass of the monitor at t after the start: each connection's breach.
    std::vector<Breach> pass(Clock::duration t)
    {
        rules.begin(Clock::time_point(t));
        for (Incoming* connection : connections)
            rules.see(connection->track, *connection, connection->held);
        std::vector<Breach> breaches;
        for (Incoming* connection : connections)
            breaches.push_back(rules.judge(connection->track));
        return breaches;
    }

    MessageDeadlines rules{30s, 60s};
    Incoming first;
    Incoming second;
    Incoming third;
    std::vector<Incoming*> connections{&first, &second, &third};
};

} // namespace

TEST_F(MessageDeadlinesTest, AMessageMustTakeAStepInEachStallLimitWhileItIsRead)
{
    first.isReceiving = true;
    EXPECT_EQ(pass(0s)[0], Breach::none);
    EXPECT_EQ(rules.untilNext(), 30s);
    EXPECT_EQ(pass(30s)[0], Breach::none);
    // A step counts the limit again from where it was seen.
    first.steps = 1;
    EXPECT_EQ(pass(31s)[0], Breach::none);
    EXPECT_EQ(rules.untilNext(), 30s);
    EXPECT_EQ(pass(61s)[0], Breach::none);
    EXPECT_EQ(pass(61s + 1ms)[0], Breach::stalled);

    // Held, it is not read: the time does not count, and starts again after.
    first.isReceiving = false;
    second.isReceiving = true;
    second.held = true;
    EXPECT_EQ(pass(0s)[1], Breach::none);
    EXPECT_EQ(pass(100s)[1], Breach::none);
    second.held = false;
    EXPECT_EQ(pass(200s)[1], Breach::none);
    EXPECT_EQ(pass(231s)[1], Breach::stalled);

    // Nothing coming in, no rule runs.
    Incoming idle;
    connections = {&idle};
    pass(1000s);
    EXPECT_FALSE(rules.untilNext().has_value());
}

TEST_F(MessageDeadlinesTest, TheLargePlaceKeepsAnotherWaitingForTheHandOverLimitAtMost)
{
    // The holder brings its bytes in time; nobody waits for hours.
    first.isReceiving = true;
    first.place = LargePlace::has;
    for (int minute = 0; minute <= 180; minute += 1) {
        first.steps = static_cast<uint64_t>(minute);
        ASSERT_EQ(pass(std::chrono::minutes(minute))[0], Breach::none) << minute;
    }

    // Then a message waits (held) from three hours on; the second and the
    // third come later and change nothing.
    const auto start = 3h;
    second.held = true;
    second.place = LargePlace::waits;
    EXPECT_EQ(pass(start + 1s)[0], Breach::none);
    EXPECT_EQ(rules.untilNext(), 29s); // the stall limit comes first
    third.held = true;
    third.place = LargePlace::waits;
    first.steps = 1000;
    EXPECT_EQ(pass(start + 30s), (std::vector<Breach>{Breach::none, Breach::none, Breach::none}));
    first.steps = 1001;
    EXPECT_EQ(pass(start + 59s)[0], Breach::none);
    EXPECT_EQ(rules.untilNext(), 2s);
    EXPECT_EQ(pass(start + 61s)[0], Breach::none);
    EXPECT_EQ(pass(start + 61s + 1ms), (std::vector<Breach>{Breach::keptWaiting, Breach::none, Breach::none}));

    // The second takes the place: its minute counts from then, though the
    // third waited before.
    first.place = LargePlace::none;
    first.isReceiving = false;
    second.held = false;
    second.isReceiving = true;
    second.place = LargePlace::has;
    const auto taken = start + 62s;
    EXPECT_EQ(pass(taken)[1], Breach::none);
    second.steps = 1;
    EXPECT_EQ(pass(taken + 29s)[1], Breach::none);
    second.steps = 2;
    EXPECT_EQ(pass(taken + 58s)[1], Breach::none);
    EXPECT_EQ(pass(taken + 60s + 1ms)[1], Breach::keptWaiting);

    // A holder held back by the budget is not read: it keeps the place
    // meanwhile, and its minute starts again once it is read.
    second.held = true;
    EXPECT_EQ(pass(taken + 200s)[1], Breach::none);
    second.held = false;
    for (const auto t : {210s, 239s, 268s}) {
        ++second.steps;
        EXPECT_EQ(pass(taken + t)[1], Breach::none) << t.count();
    }
    EXPECT_EQ(pass(taken + 270s + 1ms)[1], Breach::keptWaiting);
}

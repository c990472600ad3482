#include "protocol/MessageDeadlines.h"

#include "SinkHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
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
class Incoming : public SocketTest::SinkHandler {
public:
    bool receiving() const override { return isReceiving; }
    uint64_t progress() const override { return steps; }
    uint64_t bytesReceived() const override { return bytes; }
    LargePlace largePlace() const override { return place; }

    // Bytes more of the message, and its steps as a message of size takes them.
    void bring(uint64_t more, uint64_t size = 1ull << 30)
    {
        bytes += more;
        steps = 1 + bytes / std::max<uint64_t>(4096, size / 1024);
    }

    bool isReceiving = false;
    uint64_t steps = 0;
    uint64_t bytes = 0;
    LargePlace place = LargePlace::none;
    bool held = false;
    bool behind = false; // bytes of it are left to read
    MessageDeadlines::Track track;
};

class MessageDeadlinesTest : public ::testing::Test {
protected:
    // One pass of the monitor at t after the start, the viewer having been
    // paused for that long since the last: each connection's breach.
    std::vector<Breach> pass(Clock::duration t, Clock::duration paused = Clock::duration::zero())
    {
        using Reading = MessageDeadlines::Reading;
        rules.begin(Clock::time_point(t), paused);
        for (Incoming* connection : connections)
            rules.see(connection->track, *connection,
                      connection->held ? Reading::held : connection->behind ? Reading::behind : Reading::read);
        std::vector<Breach> breaches;
        for (Incoming* connection : connections)
            breaches.push_back(rules.judge(connection->track));
        return breaches;
    }

    // The program's own limits.
    MessageDeadlines rules{MessageDeadlines::Limits{}};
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

TEST_F(MessageDeadlinesTest, AHolderAtASoundPaceKeepsTheLargePlaceHoweverManyWaitAndOneBelowItLosesIt)
{
    EXPECT_EQ(rules.paceQuota(), 15u << 20); // 512 KiB/s over 30 s

    // 1 GiB at 4.6 MB/s, seen by passes a few seconds apart, with a pause of
    // twenty seconds (a loaded machine): the second waits from 10 s on, the
    // third from 20 s, for the four minutes it takes.
    first.isReceiving = true;
    first.place = LargePlace::has;
    for (int t = 0; first.bytes < (1ull << 30); t += 3) {
        if (t < 100 || t >= 120)
            first.bring(3 * 4600000);
        second.held = third.held = true;
        second.place = t >= 10 ? LargePlace::waits : LargePlace::none;
        third.place = t >= 20 ? LargePlace::waits : LargePlace::none;
        ASSERT_EQ(pass(std::chrono::seconds(t))[0], Breach::none) << t;
    }

    // The second takes the place: 33 MiB at once, then 1 MiB every 28 s, a
    // step of the largest message (the stall rule is kept). It came while the
    // third waited: the first span passes, the second does not.
    first = Incoming{};
    second.held = false;
    second.isReceiving = true;
    second.place = LargePlace::has;
    const auto taken = 300s;
    EXPECT_EQ(pass(taken)[1], Breach::none);
    EXPECT_EQ(rules.untilNext(), 30s);
    second.bring(33u << 20);
    EXPECT_EQ(pass(taken + 1s)[1], Breach::none);
    second.bring(1u << 20);
    EXPECT_EQ(pass(taken + 28s)[1], Breach::none);
    EXPECT_EQ(rules.untilNext(), 2s);
    EXPECT_EQ(pass(taken + 30s)[1], Breach::none); // 34 MiB in the first span
    second.bring(1u << 20);
    EXPECT_EQ(pass(taken + 56s)[1], Breach::none);
    EXPECT_EQ(pass(taken + 60s), (std::vector<Breach>{Breach::none, Breach::tooSlow, Breach::none}));
    EXPECT_EQ(rules.pace(second.track), (1u << 20) / 30);

    // The same drip with nobody waiting keeps the place for an hour; a
    // waiter then has it closed one span after it came.
    third = Incoming{};
    second = Incoming{};
    second.isReceiving = true;
    second.place = LargePlace::has;
    const auto start = 400s;
    second.bring(33u << 20);
    for (auto t = 0s; t <= 3600s; t += 28s) {
        second.bring(1u << 20);
        ASSERT_EQ(pass(start + t)[1], Breach::none) << t.count();
    }
    third.held = true;
    third.place = LargePlace::waits;
    const auto came = start + 3601s;
    EXPECT_EQ(pass(came)[1], Breach::none);
    second.bring(1u << 20);
    EXPECT_EQ(pass(came + 29s)[1], Breach::none);
    EXPECT_EQ(pass(came + 30s)[1], Breach::tooSlow);
}

TEST_F(MessageDeadlinesTest, ThePaceIsJudgedOnlyWhileTheHolderIsReadAndAnotherWaits)
{
    first.isReceiving = true;
    first.place = LargePlace::has;
    second.held = true;
    second.place = LargePlace::waits;
    EXPECT_EQ(pass(0s)[0], Breach::none);
    first.bring(1u << 20);

    // The waiter leaves: nothing is judged, and its successor starts a span
    // of its own.
    second.place = LargePlace::none;
    EXPECT_EQ(pass(20s)[0], Breach::none);
    EXPECT_EQ(rules.untilNext(), 30s); // the stall rule's
    second.place = LargePlace::waits;
    first.bring(1u << 20);
    EXPECT_EQ(pass(25s)[0], Breach::none);
    EXPECT_EQ(pass(54s)[0], Breach::none);
    EXPECT_EQ(pass(55s)[0], Breach::tooSlow);

    // A holder not read (held back by the budget) keeps the place meanwhile,
    // however long, and its span starts again once it is read.
    first = Incoming{};
    first.isReceiving = true;
    first.place = LargePlace::has;
    EXPECT_EQ(pass(100s)[0], Breach::none);
    first.held = true;
    EXPECT_EQ(pass(200s)[0], Breach::none);
    first.held = false;
    EXPECT_EQ(pass(210s)[0], Breach::none);
    first.bring(15u << 20);
    EXPECT_EQ(pass(240s)[0], Breach::none); // its quota, just
    EXPECT_EQ(pass(270s)[0], Breach::tooSlow);
}

TEST_F(MessageDeadlinesTest, TheTimeTheViewerDidNotRunOrDidNotReadWhatHadComeCountsForNoRule)
{
    // 512 MiB at 8 MB/s, its steps of 512 KiB, with a pass every second;
    // another waits for the place from 9 s on.
    constexpr uint64_t size = 512u << 20;
    first.isReceiving = true;
    first.place = LargePlace::has;
    second.held = true;
    for (int t = 0; t <= 10; ++t) {
        second.place = t >= 9 ? LargePlace::waits : LargePlace::none;
        first.bring(8000000, size);
        ASSERT_EQ(pass(std::chrono::seconds(t))[0], Breach::none) << t;
    }
    // The viewer is stopped for 35 s, all but the last second and a quarter
    // seen as a pause, while 4 MiB fill the socket. The first turn after
    // reads 64 KiB, short of a step, and leaves the rest for the next.
    first.behind = true;
    first.bring(64u << 10, size);
    EXPECT_EQ(pass(46s, 33750ms)[0], Breach::none);
    first.behind = false;
    first.bring(4u << 20, size);
    EXPECT_EQ(pass(46s + 10ms)[0], Breach::none);
    // It goes on at its pace: the span the pause cut, 12 MB in, is judged on
    // its own time.
    for (int t = 47; t <= 120; ++t) {
        first.bring(8000000, size);
        ASSERT_EQ(pass(std::chrono::seconds(t))[0], Breach::none) << t;
    }

    // Bytes that came while the viewer was held up elsewhere for 40 s: the
    // first turn after reads 64 KiB of them, short of a step, and leaves the
    // rest. The message is judged once the rest is read.
    second = Incoming{};
    second.isReceiving = true;
    second.bring(4096);
    EXPECT_EQ(pass(200s)[1], Breach::none);
    second.behind = true;
    second.bring(64u << 10);
    EXPECT_EQ(pass(240s)[1], Breach::none);
    second.behind = false;
    second.bring(1u << 20);
    EXPECT_EQ(pass(240s + 10ms)[1], Breach::none);

    // Read more slowly than they come, for 40 s between two turns: not its
    // time. Once read, it must take its own steps again.
    second.behind = true;
    second.bring(64u << 10);
    EXPECT_EQ(pass(250s)[1], Breach::none);
    EXPECT_EQ(pass(290s)[1], Breach::none);
    second.behind = false;
    second.bring(64u << 10);
    EXPECT_EQ(pass(290s + 10ms)[1], Breach::none);
    EXPECT_EQ(pass(310s + 20ms)[1], Breach::none);
    EXPECT_EQ(pass(310s + 21ms)[1], Breach::stalled);
}

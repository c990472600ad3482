#include "protocol/NewcomerRule.h"

#include "SinkHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

using Clock = NewcomerRule::Clock;
using LargePlace = IProtocolHandler::LargePlace;

// A connection as the rule sees it: when it was last heard from, and what it
// has in hand.
class Connection : public SocketTest::SinkHandler {
public:
    Connection(Clock::duration heard, bool pending, LargePlace place = LargePlace::none)
        : last(Clock::time_point(heard)), hasPending(pending), place(place)
    {
    }

    Clock::time_point lastActivity() const override { return last; }
    bool pending() const override { return hasPending; }
    LargePlace largePlace() const override { return place; }
    bool repliesUnread() const override { return unread; }

    Clock::time_point last;
    bool hasPending = false;
    bool unread = false;
    LargePlace place = LargePlace::none;
    NewcomerRule::Track track;
};

// The program's grace and idle limit.
constexpr auto grace = 1s;
constexpr auto idleLimit = 60s;

// The connection chosen for a newcomer at t, -1 for none.
int choose(std::vector<Connection>& connections, Clock::duration t)
{
    NewcomerRule::Choice choice(Clock::time_point(t), grace, idleLimit);
    for (size_t k = 0; k < connections.size(); ++k)
        choice.offer(static_cast<int>(k), connections[k].track, connections[k]);
    return choice.fd();
}

} // namespace

TEST(NewcomerRuleTest, OneWithNothingPendingGoesFirstAndAMessageWaitingForTheLargePlaceNever)
{
    struct Case {
        std::string name;
        std::vector<Connection> connections; // heard at, pending, place; the newcomer comes at 1000 s
        int chosen;
    };
    const Connection waiter(0s, true, LargePlace::waits);
    const std::vector<Case> cases = {
        {"the quietest of those with nothing pending, before one idle for long",
         {Connection(900s, true), Connection(995s, false), Connection(970s, false), waiter},
         2},
        {"one with work in hand, idle past the limit", {Connection(900s, true), Connection(999500ms, false), waiter}, 0},
        {"the waiter, however long it waits, and none heard from within the limits",
         {waiter, Connection(999500ms, false), Connection(950s, true)},
         -1},
        {"one that has the large place goes as any with work in hand",
         {waiter, Connection(900s, true, LargePlace::has)},
         1},
    };
    for (Case test : cases)
        EXPECT_EQ(choose(test.connections, 1000s), test.chosen) << test.name;
}

TEST(NewcomerRuleTest, OnlyTheClientsOwnTimeCountsAsQuiet)
{
    // Both have work in hand, quiet since 100 s; a pass every second.
    NewcomerRule rule;
    std::vector<Connection> connections{Connection(100s, true), Connection(100s, true)};
    Connection& held = connections[0];
    Connection& other = connections[1];
    auto pass = [&](Clock::duration t, Clock::duration paused, bool isHeld) {
        rule.begin(Clock::time_point(t), paused);
        rule.see(held.track, held, isHeld);
        rule.see(other.track, other, false);
    };
    for (auto t = 100s; t <= 130s; t += 1s)
        pass(t, 0s, false);

    // The first is not read for 84 s (its message waits for room); the viewer
    // is then stopped for 35 s, all but a second and a quarter seen as a
    // pause.
    for (auto t = 131s; t <= 214s; t += 1s)
        pass(t, 0s, true);
    pass(250s, 33750ms, false);
    EXPECT_EQ(NewcomerRule::quiet(held.track, held, 250s + Clock::time_point()), 32250ms);
    EXPECT_EQ(NewcomerRule::quiet(other.track, other, 250s + Clock::time_point()), 116250ms);
    EXPECT_EQ(choose(connections, 250s), 1);
    other.last = Clock::time_point(250s);

    // Its own time counts again once it is read.
    for (auto t = 251s; t <= 277s; t += 1s)
        pass(t, 0s, false);
    EXPECT_EQ(choose(connections, 277s), -1);
    pass(278s, 0s, false);
    EXPECT_EQ(choose(connections, 278s), 0);
}

// A connection not read because its client does not read its replies is
// quiet by its client's doing: that time counts, and it goes in time.
TEST(NewcomerRuleTest, TheTimeAConnectionIsHeldForRepliesItsClientDoesNotReadIsItsOwn)
{
    NewcomerRule rule;
    std::vector<Connection> connections{Connection(100s, true), Connection(100s, true)};
    Connection& unreading = connections[0];
    Connection& waiting = connections[1];
    unreading.unread = true;
    for (auto t = 100s; t <= 161s; t += 1s) {
        rule.begin(Clock::time_point(t), 0s);
        rule.see(unreading.track, unreading, true);
        rule.see(waiting.track, waiting, true);
    }
    EXPECT_EQ(NewcomerRule::quiet(unreading.track, unreading, 161s + Clock::time_point()), 61s);
    EXPECT_EQ(NewcomerRule::quiet(waiting.track, waiting, 161s + Clock::time_point()), 0s);
    EXPECT_EQ(choose(connections, 161s), 0);
}

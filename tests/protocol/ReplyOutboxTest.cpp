#include "protocol/ReplyOutbox.h"

#include "protocol/ConnectionMemory.h"
#include "protocol/GiveBackSchedule.h"
#include "protocol/MemoryGiveBack.h"

#include "FailingAllocations.h"
#include "HeldTrim.h"
#include "RefusingChunks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

using namespace Vorlanex;

namespace {

// A connected socket pair whose receiving end the test reads at will.
class ReplyOutboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override
    {
        for (int fd : fds)
            ::close(fd);
    }

    // What the peer can read now.
    std::vector<uint8_t> readAvailable()
    {
        std::vector<uint8_t> bytes;
        uint8_t chunk[65536];
        for (;;) {
            ssize_t n = ::recv(fds[1], chunk, sizeof chunk, 0);
            if (n <= 0)
                return bytes;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    }

    static std::vector<uint8_t> reply(size_t size, uint8_t seed)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 31 + seed);
        return bytes;
    }

    static std::vector<uint8_t> wire(const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> bytes(8);
        for (size_t i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(uint64_t{body.size()} >> (8 * i));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }

    int fds[2] = {-1, -1};
    ReplyOutbox outbox;
};

} // namespace

TEST_F(ReplyOutboxTest, WhatTheSocketCannotTakeWaitsInOrderForRoom)
{
    // Larger than the socket's buffers, then small ones behind it; one of
    // them handed over without a copy.
    const std::vector<uint8_t> large = reply(8 << 20, 1);
    const std::vector<uint8_t> small = reply(300, 2);
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(builder.CreateString("kept as built"));
    const std::vector<uint8_t> built(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());

    const auto before = outbox.lastSent();
    EXPECT_TRUE(outbox.post(fds[0], large.data(), large.size()));
    EXPECT_GT(outbox.pending(), 0u); // no wait for the peer
    EXPECT_GE(outbox.lastSent(), before);
    EXPECT_TRUE(outbox.post(fds[0], small.data(), small.size()));
    EXPECT_TRUE(outbox.post(fds[0], builder));

    std::vector<uint8_t> expected = wire(large);
    for (const auto* body : {&small, &built}) {
        std::vector<uint8_t> framed = wire(*body);
        expected.insert(expected.end(), framed.begin(), framed.end());
    }
    std::vector<uint8_t> received;
    // The peer reads; each report of room sends more.
    for (int round = 0; round < 100000 && received.size() < expected.size(); ++round) {
        std::vector<uint8_t> more = readAvailable();
        received.insert(received.end(), more.begin(), more.end());
        EXPECT_TRUE(outbox.flush(fds[0]));
    }
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    EXPECT_EQ(outbox.pending(), 0u);
    // The length comes little-endian: 300 is 2C 01.
    const size_t smallAt = large.size() + 8;
    EXPECT_EQ(received[smallAt], 0x2C);
    EXPECT_EQ(received[smallAt + 1], 0x01);
}

TEST_F(ReplyOutboxTest, AFailedSocketDropsEverythingAndRefusesMore)
{
    const std::vector<uint8_t> large = reply(8 << 20, 3);
    EXPECT_TRUE(outbox.post(fds[0], large.data(), large.size()));
    ASSERT_GT(outbox.pending(), 0u);
    // The peer will read no more: the rest cannot go.
    ASSERT_EQ(::shutdown(fds[1], SHUT_RD), 0);
    EXPECT_FALSE(outbox.flush(fds[0]));
    EXPECT_TRUE(outbox.failed());
    EXPECT_EQ(outbox.pending(), 0u);
    EXPECT_FALSE(outbox.post(fds[0], large.data(), 16));
    // Shut down: nothing can be sent to it any more either.
    EXPECT_EQ(::send(fds[1], "x", 1, MSG_NOSIGNAL), -1);
}

TEST_F(ReplyOutboxTest, ClosedOutboxDropsWhatWaitsWithoutFailing)
{
    const std::vector<uint8_t> large = reply(8 << 20, 4);
    EXPECT_TRUE(outbox.post(fds[0], large.data(), large.size()));
    outbox.close();
    EXPECT_EQ(outbox.pending(), 0u);
    EXPECT_FALSE(outbox.failed());
    EXPECT_TRUE(outbox.flush(fds[0]));
    EXPECT_FALSE(outbox.post(fds[0], large.data(), 16));
}

TEST_F(ReplyOutboxTest, WaitingRepliesAreCountedAtWhatTheyTakeInMemory)
{
    const std::vector<uint8_t> large = reply(8 << 20, 5);
    // What the waiting replies really hold on the heap: the count may be
    // above it (the allocator's headers are estimated), never below.
    const long long heapBefore = FaultTest::heapInUse();
    auto onHeap = [heapBefore] { return static_cast<uint64_t>(FaultTest::heapInUse() - heapBefore); };

    // The socket is full: whatever follows waits.
    EXPECT_TRUE(outbox.post(fds[0], large.data(), large.size()));
    EXPECT_GE(outbox.held(), large.size());
    EXPECT_GE(outbox.held(), onHeap());

    // Replies as commands make them, in a builder of 1 KiB or grown past it.
    struct Case {
        size_t bytes;
        uint64_t atMost; // what waiting may cost it
    };
    for (const Case& c : {Case{24, 24 + 256}, Case{300, 300 + 256}, Case{3u << 20, 6u << 20}}) {
        const uint64_t before = outbox.held();
        uint64_t size = 0;
        {
            flatbuffers::FlatBufferBuilder builder(1024);
            builder.Finish(builder.CreateVector(reply(c.bytes, 6)));
            size = builder.GetSize();
            EXPECT_TRUE(outbox.post(fds[0], builder));
        }
        EXPECT_GE(outbox.held() - before, size) << c.bytes;
        EXPECT_LE(outbox.held() - before, c.atMost) << c.bytes;
        EXPECT_GE(outbox.held(), onHeap()) << c.bytes;
    }

    // All of it goes as the peer reads, and nothing is counted any more.
    for (int round = 0; round < 100000 && outbox.pending() > 0; ++round) {
        readAvailable();
        EXPECT_TRUE(outbox.flush(fds[0]));
    }
    EXPECT_EQ(outbox.pending(), 0u);
    EXPECT_EQ(outbox.held(), 0u);
}

// Memory refused for a reply the client is owed (its record, its copy, or
// the copy of one that waits into the connection's memory): the reply is not
// kept, the outbox fails as for a socket that did and says why, and the
// socket is shut so that the peer reads no cut reply's rest as the next one.
TEST_F(ReplyOutboxTest, AReplyThatCannotBeKeptFailsTheOutboxAndShutsTheSocket)
{
    enum class Post { builder, copy };
    struct Case {
        const char* where;
        Post post;
        size_t bytes;
        bool full; // the socket takes nothing: replies wait
    };
    for (const Case& c : {Case{"record", Post::builder, 100u << 10, true}, Case{"copy", Post::copy, 5000, false},
                          Case{"waiting", Post::builder, 100, true}}) {
        SCOPED_TRACE(c.where);
        int pair[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        TestSupport::RefusingChunks chunks;
        auto memory = ConnectionMemory::create(nullptr, &chunks);
        {
            ReplyOutbox refusing(nullptr, memory);
            // The first chunk cut whole: whatever comes next needs a chunk.
            std::vector<void*> first;
            for (uint64_t k = 0; k < ConnectionMemory::firstChunkBytes / ConnectionMemory::firstLargest; ++k)
                first.push_back(memory->allocate(ConnectionMemory::firstLargest, 8));
            if (c.full) {
                int small = 4096;
                ASSERT_EQ(::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
                ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
            }
            chunks.refuse();
            const std::vector<uint8_t> body = reply(c.bytes, 9);
            bool posted = true;
            for (int k = 0; k < 200 && posted; ++k) {
                if (c.post == Post::copy) {
                    posted = refusing.post(pair[0], body.data(), body.size());
                } else {
                    flatbuffers::FlatBufferBuilder builder(1024);
                    builder.Finish(builder.CreateVector(body));
                    posted = refusing.post(pair[0], builder);
                }
            }
            EXPECT_FALSE(posted);
            EXPECT_GT(chunks.refused(), 0u);
            EXPECT_TRUE(refusing.refused());
            EXPECT_TRUE(refusing.failed());
            EXPECT_EQ(refusing.pending(), 0u);
            EXPECT_EQ(refusing.held(), 0u);
            EXPECT_FALSE(refusing.post(pair[0], body.data(), body.size()));
            // The peer reads what had gone whole, then the end.
            uint8_t bytes[65536];
            ssize_t got = 0;
            while ((got = ::recv(pair[1], bytes, sizeof bytes, 0)) > 0) {
            }
            EXPECT_EQ(got, 0);
            for (void* block : first)
                memory->deallocate(block, ConnectionMemory::firstLargest, 8);
        }
        EXPECT_EQ(memory->inUse(), 0u);
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

// A reply too large for the connection's memory waits in a heap block of its
// own, among replies in that memory. Dropped once the connection has gone,
// while what its memory holds goes whole with it, that block is still freed.
TEST_F(ReplyOutboxTest, AWaitingReplyInABlockOfItsOwnIsFreedWhenItsConnectionsMemoryGoesWhole)
{
    // The give-back's thread is busy with a trim until the connection is
    // gone.
    TestSupport::HeldTrim trim;
    MemoryGiveBack giveBack([&trim] { trim(); }, GiveBackSchedule::threshold, 0);
    TestSupport::TrimRelease guard{trim};
    giveBack.closed(GiveBackSchedule::threshold);
    ASSERT_TRUE(trim.waitStarted());

    const std::vector<uint8_t> large = reply(4 << 20, 7);
    const std::vector<uint8_t> small = reply(300, 8);
    const long long heapBefore = FaultTest::heapInUse();
    {
        ReplyOutbox waiting(&giveBack, ConnectionMemory::create(&giveBack));
        // The socket takes part of the first: the rest waits.
        EXPECT_TRUE(waiting.post(fds[0], large.data(), large.size()));
        for (int k = 0; k < 10; ++k)
            EXPECT_TRUE(waiting.post(fds[0], small.data(), small.size()));
        EXPECT_GE(FaultTest::heapInUse() - heapBefore, static_cast<long long>(large.size()));
        waiting.close();
    }
    trim.release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.dropped() > 0 && giveBack.freed() == giveBack.dropped(); }));
    EXPECT_LT(FaultTest::heapInUse() - heapBefore, 1ll << 20);
}

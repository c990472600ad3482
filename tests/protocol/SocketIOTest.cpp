/*
 * Checks sendAll over a connected pair of Unix stream sockets. It must deliver every byte of a
 * payload far larger than the socket buffer to a reader thread, and return at once when there is
 * nothing to send. It must fail on a closed peer without raising a signal, and give up on a peer
 * that stops reading while leaving the socket usable. The fixture closes both ends, except any a
 * test has marked -1.
 */
#include "protocol/SocketIO.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Vorlanex;

namespace {

// A connected pair of stream sockets.
class SocketIOTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    void TearDown() override
    {
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    int fds[2] = {-1, -1};
};

} // namespace

TEST_F(SocketIOTest, SendsEveryByteThroughAFullBuffer)
{
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // The 4 MiB payload is far more than the pair buffers, so sendAll on the non-blocking end
    // meets a full buffer and has to wait for the reader.
    std::vector<uint8_t> payload(4 << 20);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> received;
    std::thread reader([&] {
        uint8_t chunk[65536];
        while (received.size() < payload.size()) {
            ssize_t n = ::read(fds[1], chunk, sizeof chunk);
            // An end of stream or an error stops the reader, even if fewer bytes than the payload
            // arrived.
            if (n <= 0)
                break;
            received.insert(received.end(), chunk, chunk + n);
        }
    });
    const bool sent = sendAll(fds[0], payload.data(), static_cast<int64_t>(payload.size()));
    // The end of the stream stops the reader, also when the send gave up short.
    ::shutdown(fds[0], SHUT_WR);
    reader.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(received.size(), payload.size());
    EXPECT_TRUE(received == payload);
}

TEST_F(SocketIOTest, NothingToSendIsDoneAtOnceAndAClosedPeerFails)
{
    EXPECT_TRUE(sendAll(fds[0], nullptr, 0));
    ::close(fds[1]);
    // Marked closed so TearDown leaves it alone.
    fds[1] = -1;
    uint8_t byte = 1;
    EXPECT_FALSE(sendAll(fds[0], &byte, 1)); // no SIGPIPE: the test process survives
}

TEST_F(SocketIOTest, GivesUpOnAPeerThatStopsReading)
{
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::vector<uint8_t> payload(16 << 20);
    // Nobody reads fds[1] and 16 MiB cannot fit in the buffer, so the 50 ms limit ends the send
    // with false.
    EXPECT_FALSE(sendAll(fds[0], payload.data(), static_cast<int64_t>(payload.size()), std::chrono::milliseconds(50)));
    // A negative size is expected to fail as well.
    EXPECT_FALSE(sendAll(fds[0], payload.data(), -1));
    // The peer reads again: the socket is still usable.
    uint8_t chunk[65536];
    // Drains every queued byte without blocking, so the buffer has room again.
    while (::recv(fds[1], chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
    }
    uint8_t byte = 2;
    EXPECT_TRUE(sendAll(fds[0], &byte, 1));
}

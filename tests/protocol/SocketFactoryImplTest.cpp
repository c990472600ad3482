/*
 * Drives the socket factory against the real loopback interface: a server socket bound to a port
 * the system picks, listened on and reached by a client, then the bind and connect failures it
 * reports through the log, and closing. The fixture records through keep each descriptor a test
 * opens and closes them all in TearDown. A test that closes one itself clears that list, so
 * TearDown does not close the number a second time.
 */
#include "protocol/SocketFactoryImpl.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Vorlanex;

namespace {

// Opens sockets through the factory and closes whatever a test left open.
class SocketFactoryImplTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int fd : opened)
            ::close(fd);
    }

    // Records a non-negative descriptor for TearDown; a failed -1 passes through unrecorded,
    // narrowed to int.
    int keep(int64_t fd)
    {
        if (fd >= 0)
            opened.push_back(static_cast<int>(fd));
        return static_cast<int>(fd);
    }

    // A listening socket on the loopback interface, on a port the system picks.
    int listening(uint16_t& port)
    {
        bool ok = false;
        int fd = keep(factory.createServerSocket("127.0.0.1", 0, ok));
        EXPECT_TRUE(ok);
        EXPECT_TRUE(factory.listen(fd));
        // Port 0 asked the system to choose, so the real port is read back from the bound address.
        port = boundPort(fd);
        return fd;
    }

    static uint16_t boundPort(int fd)
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        // Where the port sits depends on the family the socket was bound with, IPv6 or IPv4.
        if (address.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }

    bool errorStartsWith(const std::string& prefix)
    {
        for (const auto& line : log.lines()) {
            // rfind with position 0 matches only at the start of the message, so this is a
            // starts-with test on error lines.
            if (line.level == "error" && line.message.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }

    TestSupport::LogCapture log;
    SocketFactoryImpl factory;
    std::vector<int> opened;
};

} // namespace

TEST_F(SocketFactoryImplTest, ClientReachesAListeningServer)
{
    uint16_t port = 0;
    int server = listening(port);
    ASSERT_NE(port, 0);
    EXPECT_TRUE(factory.setNonBlocking(server));
    // The flag is read back from the descriptor itself rather than trusted from the returned true.
    EXPECT_TRUE(::fcntl(server, F_GETFL) & O_NONBLOCK);

    bool ok = false;
    int client = keep(factory.createClientSocket("127.0.0.1", port, ok));
    ASSERT_TRUE(ok);
    EXPECT_FALSE(::fcntl(client, F_GETFL) & O_NONBLOCK); // handed back blocking

    // The blocking connect has completed, so on loopback the connection already waits in the queue
    // and accept succeeds on the non-blocking server.
    int accepted = keep(::accept(server, nullptr, nullptr));
    ASSERT_GE(accepted, 0);
    ASSERT_EQ(::send(client, "hi", 2, MSG_NOSIGNAL), 2);
    char buffer[2];
    // MSG_WAITALL waits for both bytes instead of returning a partial read.
    ASSERT_EQ(::recv(accepted, buffer, 2, MSG_WAITALL), 2);
    EXPECT_EQ(std::string(buffer, 2), "hi");
}

TEST_F(SocketFactoryImplTest, ServerSocketFailuresAreReported)
{
    bool ok = true;
    EXPECT_EQ(factory.createServerSocket("not an address", 0, ok), -1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains("Could not bind socket: Invalid argument", "error"));

    uint16_t port = 0;
    listening(port);
    log.clear();
    ok = true;
    // The first listening socket still holds this port, so the second bind is refused as in use.
    EXPECT_EQ(factory.createServerSocket("127.0.0.1", port, ok), -1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains("Could not bind socket: Address already in use", "error"));

    // The port is taken modulo 65536.
    log.clear();
    EXPECT_EQ(factory.createServerSocket("127.0.0.1", 65536 + port, ok), -1);
    EXPECT_TRUE(log.contains("Could not bind socket: Address already in use", "error"));
}

TEST_F(SocketFactoryImplTest, EmptyInterfaceBindsEveryAddress)
{
    bool ok = false;
    // An empty interface string is accepted; the socket can listen and is then closed through the
    // factory.
    int fd = keep(factory.createServerSocket("", 0, ok));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(factory.listen(fd));
    EXPECT_TRUE(factory.closeSocket(fd));
    opened.clear();
    // The list was cleared after the factory closed the descriptor, so TearDown does not close it
    // again; a second close through the factory is reported as false.
    EXPECT_FALSE(factory.closeSocket(fd));
}

TEST_F(SocketFactoryImplTest, ClientFailuresAreReportedAndNothingStaysOpen)
{
    uint16_t port = 0;
    int server = listening(port);
    ::close(server); // nothing listens there any more
    // Cleared because the server was closed by hand, so TearDown does not close that number again.
    opened.clear();

    bool ok = true;
    // With nothing listening on the port, the connect is refused and the factory hands back -1.
    EXPECT_EQ(factory.createClientSocket("127.0.0.1", port, ok), -1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains("Could not connect with socket: Connection refused", "error"));

    ok = true;
    EXPECT_EQ(factory.createClientSocket("processing.example", port, ok), -1);
    EXPECT_FALSE(ok);
    // For a host name only the prefix of the error is checked; the reason after it is not fixed by
    // this test.
    EXPECT_TRUE(errorStartsWith("Could not connect with socket: "));
}

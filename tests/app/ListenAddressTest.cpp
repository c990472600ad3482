/*
 * Checks that parseListenAddress splits an "interface:port" text into an interface, which may be
 * empty, and a port from 1 to 65535, and refuses a missing, empty, zero, too large, overflowing or
 * non-numeric port, a space before the digits, a sign, or a second colon. A refused text must
 * leave both outputs as they were.
 */
#include "app/ListenAddress.h"

#include <gtest/gtest.h>

using namespace Vorlanex;

TEST(ListenAddressTest, InterfaceAndPortOrRefusal)
{
    struct Case {
        const char* value;
        bool ok;
        const char* interface;
        uint64_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:7000", true, "127.0.0.1", 7000},
        {":9000", true, "", 9000}, // every local address
        {"0.0.0.0:65535", true, "0.0.0.0", 65535},
        {"127.0.0.1:1", true, "127.0.0.1", 1},
        {"127.0.0.1", false, "", 0},      // no port part
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:0", false, "", 0},    // out of range
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:99999999999999999999", false, "", 0},
        {"127.0.0.1:80a", false, "", 0},  // not a number
        {"127.0.0.1:-5", false, "", 0},
        {"127.0.0.1: 80", false, "", 0},
        {"a:1:2", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        // These sentinels are set before each call so that a refusal can show that neither output
        // was written, and an acceptance that both were.
        std::string interface = "unchanged";
        uint64_t port = 42;
        EXPECT_EQ(parseListenAddress(c.value, interface, port), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(interface, c.interface) << c.value;
            EXPECT_EQ(port, c.port) << c.value;
        } else {
            EXPECT_EQ(interface, "unchanged") << c.value;
            EXPECT_EQ(port, 42u) << c.value;
        }
    }
}

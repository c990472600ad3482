#include "protocol/LogText.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vorlanex;

TEST(LogTextTest, PeerBytesAreCutAndEscaped)
{
    struct Case {
        std::string bytes;
        uint64_t maxShown;
        std::string expected;
    };
    const Case cases[] = {
        {std::string("abc\0def", 7), 256, "abc"},          // cut at the first zero byte
        {"\x1b[2Jhi\\", 256, "\\x1b[2Jhi\\x5c"},           // escape sequences and the escape itself
        {"\xff\x80ok", 256, "\\xff\\x80ok"},               // not ASCII
        {"abcdef", 3, "abc..."},                           // long texts are shortened
        {"", 256, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logText(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.maxShown), c.expected)
            << c.bytes;
    // Never beyond the size given, even without a zero byte.
    const uint8_t bytes[] = {'x', 'y', 'z'};
    EXPECT_EQ(logText(bytes, 2), "xy");
    EXPECT_EQ(logText(nullptr, 4), "");
}

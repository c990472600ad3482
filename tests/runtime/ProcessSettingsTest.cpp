// The settings main and every benchmark start with.

#include "runtime/ProcessSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

// A process started in another time zone runs in UTC afterwards: local-time
// conversions of the calendar give the same hour as UTC.
TEST(ProcessSettingsTest, PutsTheProcessInUTC)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before == nullptr ? std::string() : before;
    setenv("TZ", "JST-9", 1);
    tzset();
    const time_t noon = 12 * 3600;
    std::tm local{};
    localtime_r(&noon, &local);
    ASSERT_EQ(local.tm_hour, 21) << "the time zone of the fixture did not apply";

    Vorlanex::applyProcessSettings();
    localtime_r(&noon, &local);
    EXPECT_EQ(local.tm_hour, 12);
    EXPECT_STREQ(std::getenv("TZ"), "UTC");

    if (before == nullptr)
        unsetenv("TZ");
    else
        setenv("TZ", saved.c_str(), 1);
    tzset();
}

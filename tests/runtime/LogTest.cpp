#include "runtime/FilterLogger.h"
#include "runtime/Log.h"
#include "runtime/SimpleLogger.h"

#include <gtest/gtest.h>

using namespace Vorlanex;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Counts how often an argument is formatted, to prove that nothing is
// formatted without a sink.
struct Probe {
    int* formatted;
};

} // namespace

template <>
struct fmt::formatter<Probe> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const Probe& probe, Context& context) const
    {
        ++*probe.formatted;
        return fmt::format_to(context.out(), "probe");
    }
};

// Captures what one log call writes on each stream.
struct Written {
    bool result;
    std::string out;
    std::string err;
};

static Written write(ILogHandler& sink, const std::string& level, const std::string& source,
                     const std::string& message)
{
    CaptureStdout();
    CaptureStderr();
    bool result = sink.log(level, source, message);
    std::string out = GetCapturedStdout();
    std::string err = GetCapturedStderr();
    return {result, out, err};
}

TEST(LogTest, NothingIsFormattedWithoutASink)
{
    ASSERT_EQ(logHandler, nullptr);
    int formatted = 0;
    logMessage(LogLevel::error, "Engine", "value {}", Probe{&formatted});
    EXPECT_EQ(formatted, 0);

    SimpleLogger sink;
    logHandler = &sink;
    CaptureStderr();
    logMessage(LogLevel::error, "Engine", "value {}", Probe{&formatted});
    EXPECT_EQ(GetCapturedStderr(), "\033[1;31m[Engine] value probe\033[0m\n");
    logHandler = nullptr;
    EXPECT_EQ(formatted, 1);
}

TEST(LogTest, SimpleLoggerWritesInfoAndDebugToStandardOutput)
{
    SimpleLogger sink;
    for (const auto* level : {&LogLevel::info, &LogLevel::debug}) {
        Written written = write(sink, *level, "Engine", "Shut down complete");
        EXPECT_TRUE(written.result);
        EXPECT_EQ(written.out, "[Engine] Shut down complete\n");
        EXPECT_EQ(written.err, "");
    }
}

TEST(LogTest, SimpleLoggerWritesWarningsAndErrorsInRedToStandardError)
{
    SimpleLogger sink;
    for (const auto* level : {&LogLevel::warn, &LogLevel::error, &LogLevel::fatal}) {
        Written written = write(sink, *level, "Main", "Could not load state");
        EXPECT_TRUE(written.result);
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(written.err, "\033[1;31m[Main] Could not load state\033[0m\n");
    }
}

TEST(LogTest, UnknownLevelsAreRefusedByBothSinks)
{
    SimpleLogger simple;
    FilterLogger filter("debug");
    for (ILogHandler* sink : std::initializer_list<ILogHandler*>{&simple, &filter}) {
        for (const char* level : {"Error", "DEBUG", "verbose", ""}) {
            Written written = write(*sink, level, "Engine", "message");
            EXPECT_FALSE(written.result) << level;
            EXPECT_EQ(written.out + written.err, "") << level;
        }
    }
}

TEST(LogTest, FilterLoggerDropsLevelsAboveItsMaximum)
{
    struct Case {
        std::string maximum;
        std::vector<std::string> passed;
    };
    const std::vector<std::string> all{"fatal", "error", "warn", "info", "debug"};
    const std::vector<Case> cases{
        {"warn", {"fatal", "error", "warn"}},
        {"fatal", {"fatal"}},
        {"debug", all},
        {"verbose", all}, // an unknown maximum lets everything through
    };
    for (const auto& c : cases) {
        FilterLogger sink(c.maximum);
        for (const auto& level : all) {
            bool expected = std::find(c.passed.begin(), c.passed.end(), level) != c.passed.end();
            Written written = write(sink, level, "Source", "text");
            EXPECT_EQ(written.result, expected) << c.maximum << " / " << level;
            EXPECT_EQ(!(written.out + written.err).empty(), expected) << c.maximum << " / " << level;
        }
    }
}

TEST(LogTest, PlaceholdersInArgumentsAreWrittenUnchanged)
{
    SimpleLogger sink;
    logHandler = &sink;
    CaptureStdout();
    logMessage(LogLevel::info, "Main", "{} and {}", std::string("a {} b"), true);
    std::string out = GetCapturedStdout();
    logHandler = nullptr;
    EXPECT_EQ(out, "[Main] a {} b and true\n");
}

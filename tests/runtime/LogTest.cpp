/*
 * Checks the logging layer. logMessage formats its arguments only when the global logHandler is
 * set. SimpleLogger writes info and debug plainly to standard output, and warn, error and fatal in
 * red to standard error. FilterLogger drops levels above its maximum, and both sinks refuse
 * unknown level names. A stress test sends the standard descriptors to pipes and counts that every
 * line logged from several threads arrives whole. Each test that sets logHandler clears it again,
 * so later tests start with no sink.
 */
#include "runtime/FilterLogger.h"
#include "runtime/Log.h"
#include "runtime/SimpleLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

using namespace Vorlanex;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Counts how often an argument is formatted, to prove that nothing is
// formatted without a sink.
struct Probe {
    // A pointer, so the formatter, which receives a const Probe, can still count into the test's
    // own variable.
    int* formatted;
};

} // namespace

// Takes parsing from the string_view formatter and counts each call to format(), so the tests can
// see whether formatting happened.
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

// Captures both streams around a single log call and returns the call's result with what each
// stream received.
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
    // Precondition: no earlier test has left a global sink set.
    ASSERT_EQ(logHandler, nullptr);
    int formatted = 0;
    // With no sink, the Probe argument must not be formatted at all.
    logMessage(LogLevel::error, "Engine", "value {}", Probe{&formatted});
    EXPECT_EQ(formatted, 0);

    SimpleLogger sink;
    logHandler = &sink;
    CaptureStderr();
    logMessage(LogLevel::error, "Engine", "value {}", Probe{&formatted});
    EXPECT_EQ(GetCapturedStderr(), "\033[1;31m[Engine] value probe\033[0m\n");
    // Cleared again so that later tests start without a sink.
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
        // Level names are case-sensitive: "Error" and "DEBUG" are refused just like unknown and
        // empty names, and nothing is written.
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
    // Ordered from most to least severe; a maximum passes itself and every level before it.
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
            // A level that passes gives true and some output; a dropped level gives false and no
            // output.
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
    // The "{}" inside the string argument is written as is, not treated as a second placeholder,
    // and a bool formats as "true".
    logMessage(LogLevel::info, "Main", "{} and {}", std::string("a {} b"), true);
    std::string out = GetCapturedStdout();
    logHandler = nullptr;
    EXPECT_EQ(out, "[Main] a {} b and true\n");
}

namespace {

// One standard descriptor sent to a pipe for a while, the pipe read on a
// thread of its own so that a full pipe never holds a writer. stop(), or the
// destructor however the test ends, puts the descriptor back.
class Redirected {
public:
    // If pipe() fails, _saved stays -1 and active() reports false; the descriptor is left as it
    // was.
    explicit Redirected(int fd) : _fd(fd)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        // Keeps a copy of the original descriptor so that stop() can restore it.
        _saved = ::dup(fd);
        // On any failure, closes whatever was opened (skipping -1) and marks the object inactive.
        if (_saved < 0 || ::dup2(ends[1], fd) < 0) {
            for (int end : {ends[0], ends[1], _saved})
                if (end >= 0)
                    ::close(end);
            _saved = -1;
            return;
        }
        ::close(ends[1]);
        // Reads until end of file, which comes only when every write end is closed; stop() closes
        // the last one by restoring the descriptor. Reads interrupted by a signal are retried.
        _drainer = std::thread([this, readEnd = ends[0]] {
            std::vector<char> buffer(1 << 16);
            for (;;) {
                ssize_t got = ::read(readEnd, buffer.data(), buffer.size());
                if (got > 0)
                    _text.append(buffer.data(), static_cast<size_t>(got));
                else if (got == 0 || errno != EINTR)
                    break;
            }
            ::close(readEnd);
        });
    }
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;
    // Restores the descriptor even when FAIL() returns from the test early.
    ~Redirected() { stop(); }

    bool active() const { return _saved >= 0; }

    // Everything written to the descriptor meanwhile, once the pipe has closed.
    const std::string& stop()
    {
        // dup2 onto _fd closes the pipe's write end held there, which lets the reader thread see
        // end of file.
        if (_saved >= 0) {
            ::dup2(_saved, _fd);
            ::close(_saved);
            _saved = -1;
        }
        // Joining before returning makes the text complete; a second call joins nothing and
        // returns the same text.
        if (_drainer.joinable())
            _drainer.join();
        return _text;
    }

private:
    int _fd;
    // -1 means the descriptor is not redirected, either after a failure or after stop().
    int _saved = -1;
    std::thread _drainer;
    std::string _text;
};

// What the streams hold goes where they pointed before a redirection changes it.
void flushConsole()
{
    // Flushes both the C++ streams and the C stdio buffers, since the sinks may use either.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

// The lines that a text does not hold as often as expected holds them, with
// how often each is expected and found; empty when the two agree.
std::string unlike(const std::map<std::string, int>& expected, const std::string& text)
{
    // Counts each line; trailing text without a newline is counted under its own marked key, so a
    // cut-off line never matches an expected one.
    std::map<std::string, int> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            ++found[text.substr(start) + " (no line break)"];
            break;
        }
        ++found[text.substr(start, end - start)];
        start = end + 1;
    }
    std::string report;
    size_t shown = 0;
    auto note = [&](const std::string& line, int wanted, int got) {
        // shown counts every mismatch but only the first five are written; with 7 mismatches the
        // report has five lines and then "and 2 more".
        if (wanted != got && shown++ < 5)
            report += fmt::format("  expected {}, found {}: \"{}\"\n", wanted, got, shownValue(line));
    };
    // The first pass finds unexpected or miscounted lines, and the second finds expected lines
    // that never appeared.
    for (const auto& [line, count] : found) {
        auto wanted = expected.find(line);
        note(line, wanted != expected.end() ? wanted->second : 0, count);
    }
    for (const auto& [line, count] : expected)
        if (found.find(line) == found.end())
            note(line, count, 0);
    if (shown > 5)
        report += fmt::format("  and {} more\n", shown - 5);
    return report;
}

} // namespace

// Lines logged at once by several threads, on both streams and through both
// sinks, each come out whole: lines of a few bytes and lines longer than the
// stdio buffer, than PIPE_BUF and than a pipe holds.
TEST(LogTest, LinesLoggedAtOnceFromSeveralThreadsComeOutWhole)
{
    // 8 threads of 40 lines each give 320 lines, split across both streams.
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 40;
    const std::vector<size_t> lengths{0, 9, 120, PIPE_BUF + 1, BUFSIZ * 2 + 3, 70000};
    const std::vector<const std::string*> levels{&LogLevel::info, &LogLevel::error, &LogLevel::debug,
                                                 &LogLevel::warn, &LogLevel::fatal};
    struct Line {
        const std::string* level;
        std::string source;
        std::string message;
    };
    std::vector<std::vector<Line>> lines(kThreads);
    std::map<std::string, int> expectedOut;
    std::map<std::string, int> expectedErr;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLinesPerThread; ++i) {
            // Level and length vary with both the thread and the line; for t = 0 and i = 1 the
            // level is error and the length is lengths[7 % 6], which is 9.
            const std::string* level = levels[static_cast<size_t>(i + t) % levels.size()];
            size_t length = lengths[static_cast<size_t>(i * 7 + t) % lengths.size()];
            std::string source = fmt::format("Worker {}", t);
            // The "t.i " prefix makes lines from different threads and positions distinct; a
            // length of 0 gives an empty message.
            std::string message = length == 0 ? "" : fmt::format("{}.{} ", t, i);
            // Pads with a letter to the chosen length; for t = 0 and i = 1 this gives "0.1 "
            // padded with 'b' to "0.1 bbbbb".
            message.resize(std::max(length, message.size()), static_cast<char>('a' + (t * 3 + i) % 26));
            // The same expectations serve the FilterLogger threads: with maximum "debug" it passes
            // every level, and the test expects the same output from it.
            if (*level == LogLevel::info || *level == LogLevel::debug)
                ++expectedOut["[" + source + "] " + message];
            else
                ++expectedErr["\033[1;31m[" + source + "] " + message + "\033[0m"];
            lines[static_cast<size_t>(t)].push_back({level, std::move(source), std::move(message)});
        }
    }

    SimpleLogger simple;
    FilterLogger filter("debug");
    // ready works as a start barrier so that all threads log at the same time; refused counts log
    // calls that returned false.
    std::atomic<int> ready{0};
    std::atomic<int> refused{0};
    std::string out;
    std::string err;
    {
        // Flushes first so that output buffered earlier goes to the console and not into the
        // pipes.
        flushConsole();
        Redirected outPipe(STDOUT_FILENO);
        Redirected errPipe(STDERR_FILENO);
        if (!outPipe.active() || !errPipe.active()) {
            // Back before the failure is printed, on standard output.
            errPipe.stop();
            outPipe.stop();
            // FAIL() returns from the test; the destructors would restore the descriptors anyway.
            FAIL() << "standard output and error could not be sent to pipes";
        }
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Even threads use SimpleLogger and odd threads use FilterLogger, so both sinks
                // write at once.
                ILogHandler& sink = t % 2 == 0 ? static_cast<ILogHandler&>(simple) : filter;
                ++ready;
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                for (const Line& line : lines[static_cast<size_t>(t)])
                    if (!sink.log(*line.level, line.source, line.message))
                        ++refused;
            });
        }
        for (auto& thread : threads)
            thread.join();
        // Flushes so that anything still buffered reaches the pipes before they are closed.
        flushConsole();
        err = errPipe.stop();
        out = outPipe.stop();
    }
    // Every line had a known level and a maximum of "debug", so no call should be refused.
    EXPECT_EQ(refused.load(), 0);
    std::string outReport = unlike(expectedOut, out);
    EXPECT_TRUE(outReport.empty()) << "standard output:\n" << outReport;
    std::string errReport = unlike(expectedErr, err);
    EXPECT_TRUE(errReport.empty()) << "standard error:\n" << errReport;
}

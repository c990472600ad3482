#include "WindowFixture.h"
#include "XEvents.h"

#include "runtime/DisplayQueue.h"
#include "runtime/FrameRequests.h"
#include "runtime/MainThreadQueue.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

using namespace Vorlanex;
using namespace WindowTests;

TEST_F(WindowTest, OpensATitledWindowWithACurrentCoreContext)
{
    EXPECT_EQ(glfwGetCurrentContext(), handle());
    EXPECT_EQ(XEvents::title(handle()), "Vorlanex");
    EXPECT_EQ(glfwGetWindowAttrib(handle(), GLFW_CLIENT_API), GLFW_OPENGL_API);
    EXPECT_EQ(glfwGetWindowAttrib(handle(), GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
    EXPECT_EQ(glfwGetWindowAttrib(handle(), GLFW_OPENGL_FORWARD_COMPAT), GLFW_TRUE);
    EXPECT_EQ(glfwGetWindowAttrib(handle(), GLFW_OPENGL_DEBUG_CONTEXT), GLFW_TRUE);
    int major = glfwGetWindowAttrib(handle(), GLFW_CONTEXT_VERSION_MAJOR);
    int minor = glfwGetWindowAttrib(handle(), GLFW_CONTEXT_VERSION_MINOR);
    EXPECT_TRUE(major > 3 || (major == 3 && minor >= 3)) << major << "." << minor;
    EXPECT_EQ(glfwGetInputMode(handle(), GLFW_CURSOR), GLFW_CURSOR_NORMAL);

    int width = 0, height = 0;
    EXPECT_TRUE(window.getWindowSize(&width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_TRUE(window.getFramebufferSize(&width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    double x = -1, y = -1, glfwX = -2, glfwY = -2;
    EXPECT_TRUE(window.getCursorPos(&x, &y));
    glfwGetCursorPos(handle(), &glfwX, &glfwY);
    EXPECT_EQ(x, glfwX);
    EXPECT_EQ(y, glfwY);
}

TEST_F(WindowTest, DrawsItsRenderersInListOrderEveryFrame)
{
    std::vector<std::string> journal;
    // The frame's result does not depend on what the renderers answer.
    RecordingRenderer globe("globe", journal, false);
    RecordingRenderer userInterface("ui", journal);
    EXPECT_TRUE(window.addRenderer(&globe));
    EXPECT_TRUE(window.addRenderer(&userInterface));
    EXPECT_FALSE(window.addRenderer(nullptr));

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window.frame());

    EXPECT_EQ(journal, (std::vector<std::string>{"globe", "ui", "globe", "ui", "globe", "ui"}));

    journal.clear();
    window.addRenderer(&globe);
    EXPECT_TRUE(window.render(0, 0));
    EXPECT_EQ(journal, (std::vector<std::string>{"globe", "ui", "globe"}));

    // A renderer that closes the window draws its frame, which then reports the close.
    glfwSetWindowShouldClose(handle(), GLFW_TRUE);
    journal.clear();
    EXPECT_FALSE(window.render(0, 0));
    EXPECT_EQ(journal.size(), 3u);
}

namespace {

// Sees the clock values each frame hands to render.
class ClockedWindow : public WindowGLFW {
public:
    bool render(double time, double elapsed) override
    {
        times.push_back(time);
        periods.push_back(elapsed);
        return WindowGLFW::render(time, elapsed);
    }
    std::vector<double> times;
    std::vector<double> periods;
};

} // namespace

TEST_F(WindowTest, TheFrameClockStartsANewPeriodEveryFourSeconds)
{
    ClockedWindow clocked;
    ASSERT_TRUE(clocked.init(settings));
    ASSERT_TRUE(clocked.createWindow(64, 64));

    // Later than any period this process may have started before, so that the
    // first frame opens a new one.
    static double start = 0;
    start += 1.0e5;
    for (double offset : {0.0, 1.5, 4.5, 5.5, 6.0}) {
        glfwSetTime(start + offset);
        ASSERT_TRUE(clocked.frame());
    }

    ASSERT_EQ(clocked.periods.size(), 5u);
    EXPECT_GE(clocked.periods[0], 4.0);
    EXPECT_NEAR(clocked.times[0], start, 0.25);
    EXPECT_NEAR(clocked.periods[1], 1.5, 0.25);
    // The frame that opens a period still sees the full elapsed time.
    EXPECT_NEAR(clocked.periods[2], 4.5, 0.25);
    EXPECT_NEAR(clocked.periods[3], 1.0, 0.25);
    EXPECT_NEAR(clocked.periods[4], 1.5, 0.25);
}

TEST_F(WindowTest, AsksForMultisamplingOnlyForTheExactTypeMsaa)
{
    struct SamplesCase {
        bool antialiasing;
        std::string type;
        int expectedSamples;
    };
    const SamplesCase cases[] = {
        {true, "msaa", 4},
        {true, "MSAA", 0},
        {false, "msaa", 0},
        {true, "fxaa", 0},
    };
    for (const SamplesCase& row : cases) {
        SCOPED_TRACE(row.type + (row.antialiasing ? " on" : " off"));
        settings.antialiasing = row.antialiasing;
        settings.antialiasingType = row.type;
        settings.antialiasingFactor = 4;
        log.clear();

        ASSERT_TRUE(reopen()) << logText();

        GLint samples = -1;
        glGetIntegerv(GL_SAMPLES, &samples);
        EXPECT_EQ(samples, row.expectedSamples);
        EXPECT_EQ(log.contains("Enable MSAA antialiasing with factor 4", "debug"), row.expectedSamples > 0);
        EXPECT_EQ(log.lines().size(), row.expectedSamples > 0 ? 1u : 0u);
    }
}

TEST_F(WindowTest, AnOpenGLES2RendererGetsAnESContextWhateverTheConfiguredVersion)
{
    settings.glRenderer = "OpenGLES2";
    settings.glContextMajor = 9;
    settings.glContextMinor = 9;

    ASSERT_TRUE(reopen()) << logText();

    EXPECT_EQ(glfwGetWindowAttrib(handle(), GLFW_CLIENT_API), GLFW_OPENGL_ES_API);
    EXPECT_GE(glfwGetWindowAttrib(handle(), GLFW_CONTEXT_VERSION_MAJOR), 2);
}

TEST_F(WindowTest, AFullscreenWindowTakesThePrimaryMonitorsVideoMode)
{
    settings.fullscreen = true;

    ASSERT_TRUE(reopen(320, 240)) << logText();

    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(glfwGetWindowMonitor(handle()), glfwGetPrimaryMonitor());
    int width = 0, height = 0;
    EXPECT_TRUE(window.getWindowSize(&width, &height));
    EXPECT_EQ(width, mode->width);
    EXPECT_EQ(height, mode->height);
}

// 65535 a side is a size the settings accept; the driver cannot hold its
// framebuffer. The window is made as large as the screen's work area allows,
// says so, and draws.
TEST_F(WindowTest, AWindowLargerThanTheScreenIsMadeToFitIt)
{
    int x = 0, y = 0, areaWidth = 0, areaHeight = 0;
    glfwGetMonitorWorkarea(glfwGetPrimaryMonitor(), &x, &y, &areaWidth, &areaHeight);
    ASSERT_GT(areaWidth, 0);
    ASSERT_LT(areaWidth, 65535);
    log.clear();

    // Unmapped: a window the size of the screen must not come between other
    // tests' windows and their input.
    window.destroy();
    glfwTerminate();
    ASSERT_TRUE(window.init(settings)) << logText();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    ASSERT_TRUE(window.createWindow(65535, 65535)) << logText();
    pinGraphicsDrivers();

    int width = 0, height = 0;
    EXPECT_TRUE(window.getWindowSize(&width, &height));
    EXPECT_EQ(width, areaWidth);
    EXPECT_EQ(height, areaHeight);
    EXPECT_TRUE(window.getFramebufferSize(&width, &height));
    EXPECT_EQ(width, areaWidth);
    EXPECT_EQ(height, areaHeight);
    EXPECT_TRUE(log.contains("Window size 65535x65535 reduced to " + std::to_string(areaWidth) + "x" +
                                 std::to_string(areaHeight) + ": the screen's work area is " +
                                 std::to_string(areaWidth) + "x" + std::to_string(areaHeight),
                             "warn"))
        << logText();

    // Its far corner is drawn.
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(width - 1, height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_TRUE(window.frame());
}

TEST_F(WindowTest, AResizeOfTheRealWindowReachesTheHandlersDuringTheFrame)
{
    RecordingHandler handler;
    window.addEventHandler(&handler);

    glfwSetWindowSize(handle(), 400, 300);
    XEvents::sync();
    EXPECT_TRUE(window.frame());

    EXPECT_THAT(handler.seen, testing::Contains("resize 400 300"));
    EXPECT_TRUE(log.contains("Window resize event 400 300", "debug"));
    int width = 0, height = 0;
    EXPECT_TRUE(window.getFramebufferSize(&width, &height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
}

TEST_F(WindowTest, ADestroyedWindowRunsNoMoreFrames)
{
    std::vector<std::string> journal;
    RecordingRenderer renderer("globe", journal);
    window.addRenderer(&renderer);

    EXPECT_TRUE(window.destroy());

    EXPECT_EQ(window.glfwWindow(), nullptr);
    EXPECT_FALSE(window.frame());
    EXPECT_TRUE(journal.empty());
    int width = 7, height = 7;
    EXPECT_FALSE(window.getWindowSize(&width, &height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_TRUE(window.destroy());
}

// Windows that cannot be made. There is a display, so that each failure comes
// from the case itself.
class WindowFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        ASSERT_NE(name, nullptr) << "the tests need an X display";
        display = name;
        // The failing attempts below load the driver and terminate GLFW.
        ASSERT_TRUE(loadGraphicsDriversForGood());
        glfwTerminate();
        settings.glRenderer = "OpenGL3";
        settings.glContextMajor = 3;
        settings.glContextMinor = 3;
    }
    void TearDown() override
    {
        setenv("DISPLAY", display.c_str(), 1);
        glfwTerminate();
    }

    TestSupport::LogCapture log;
    Settings settings;
    std::string display;
};

TEST_F(WindowFailureTest, AWindowThatCannotBeMadeIsReportedAndLeavesNothingBehind)
{
    struct FailureCase {
        std::string name;
        bool withoutDisplay;
        uint8_t major;
        uint16_t width;
        std::string line;
        std::string source;
        std::string cause; // in GLFW's own error line
    };
    const FailureCase cases[] = {
        {"no display", true, 3, 320, "Failed to initialize GLFW", "application", "DISPLAY"},
        {"impossible version", false, 9, 320, "Failed to create window", "WindowGLFW", "GLX"},
        {"empty size", false, 3, 0, "Failed to create window", "WindowGLFW", "size"},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        log.clear();
        settings.glContextMajor = row.major;
        if (row.withoutDisplay)
            unsetenv("DISPLAY");

        WindowGLFW window;
        bool created = window.init(settings) && window.createWindow(row.width, 240);
        setenv("DISPLAY", display.c_str(), 1);

        EXPECT_FALSE(created);
        EXPECT_TRUE(log.contains(row.line, "error"));
        auto lines = log.lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back().source, row.source);
        EXPECT_EQ(lines.front().source, "GLFW");
        EXPECT_THAT(lines.front().message, testing::HasSubstr(row.cause));
        EXPECT_EQ(window.glfwWindow(), nullptr);
        EXPECT_FALSE(window.frame());
        double x = 5, y = 5;
        EXPECT_FALSE(window.getCursorPos(&x, &y));
        EXPECT_EQ(x, 0);
        // GLFW is shut down again.
        EXPECT_EQ(glfwGetPrimaryMonitor(), nullptr);
        EXPECT_EQ(glfwGetError(nullptr), GLFW_NOT_INITIALIZED);
    }
}

// A window at rest: frames are drawn only when asked for, and whatever asks
// from another thread or from the X server ends the wait.
class RestingWindowTest : public WindowTest {
protected:
    // Unmapped: the windows of tests running beside it on the display neither
    // uncover nor focus it, which would ask for frames.
    RestingWindowTest() { visible = false; }

    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window.addRenderer(&renderer);
        window.addEventHandler(&handler);
    }
    void TearDown() override
    {
        window.restWhenIdle(std::chrono::milliseconds{0});
        FrameRequests::instance().clear();
        WindowTest::TearDown();
    }

    // Rests for at most longestWait at a time once the events of the
    // window's making have been drawn and nothing more comes.
    void restAfterSettling(std::chrono::milliseconds longestWait)
    {
        window.restWhenIdle(std::chrono::milliseconds(5));
        for (int quiet = 0, calls = 0; quiet < 5 && calls < 1000; ++calls) {
            const size_t drawn = journal.size();
            ASSERT_TRUE(window.frame());
            quiet = journal.size() == drawn ? quiet + 1 : 0;
        }
        window.restWhenIdle(longestWait);
        ASSERT_EQ(callsUntilDrawn(), 1);
    }

    // Calls frame until one is drawn; how many calls it took, 0 when none
    // was drawn within a guard against a hang.
    int callsUntilDrawn()
    {
        const size_t drawn = journal.size();
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int calls = 1; std::chrono::steady_clock::now() < guard; ++calls) {
            EXPECT_TRUE(window.frame());
            if (journal.size() > drawn)
                return calls;
        }
        return 0;
    }

    std::vector<std::string> journal;
    RecordingRenderer renderer{"globe", journal};
    RecordingHandler handler;
};

TEST_F(RestingWindowTest, DrawsOnlyTheFramesAskedFor)
{
    // The first frame after the window starts resting is drawn.
    restAfterSettling(std::chrono::milliseconds(5));
    const uint64_t settled = window.framesDrawn();
    journal.clear();

    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(window.frame());
    EXPECT_EQ(journal.size(), 0u) << "frames drawn with nothing asked for";
    EXPECT_EQ(window.framesDrawn(), settled);

    // One request, one frame, drawn at the next call.
    FrameRequests::instance().request();
    EXPECT_TRUE(window.frame());
    EXPECT_TRUE(window.frame());
    EXPECT_EQ(journal.size(), 1u);

    // A frame asked for later (an animation's next step) is not drawn
    // before its time, and is drawn once that time has come.
    FrameRequests::instance().requestAt(FrameRequests::Clock::now() + std::chrono::hours(1));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(window.frame());
    EXPECT_EQ(journal.size(), 1u);
    FrameRequests::instance().requestAt(FrameRequests::Clock::now());
    EXPECT_EQ(callsUntilDrawn(), 1);
    EXPECT_EQ(journal.size(), 2u);

    // Drawing every frame again.
    window.restWhenIdle(std::chrono::milliseconds{0});
    EXPECT_TRUE(window.frame());
    EXPECT_TRUE(window.frame());
    EXPECT_EQ(journal.size(), 4u);
}

// Each way work reaches the main thread from another thread ends a wait that
// would otherwise last a minute: a call that outlasts a guard of half that
// was not ended by the wake.
TEST_F(RestingWindowTest, WorkQueuedByAnotherThreadEndsTheWaitAtOnce)
{
    MainThreadQueue mainThreadQueue;
    DisplayQueue displayQueue;
    struct WakeCase {
        const char* what;
        std::function<void()> queue;
    };
    const WakeCase cases[] = {
        {"a frame asked for", [] { FrameRequests::instance().request(); }},
        {"a task for the main thread", [&] { mainThreadQueue.post([] {}); }},
        {"a display job", [&] { displayQueue.addJob(DisplayJob()); }},
    };
    restAfterSettling(std::chrono::minutes(1));
    FrameRequests& requests = FrameRequests::instance();
    for (const WakeCase& row : cases) {
        SCOPED_TRACE(row.what);
        const uint64_t sent = requests.wakesSent();
        // The work comes once the window waits (the guard only keeps a
        // window that never waits from holding the thread).
        std::thread other([&] {
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!requests.waiting() && std::chrono::steady_clock::now() < guard)
                std::this_thread::yield();
            row.queue();
        });
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        EXPECT_TRUE(window.frame());
        const bool woken = std::chrono::steady_clock::now() < guard;
        other.join();
        ASSERT_TRUE(woken) << "the wait lasted its minute: the wake was lost";
        EXPECT_EQ(requests.wakesSent(), sent + 1) << "the work woke the waiting window once";
        mainThreadQueue.drain();
        displayQueue.drain();
        FrameRequests::instance().request();
        ASSERT_EQ(callsUntilDrawn(), 1);
    }
}

// Work the loop has left for its next turn skips the wait, without a frame;
// input still gets in between such turns and is drawn.
TEST_F(RestingWindowTest, ASkippedWaitDrawsNothingAndStillTakesInput)
{
    restAfterSettling(std::chrono::minutes(1));
    const size_t drawn = journal.size();

    FrameRequests::instance().skipNextWait();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    EXPECT_TRUE(window.frame());
    ASSERT_LT(std::chrono::steady_clock::now(), guard) << "the wait was not skipped";
    EXPECT_EQ(journal.size(), drawn);

    XEvents::sendMotion(handle(), 30, 40);
    auto seen = [&] {
        return std::find(handler.seen.begin(), handler.seen.end(), "cursor 30 40") != handler.seen.end();
    };
    int turns = 0;
    while (!seen() && std::chrono::steady_clock::now() < guard) {
        FrameRequests::instance().skipNextWait();
        EXPECT_TRUE(window.frame());
        ++turns;
    }
    ASSERT_TRUE(seen()) << "the event never got in after " << turns << " turns";
    EXPECT_EQ(journal.size(), drawn);
    EXPECT_EQ(callsUntilDrawn(), 1);
}

TEST_F(RestingWindowTest, InputFromTheXServerEndsTheWaitAndIsDrawn)
{
    // Were the event not to end the wait, the call would outlast the test's
    // own time limit and fail it.
    restAfterSettling(std::chrono::minutes(30));
    const size_t drawn = journal.size();

    XEvents::sendMotion(handle(), 30, 40);
    // The wait ends with the event, which the handlers see; the next call draws.
    EXPECT_TRUE(window.frame());
    EXPECT_THAT(handler.seen, testing::Contains("cursor 30 40"));
    EXPECT_EQ(journal.size(), drawn);
    EXPECT_TRUE(window.frame());
    EXPECT_EQ(journal.size(), drawn + 1);

    // A resize too.
    glfwSetWindowSize(handle(), 300, 200);
    XEvents::sync();
    EXPECT_GE(callsUntilDrawn(), 1);
    EXPECT_THAT(handler.seen, testing::Contains("resize 300 200"));

    // The close button ends the wait and the loop.
    glfwSetWindowShouldClose(handle(), GLFW_TRUE);
    EXPECT_FALSE(window.frame());
}

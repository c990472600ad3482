#pragma once

#include "runtime/EventHandler.h"
#include "runtime/IRenderer.h"
#include "runtime/Settings.h"
#include "runtime/WindowGLFW.h"

#include "support/LogCapture.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WindowTests {

// Writes every event it sees, with its arguments, and takes them all or none.
class RecordingHandler : public Vorlanex::EventHandler {
public:
    explicit RecordingHandler(bool takes = false) : _takes(takes) {}

    bool onKey(int key, int scancode, int action, int mods) override;
    bool onChar(unsigned codepoint, int mods) override;
    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(double x, double y) override;
    bool onScroll(double dx, double dy) override;
    bool onResize(int width, int height) override;
    bool onFocus(int focused) override;
    bool onIconify(int iconified) override;
    bool onDrop(int count, const char** paths) override;

    std::vector<std::string> seen;

private:
    bool seeing(std::string event);

    bool _takes;
};

// Writes its name into a shared journal each time it is drawn.
class RecordingRenderer : public Vorlanex::IRenderer {
public:
    RecordingRenderer(std::string name, std::vector<std::string>& journal, bool result = true)
        : _name(std::move(name)), _journal(journal), _result(result)
    {
    }
    bool init(Vorlanex::IWindow&) override { return true; }
    bool render() override
    {
        _journal.push_back(_name);
        return _result;
    }

private:
    std::string _name;
    std::vector<std::string>& _journal;
    bool _result;
};

// Calls the callback that createWindow installed, as GLFW does during a poll.
template <typename Callback, typename... Args>
void fire(GLFWwindow* window, Callback (*install)(GLFWwindow*, Callback), Args... args)
{
    Callback installed = install(window, nullptr);
    install(window, installed);
    ASSERT_NE(installed, nullptr);
    installed(window, args...);
}

// GLFW unloads libGL when it terminates and Mesa its driver when the display
// closes; what they still held then looks leaked, from a module nobody can
// name any more. Keeping the loaded graphics libraries mapped for the rest of
// the process leaves their memory reachable.
void pinGraphicsDrivers();
// Makes a GL context once, so that the graphics libraries are loaded and
// pinned before a test that fails to make one (and terminates GLFW after the
// attempt) loads them; true when they are.
bool loadGraphicsDriversForGood();

// A real window with a 3.3 core context, made before every test; a test that
// cannot get one fails rather than skips.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.glRenderer = "OpenGL3";
        settings.glContextMajor = 3;
        settings.glContextMinor = 3;
        ASSERT_TRUE(window.init(settings)) << logText();
        if (!visible)
            glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        ASSERT_TRUE(window.createWindow(320, 240)) << logText();
        ASSERT_NE(window.glfwWindow(), nullptr);
        pinGraphicsDrivers();
    }

    void TearDown() override
    {
        window.destroy();
        glfwTerminate();
    }

    // Makes the window again from the current settings.
    bool reopen(uint16_t width = 320, uint16_t height = 240)
    {
        window.destroy();
        glfwTerminate();
        bool made = window.init(settings) && window.createWindow(width, height);
        pinGraphicsDrivers();
        return made;
    }

    GLFWwindow* handle() const { return window.glfwWindow(); }

    // What was logged, to explain a window that could not be made.
    std::string logText() const
    {
        std::string text;
        for (const auto& line : log.lines())
            text += "[" + line.source + "] " + line.message + "\n";
        return text;
    }

    // An unmapped window never gets the focus, so that windows of other tests
    // on the same display cannot mix focus events into the ones a test sends.
    bool visible = true;
    Vorlanex::TestSupport::LogCapture log;
    Vorlanex::Settings settings;
    Vorlanex::WindowGLFW window;
};

} // namespace WindowTests

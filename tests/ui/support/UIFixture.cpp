#include <GL/glew.h>

#include "UIFixture.h"

#include "XEvents.h"

#include <fmt/format.h>

#include <chrono>
#include <map>

namespace UITestSupport {

namespace {

constexpr auto kGuard = std::chrono::seconds(20);
constexpr int kOffScreen = 4000;

// GLFW's buttons as X numbers them.
unsigned xButton(int button)
{
    switch (button) {
    case GLFW_MOUSE_BUTTON_RIGHT:
        return 3;
    case GLFW_MOUSE_BUTTON_MIDDLE:
        return 2;
    default:
        return 1;
    }
}

std::string keysymOf(char c)
{
    static const std::map<char, std::string> names{
        {'-', "minus"}, {':', "colon"}, {' ', "space"}, {'.', "period"}, {'+', "plus"}, {'/', "slash"},
        {'%', "percent"}, {',', "comma"}};
    auto found = names.find(c);
    return found != names.end() ? found->second : std::string(1, c);
}

} // namespace

RGBA FramePixels::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    size_t offset = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {rgba[offset], rgba[offset + 1], rgba[offset + 2], rgba[offset + 3]};
}

bool BelowScreen::seeing(const char* kind, int a, int b)
{
    seen.push_back(fmt::format("{} {} {}", kind, a, b));
    return true;
}

void UIWindowTest::SetUp()
{
    ASSERT_EQ(glfwInit(), GLFW_TRUE) << "no display (is DISPLAY set?)";
    // Hints outlive windows: start from GLFW's own for every test.
    glfwDefaultWindowHints();
    settings.glRenderer = "OpenGL3";
    settings.glContextMajor = 3;
    settings.glContextMinor = 3;
    ASSERT_TRUE(window.init(settings));
    // Never the X focus: a window losing it has GLFW release every key and
    // button it holds, and windows of other tests take it when they open.
    // Input sent to the window itself arrives all the same.
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    ASSERT_TRUE(window.createWindow(kWidth, kHeight)) << "no OpenGL 3.3 core context";
    // Off the screen, where no real pointer goes: other tests on the same
    // display drive the real pointer (xdotool), and windows open at the
    // top-left corner. Input sent to the window itself still arrives.
    glfwSetWindowPos(handle(), kOffScreen, kOffScreen);
    glewExperimental = GL_TRUE;
    glewInit();
    glGetError(); // GLEW asks for the extension string the core profile no longer has
    // The window must be mapped before the X server delivers input to it.
    ASSERT_TRUE(frameUntil([this] { return glfwGetWindowAttrib(handle(), GLFW_VISIBLE) == GLFW_TRUE; }));
}

void UIWindowTest::attach(Vorlanex::NanoguiRenderer& screen)
{
    window.addRenderer(&screen);
    window.addEventHandler(&screen);
    window.addEventHandler(&below);
}

void UIWindowTest::pump()
{
    glfwPollEvents();
}

void UIWindowTest::frame()
{
    window.frame();
}

bool UIWindowTest::frameUntil(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        frame();
    }
    return true;
}

FramePixels UIWindowTest::capture()
{
    window.render(0.0, 0.0);
    FramePixels pixels;
    glfwGetFramebufferSize(handle(), &pixels.width, &pixels.height);
    pixels.rgba.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, pixels.width, pixels.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    glfwSwapBuffers(handle());
    pump();
    return pixels;
}

void UIWindowTest::moveMouse(int x, int y)
{
    pointerX = x;
    pointerY = y;
    XEvents::sendMotion(handle(), x, y, XEvents::heldButtons(_held));
    pump();
}

void UIWindowTest::press(int button, bool shift)
{
    XEvents::sendButtonAt(handle(), xButton(button), true, pointerX, pointerY,
                          XEvents::heldButtons(_held) | (shift ? XEvents::Shift : 0u));
    _held |= 1u << (xButton(button) - 1);
    pump();
}

void UIWindowTest::release(int button, bool shift)
{
    XEvents::sendButtonAt(handle(), xButton(button), false, pointerX, pointerY,
                          XEvents::heldButtons(_held) | (shift ? XEvents::Shift : 0u));
    _held &= ~(1u << (xButton(button) - 1));
    pump();
}

void UIWindowTest::click(int x, int y, int button, bool shift)
{
    moveMouse(x, y);
    press(button, shift);
    release(button, shift);
}

void UIWindowTest::drag(int fromX, int fromY, int toX, int toY, int button, int steps)
{
    moveMouse(fromX, fromY);
    press(button);
    for (int i = 1; i <= steps; ++i)
        moveMouse(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    release(button);
}

void UIWindowTest::scroll(bool up)
{
    unsigned wheel = up ? 4 : 5;
    XEvents::sendButtonAt(handle(), wheel, true, pointerX, pointerY, XEvents::heldButtons(_held));
    XEvents::sendButtonAt(handle(), wheel, false, pointerX, pointerY, XEvents::heldButtons(_held));
    pump();
}

void UIWindowTest::tapKey(const std::string& keysym, bool shift, bool control)
{
    const unsigned modifiers = (shift ? XEvents::Shift : 0u) | (control ? XEvents::Control : 0u);
    XEvents::sendKeysym(handle(), keysym, true, modifiers);
    XEvents::sendKeysym(handle(), keysym, false, modifiers);
    pump();
}

void UIWindowTest::type(const std::string& text)
{
    for (char c : text) {
        bool shift = c == ':' || c == '+' || c == '%' || (c >= 'A' && c <= 'Z');
        tapKey(keysymOf(c), shift);
    }
}

bool UIWindowTest::resizeWindow(int width, int height)
{
    std::string expected = fmt::format("resize {} {}", width, height);
    below.seen.clear();
    glfwSetWindowSize(handle(), width, height);
    return frameUntil([&] {
        for (const auto& event : below.seen)
            if (event == expected)
                return true;
        return false;
    });
}

void UIFixture::SetUp()
{
    UIWindowTest::SetUp();
    if (HasFatalFailure())
        return;
    screen = std::make_unique<Vorlanex::NanoguiRenderer>();
    ASSERT_TRUE(screen->init(window));
    attach(*screen);
}

void UIFixture::layout()
{
    screen->performLayout();
    frame();
}

} // namespace UITestSupport

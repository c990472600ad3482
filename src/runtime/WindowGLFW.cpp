#include "runtime/WindowGLFW.h"

#include "runtime/EventHandler.h"
#include "runtime/FrameRequests.h"
#include "runtime/IRenderer.h"
#include "runtime/Log.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <string>

namespace Vorlanex {

namespace {

// Start of the current 4-second period of the GLFW clock, shared by every
// window of the process.
double framePeriodStart = 0.0;

constexpr int closeScancode = 38;

// Reads a pair of values of the window; without a window both read as zero.
template <typename T>
bool ask(GLFWwindow* window, void (*get)(GLFWwindow*, T*, T*), T* first, T* second)
{
    if (window != nullptr) {
        get(window, first, second);
        return true;
    }
    if (first != nullptr)
        *first = 0;
    if (second != nullptr)
        *second = 0;
    return false;
}

// The size a window of the asked size is given on the primary monitor's work
// area: a larger one (up to 65535 a side) would make the driver allocate a
// framebuffer far beyond any screen.
void fitWorkArea(int& width, int& height)
{
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    int x = 0, y = 0, areaWidth = 0, areaHeight = 0;
    if (monitor != nullptr)
        glfwGetMonitorWorkarea(monitor, &x, &y, &areaWidth, &areaHeight);
    if (areaWidth <= 0 || areaHeight <= 0 || (width <= areaWidth && height <= areaHeight))
        return;
    logMessage(LogLevel::warn, "WindowGLFW", "Window size {}x{} reduced to {}x{}: the screen's work area is {}x{}",
               width, height, std::min(width, areaWidth), std::min(height, areaHeight), areaWidth, areaHeight);
    width = std::min(width, areaWidth);
    height = std::min(height, areaHeight);
}

// The largest framebuffer side the current context draws into: beyond it its
// render buffers, textures and viewport cannot follow. 0 when unknown.
int largestFramebufferSide()
{
    constexpr unsigned kMaxTextureSize = 0x0D33;
    constexpr unsigned kMaxViewportDims = 0x0D3A;
    constexpr unsigned kMaxRenderbufferSize = 0x84E8;
    using GetIntegers = void (*)(unsigned, int*);
    auto get = reinterpret_cast<GetIntegers>(glfwGetProcAddress("glGetIntegerv"));
    if (get == nullptr)
        return 0;
    int texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    get(kMaxTextureSize, &texture);
    get(kMaxRenderbufferSize, &renderbuffer);
    get(kMaxViewportDims, viewport);
    int side = 0;
    for (int limit : {texture, renderbuffer, viewport[0], viewport[1]})
        if (limit > 0)
            side = side == 0 ? limit : std::min(side, limit);
    return side;
}

// Shrinks a window whose framebuffer the GL limits cannot hold, and keeps the
// user from making it so.
void fitGLLimits(GLFWwindow* window)
{
    const int side = largestFramebufferSide();
    if (side <= 0)
        return;
    int width = 0, height = 0, framebufferWidth = 0, framebufferHeight = 0;
    glfwGetWindowSize(window, &width, &height);
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
    // Screen coordinates per framebuffer pixel differ on scaled screens.
    const double scaleX = width > 0 && framebufferWidth > 0 ? double(framebufferWidth) / width : 1.0;
    const double scaleY = height > 0 && framebufferHeight > 0 ? double(framebufferHeight) / height : 1.0;
    const int maxWidth = std::max(1, static_cast<int>(side / scaleX));
    const int maxHeight = std::max(1, static_cast<int>(side / scaleY));
    glfwSetWindowSizeLimits(window, GLFW_DONT_CARE, GLFW_DONT_CARE, maxWidth, maxHeight);
    if (width <= maxWidth && height <= maxHeight)
        return;
    logMessage(LogLevel::warn, "WindowGLFW", "Window size {}x{} reduced to {}x{}: the GPU draws at most {}x{} pixels",
               width, height, std::min(width, maxWidth), std::min(height, maxHeight), side, side);
    glfwSetWindowSize(window, std::min(width, maxWidth), std::min(height, maxHeight));
}

void onGLFWError(int code, const char* description)
{
    logMessage(LogLevel::error, "GLFW", "[{}] {}", code, std::string(description != nullptr ? description : ""));
}

} // namespace

// GLFW calls plain functions; these find the window through the user pointer
// and walk its handler chain until a handler takes the event.
struct WindowGLFWCallbacks {
    static bool editingText(GLFWwindow* glfw)
    {
        auto* window = static_cast<WindowGLFW*>(glfwGetWindowUserPointer(glfw));
        if (window == nullptr)
            return false;
        for (EventHandler* handler : window->_handlers)
            if (handler->editsText())
                return true;
        return false;
    }

    template <typename Event>
    static void offer(GLFWwindow* glfw, Event&& event)
    {
        auto* window = static_cast<WindowGLFW*>(glfwGetWindowUserPointer(glfw));
        if (window == nullptr)
            return;
        // Whatever a handler does with it, the next frame shows.
        FrameRequests::instance().request();
        for (EventHandler* handler : window->_handlers)
            if (event(*handler))
                return;
    }

    static void key(GLFWwindow* glfw, int key, int scancode, int action, int mods)
    {
        logMessage(LogLevel::debug, "WindowGLFW", "Key event {} {} {} {}", key, scancode, action, mods);
        // Control with this key in a text entry is the entry's own (select
        // all on most layouts), never a close that would lose the user's work.
        if (scancode == closeScancode && (mods & GLFW_MOD_CONTROL) != 0 && !editingText(glfw))
            glfwSetWindowShouldClose(glfw, GLFW_TRUE);
        offer(glfw, [&](EventHandler& handler) { return handler.onKey(key, scancode, action, mods); });
    }

    static void character(GLFWwindow* glfw, unsigned codepoint, int mods)
    {
        logMessage(LogLevel::debug, "WindowGLFW", "Char event {}", codepoint);
        offer(glfw, [&](EventHandler& handler) { return handler.onChar(codepoint, mods); });
    }

    static void mouseButton(GLFWwindow* glfw, int button, int action, int mods)
    {
        logMessage(LogLevel::debug, "WindowGLFW", "Mouse button event {} {} {}", button, action, mods);
        offer(glfw, [&](EventHandler& handler) { return handler.onMouseButton(button, action, mods); });
    }

    static void cursorPos(GLFWwindow* glfw, double x, double y)
    {
        offer(glfw, [&](EventHandler& handler) { return handler.onCursorPos(x, y); });
    }

    static void scroll(GLFWwindow* glfw, double dx, double dy)
    {
        offer(glfw, [&](EventHandler& handler) { return handler.onScroll(dx, dy); });
    }

    static void drop(GLFWwindow* glfw, int count, const char** paths)
    {
        offer(glfw, [&](EventHandler& handler) { return handler.onDrop(count, paths); });
    }

    static void framebufferSize(GLFWwindow* glfw, int width, int height)
    {
        logMessage(LogLevel::debug, "WindowGLFW", "Window resize event {} {}", width, height);
        offer(glfw, [&](EventHandler& handler) { return handler.onResize(width, height); });
    }

    static void focus(GLFWwindow* glfw, int focused)
    {
        offer(glfw, [&](EventHandler& handler) { return handler.onFocus(focused); });
    }

    static void iconify(GLFWwindow* glfw, int iconified)
    {
        offer(glfw, [&](EventHandler& handler) { return handler.onIconify(iconified); });
    }

    // The window was uncovered or shown: what it shows must be drawn again.
    static void refresh(GLFWwindow*) { FrameRequests::instance().request(); }
};

WindowGLFW::~WindowGLFW()
{
    // A window left behind would call back into this object from the next poll.
    destroy();
}

bool WindowGLFW::init(const Settings& settings)
{
    // Installed first, so that the reason of a failed initialisation is logged.
    glfwSetErrorCallback(onGLFWError);
    if (glfwInit() != GLFW_TRUE) {
        logMessage(LogLevel::error, "application", "Failed to initialize GLFW");
        return false;
    }

    if (settings.glRenderer != "OpenGLES2") {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, settings.glContextMajor);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, settings.glContextMinor);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    } else {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    }

    if (settings.antialiasing && settings.antialiasingType == "msaa") {
        logMessage(LogLevel::debug, "WindowGLFW", "Enable MSAA antialiasing with factor {}",
                   settings.antialiasingFactor);
        glfwWindowHint(GLFW_SAMPLES, settings.antialiasingFactor);
    }

    _fullscreen = settings.fullscreen;
    _vsync = settings.vsync ? 1 : 0;
    return true;
}

bool WindowGLFW::createWindow(uint16_t width, uint16_t height)
{
    GLFWmonitor* monitor = nullptr;
    int windowWidth = width;
    int windowHeight = height;
    bool placed = true;
    if (_fullscreen) {
        monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
        // Without a monitor to fill, it fails like any window that cannot be made.
        placed = mode != nullptr;
        if (placed) {
            windowWidth = mode->width;
            windowHeight = mode->height;
        }
    } else {
        fitWorkArea(windowWidth, windowHeight);
    }

    _window = placed ? glfwCreateWindow(windowWidth, windowHeight, "Vorlanex", monitor, nullptr) : nullptr;
    if (_window == nullptr) {
        logMessage(LogLevel::error, "WindowGLFW", "Failed to create window");
        glfwTerminate();
        return false;
    }

    glfwSetWindowUserPointer(_window, this);
    glfwSetKeyCallback(_window, WindowGLFWCallbacks::key);
    glfwSetCharModsCallback(_window, WindowGLFWCallbacks::character);
    glfwSetMouseButtonCallback(_window, WindowGLFWCallbacks::mouseButton);
    glfwSetCursorPosCallback(_window, WindowGLFWCallbacks::cursorPos);
    glfwSetScrollCallback(_window, WindowGLFWCallbacks::scroll);
    glfwSetDropCallback(_window, WindowGLFWCallbacks::drop);
    glfwSetFramebufferSizeCallback(_window, WindowGLFWCallbacks::framebufferSize);
    glfwSetWindowFocusCallback(_window, WindowGLFWCallbacks::focus);
    glfwSetWindowIconifyCallback(_window, WindowGLFWCallbacks::iconify);
    glfwSetWindowRefreshCallback(_window, WindowGLFWCallbacks::refresh);

    glfwMakeContextCurrent(_window);
    if (!_fullscreen)
        fitGLLimits(_window);
    glfwSetInputMode(_window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwGetWindowSize(_window, &_windowWidth, &_windowHeight);
    glfwGetFramebufferSize(_window, &_framebufferWidth, &_framebufferHeight);
    glfwSwapInterval(_vsync);
    glfwSetTime(0.0);
    return true;
}

void WindowGLFW::restWhenIdle(std::chrono::milliseconds longestWait)
{
    _longestRest = std::max(longestWait, std::chrono::milliseconds{0});
    FrameRequests& requests = FrameRequests::instance();
    if (_longestRest.count() > 0) {
        // Thread-safe in GLFW: work queued by another thread ends the wait.
        requests.setWake([] { glfwPostEmptyEvent(); });
        requests.request();
    } else {
        requests.setWake(nullptr);
    }
}

bool WindowGLFW::frame()
{
    if (_window == nullptr || glfwWindowShouldClose(_window))
        return false;

    if (_longestRest.count() > 0) {
        FrameRequests& requests = FrameRequests::instance();
        const auto now = FrameRequests::Clock::now();
        if (!requests.take(now)) {
            const auto until = std::min(requests.due(), now + _longestRest);
            // A request or a wake since take leaves nothing to wait for.
            const double seconds = std::chrono::duration<double>(until - now).count();
            if (seconds > 0.0 && requests.beginWait()) {
                glfwWaitEventsTimeout(seconds);
                requests.endWait();
            } else {
                // The loop has work waiting and turns again at once: input
                // still gets in between its turns, which draw nothing.
                glfwPollEvents();
            }
            // What woke it (input, work queued for the loop) is taken by the
            // loop first; the next call draws what it asked for.
            return !glfwWindowShouldClose(_window);
        }
    }

    double time = glfwGetTime();
    double elapsed = time - framePeriodStart;
    if (elapsed >= 4.0)
        framePeriodStart = time;

    bool result = render(time, elapsed);
    ++_framesDrawn;
    glfwSwapBuffers(_window);
    glfwPollEvents();
    return result;
}

bool WindowGLFW::render(double, double)
{
    for (IRenderer* renderer : _renderers)
        renderer->render();
    return _window != nullptr && !glfwWindowShouldClose(_window);
}

bool WindowGLFW::destroy()
{
    if (_longestRest.count() > 0)
        restWhenIdle(std::chrono::milliseconds{0});
    if (_window != nullptr) {
        glfwDestroyWindow(_window);
        _window = nullptr;
    }
    return true;
}

bool WindowGLFW::getWindowSize(int* width, int* height)
{
    return ask(_window, glfwGetWindowSize, width, height);
}

bool WindowGLFW::getFramebufferSize(int* width, int* height)
{
    return ask(_window, glfwGetFramebufferSize, width, height);
}

bool WindowGLFW::getCursorPos(double* x, double* y)
{
    return ask(_window, glfwGetCursorPos, x, y);
}

bool WindowGLFW::addRenderer(IRenderer* renderer)
{
    if (renderer == nullptr)
        return false;
    _renderers.append(renderer);
    return true;
}

bool WindowGLFW::addEventHandler(EventHandler* handler)
{
    if (handler == nullptr)
        return false;
    _handlers.append(handler);
    return true;
}

} // namespace Vorlanex

#pragma once

#include "runtime/IWindow.h"

#include <chrono>
#include <forward_list>

struct GLFWwindow;

namespace Vorlanex {

// The window through GLFW 3.3. GLFW's headers stay out of this one, so that
// GL loaders can be included after it.
class WindowGLFW : public virtual IWindow {
public:
    WindowGLFW() = default;
    // Destroys the window when destroy was not called.
    ~WindowGLFW() override;
    WindowGLFW(const WindowGLFW&) = delete;
    WindowGLFW& operator=(const WindowGLFW&) = delete;

    bool init(const Settings& settings) override;
    bool createWindow(uint16_t width, uint16_t height) override;
    bool frame() override;
    bool destroy() override;
    bool getWindowSize(int* width, int* height) override;
    bool getFramebufferSize(int* width, int* height) override;
    bool getCursorPos(double* x, double* y) override;
    bool addRenderer(IRenderer* renderer) override;
    bool addEventHandler(EventHandler* handler) override;
    bool render(double time, double elapsed) override;

    // From here on frame draws only when a frame was asked for (input, the
    // frame loop's work, an animation: FrameRequests); otherwise it waits
    // for one, at most longestWait at a time so that the loop still turns now
    // and then, and returns without drawing. Zero draws every frame.
    void restWhenIdle(std::chrono::milliseconds longestWait);
    // How many frames were drawn.
    uint64_t framesDrawn() const { return _framesDrawn; }

    // The GLFW window, null before createWindow and after destroy. The window
    // keeps it and GLFW; the user interface draws into it.
    GLFWwindow* glfwWindow() const { return _window; }

private:
    friend struct WindowGLFWCallbacks;

    // Singly linked, appended at its tail in constant time, walked in order.
    template <typename T>
    class Chain {
    public:
        Chain() = default;
        Chain(const Chain&) = delete;
        Chain& operator=(const Chain&) = delete;

        void append(T* item) { _last = _items.insert_after(_last, item); }
        auto begin() const { return _items.begin(); }
        auto end() const { return _items.end(); }

    private:
        std::forward_list<T*> _items;
        typename std::forward_list<T*>::iterator _last = _items.before_begin();
    };

    Chain<IRenderer> _renderers;
    Chain<EventHandler> _handlers;
    GLFWwindow* _window = nullptr;
    int _vsync = 0;
    bool _fullscreen = false;
    int _framebufferWidth = 0;
    int _framebufferHeight = 0;
    int _windowWidth = 0;
    int _windowHeight = 0;
    std::chrono::milliseconds _longestRest{0};
    uint64_t _framesDrawn = 0;
};

} // namespace Vorlanex

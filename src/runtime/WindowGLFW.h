#pragma once

#include "runtime/IWindow.h"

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
};

} // namespace Vorlanex

#include "ui/NanoguiRenderer.h"

#include "runtime/FrameRequests.h"
#include "runtime/WindowGLFW.h"

#include <GLFW/glfw3.h>
#include <nanogui/textbox.h>

#include <chrono>
#include <iterator>
#include <utility>

namespace Vorlanex {

NanoguiRenderer::NanoguiRenderer() = default;

NanoguiRenderer::~NanoguiRenderer()
{
    keyCallback = nullptr;
    resizeCallback = nullptr;
    if (!bound())
        return;
    // The widgets go while NanoVG still exists, since some of them hold its
    // images; the screen then deletes NanoVG itself.
    glfwMakeContextCurrent(mGLFWWindow);
    mFocusPath.clear();
    mDragWidget = nullptr;
    mDragActive = false;
    while (childCount() > 0)
        removeChild(childCount() - 1);
}

bool NanoguiRenderer::init(IWindow& window)
{
    auto* glfw = dynamic_cast<WindowGLFW*>(&window);
    if (glfw == nullptr || glfw->glfwWindow() == nullptr)
        return false;
    if (bound())
        return mGLFWWindow == glfw->glfwWindow();
    // The window keeps its handle and GLFW: the screen must never end them.
    initialize(glfw->glfwWindow(), false);
    return true;
}

bool NanoguiRenderer::render()
{
    if (!bound() || !visible())
        return false;
    // The widgets only: no clear, so the globe drawn before stays underneath.
    drawWidgets();
    askForTooltipFrames();
    return true;
}

void NanoguiRenderer::askForTooltipFrames()
{
    // The screen shows the hovered widget's tooltip half a second after the
    // last input and fades it in over the next half: a window resting since
    // that input must still draw those frames.
    constexpr double delay = 0.5;
    constexpr double shown = 1.0;
    constexpr double fadeStep = 1.0 / 30.0;
    const nanogui::Widget* hovered = findWidget(mMousePos);
    if (hovered == nullptr || hovered->tooltip().empty())
        return;
    const double quiet = glfwGetTime() - mLastInteraction;
    if (quiet < 0.0 || quiet >= shown)
        return;
    const double wait = quiet < delay ? delay - quiet : fadeStep;
    FrameRequests::instance().requestAt(FrameRequests::Clock::now() +
                                        std::chrono::duration_cast<FrameRequests::Clock::duration>(
                                            std::chrono::duration<double>(wait)));
}

bool NanoguiRenderer::onKey(int key, int scancode, int action, int mods)
{
    return bound() && keyCallbackEvent(key, scancode, action, mods);
}

bool NanoguiRenderer::keyboardEvent(int key, int scancode, int action, int mods)
{
    if (nanogui::Screen::keyboardEvent(key, scancode, action, mods))
        return true;
    return keyCallback && keyCallback(key, scancode, action, mods);
}

bool NanoguiRenderer::editsText()
{
    if (!bound())
        return false;
    for (nanogui::Widget* widget : mFocusPath) {
        auto* entry = dynamic_cast<nanogui::TextBox*>(widget);
        if (entry != nullptr && entry->focused() && entry->editable())
            return true;
    }
    return false;
}

bool NanoguiRenderer::onChar(unsigned codepoint, int /*mods*/)
{
    return bound() && charCallbackEvent(codepoint);
}

bool NanoguiRenderer::onMouseButton(int button, int action, int mods)
{
    if (!bound())
        return false;
    bool taken = mouseButtonCallbackEvent(button, action, mods);
    if (button < 0 || button >= static_cast<int>(std::size(_pressTaken)))
        return taken;
    if (action == GLFW_PRESS)
        _pressTaken[button] = taken;
    else if (action == GLFW_RELEASE)
        taken = std::exchange(_pressTaken[button], false);
    return taken;
}

bool NanoguiRenderer::onCursorPos(double x, double y)
{
    if (!bound())
        return false;
    // nanogui takes the pointer to be one pixel left of and two above where
    // the window has it; undone here, so that a panel takes every click on
    // the pixels it draws, its top rows and left column included, and none
    // on the globe beside it.
    const double ratio = pixelRatio();
    return cursorPosCallbackEvent(x + ratio, y + 2 * ratio);
}

bool NanoguiRenderer::onScroll(double dx, double dy)
{
    return bound() && scrollCallbackEvent(dx, dy);
}

bool NanoguiRenderer::onDrop(int count, const char** paths)
{
    return bound() && dropCallbackEvent(count, paths);
}

bool NanoguiRenderer::onResize(int width, int height)
{
    if (!bound())
        return false;
    bool taken = resizeCallbackEvent(width, height);
    if (resizeCallback)
        resizeCallback(width, height);
    return taken;
}

} // namespace Vorlanex

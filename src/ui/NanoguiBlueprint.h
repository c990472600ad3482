#pragma once

#include "ui/IBlueprint.h"

#include <GL/glew.h>
#include <nanogui/screen.h>

#include <functional>
#include <string>

namespace Vorlanex {

class NanoguiResizeHandle;

// Places one component from its six layout strings against the size of the
// screen, again whenever asked. The widget itself is the frame that live edit
// shows in place of the component: dragged, it moves; its resize handle in
// the bottom-right corner resizes it. The screen owns frame and handle.
class NanoguiBlueprint : public IBlueprint, public virtual nanogui::Widget {
public:
    // The frame is a child of parent (the screen), and so is its handle, made
    // after it (so above it) for a resizable component. Both start hidden.
    NanoguiBlueprint(nanogui::Widget* parent, bool resizable, bool movable);

    bool setMinSize(const std::string& minWidth, const std::string& minHeight) override;
    bool getGeometry(std::string& x, std::string& y, std::string& width, std::string& height) override;
    bool setGeometry(const std::string& x, const std::string& y, const std::string& width,
                     const std::string& height) override;
    bool resizeAuto() override;
    // Keeps the four texts without placing anything: live edit has already
    // put the component where they say.
    void storeGeometry(const std::string& x, const std::string& y, const std::string& width,
                       const std::string& height);
    bool setComponent(IComponent* component) override;
    IComponent* component() override { return _component; }

    // Moves a component of that size, about to be placed at that position,
    // where it belongs: byDefault while the blueprint holds the texts the
    // component was registered with.
    using KeepClear = std::function<void(nanogui::Vector2i& position, nanogui::Vector2i& size, bool byDefault)>;
    // The texts the component was registered with; every placement goes
    // through keepClear. A default suits one window size, not all, and may be
    // moved clear of other panels; texts the user gave are placed as they
    // stand.
    void setDefaultGeometry(const std::string& x, const std::string& y, const std::string& width,
                            const std::string& height, KeepClear keepClear);

    void draw(NVGcontext* ctx) override;
    // Moves the frame during live edit when it is movable.
    bool mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button, int modifiers) override;
    // A press on the shown frame is the user's, never the globe's.
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    // Shows the frame and handle in place of the component, or the component
    // again as it was.
    virtual void showFrame(bool shown);

    NanoguiResizeHandle* handle() const { return _handle; }
    bool movable() const { return _movable; }
    const std::string& minWidth() const { return _minWidth; }
    const std::string& minHeight() const { return _minHeight; }

    // Set by the live-edit toggle.
    bool liveEdit = false;
    // Set when a drag changed the frame during live edit; read and cleared
    // when live edit ends.
    bool modified = false;

    // While one exists, placements leave the screen's layout pass to the
    // code that made it, which runs it once after placing every blueprint.
    class DeferredLayout {
    public:
        DeferredLayout();
        ~DeferredLayout();
        DeferredLayout(const DeferredLayout&) = delete;
        DeferredLayout& operator=(const DeferredLayout&) = delete;
    };

private:
    friend class NanoguiResizeHandle;

    // Lays the screen's widgets out again.
    void layoutScreen();
    // The handle to the frame's bottom-right corner.
    void followFrame();

    nanogui::Screen* _screen;
    IComponent* _component = nullptr;
    bool _componentWasVisible = true;
    NanoguiResizeHandle* _handle;
    bool _movable;
    std::string _minWidth, _minHeight, _width, _height, _x, _y;
    std::string _defaultWidth, _defaultHeight, _defaultX, _defaultY;
    KeepClear _keepClear;
};

// The 20 by 20 pixel square at a blueprint's bottom-right corner that the
// user drags to resize it during live edit.
class NanoguiResizeHandle : public virtual nanogui::Widget {
public:
    explicit NanoguiResizeHandle(nanogui::Widget* parent);

    nanogui::Vector2i preferredSize(NVGcontext*) const override { return {20, 20}; }
    bool mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button, int modifiers) override;
    // A press on the shown handle is the user's, never the globe's.
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    void draw(NVGcontext* ctx) override;

    NanoguiBlueprint* target() const { return _target; }

private:
    friend class NanoguiBlueprint;

    NanoguiBlueprint* _target = nullptr;
    std::string _minWidth, _minHeight;
};

} // namespace Vorlanex

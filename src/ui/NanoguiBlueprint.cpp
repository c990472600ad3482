/*
 * Places one component on the screen from its stored layout texts, and lets live edit change that
 * placement by hand. resizeAuto evaluates the size texts first, because far-side positions need
 * the element length. It then bounds every result, passes it through keepClear when one is set,
 * and moves frame, handle and component together. Finally it lays the screen out again, unless a
 * DeferredLayout is alive. During live edit, drags change only pixels and set modified; turning
 * them back into texts is left to the editor.
 */
#include "ui/NanoguiBlueprint.h"

#include "runtime/Log.h"
#include "ui/IComponent.h"
#include "ui/LayoutStrings.h"

#include <nanogui/opengl.h>
#include <nanogui/theme.h>

#include <algorithm>

namespace Vorlanex {

namespace {

// The screen's mask of held buttons: bit 0 is the left one.
constexpr int kLeftButton = 1;

// Layout texts saturate at the int limits (a state file may hold anything): a
// minimum stays within this many pixels of the origin, so that a size plus
// the component's extra size stays an int.
constexpr int kFarthest = 1 << 24;

int bounded(int pixels)
{
    // Applied only to the minimum texts: an unset or failed minimum stays -1, while a saturated
    // 2147483647 becomes 16777216.
    return std::clamp(pixels, -kFarthest, kFarthest);
}

// A length from the layout texts is at most the parent's: a component several
// screens wide would only cost memory (a timeline allocates by its width).
int withinLength(int pixels, int parentLength)
{
    // Example: "150%" of an 800-wide parent gives 1200, cut to 800; a negative parent length caps
    // every length at 0.
    return std::min(pixels, std::max(parentLength, 0));
}

// A position from the layout texts puts the component's top-left corner in
// the parent, where the user can reach it.
int withinParent(int pixels, int parentLength)
{
    // The near bound is applied last, so a parent of no size puts the corner at 0.
    return std::max(0, std::min(pixels, parentLength - 1));
}

// Placements waiting for one layout pass; main thread only, like the whole
// user interface.
int deferredLayouts = 0;

nanogui::Screen* screenOf(nanogui::Widget* widget)
{
    for (; widget != nullptr; widget = widget->parent())
        if (auto* screen = dynamic_cast<nanogui::Screen*>(widget))
            return screen;
    return nullptr;
}

} // namespace

NanoguiBlueprint::DeferredLayout::DeferredLayout()
{
    // Counts nested instances, so placements run layout again only after the last one is
    // destroyed.
    ++deferredLayouts;
}

NanoguiBlueprint::DeferredLayout::~DeferredLayout()
{
    --deferredLayouts;
}

NanoguiBlueprint::NanoguiBlueprint(nanogui::Widget* parent, bool resizable, bool movable)
    : nanogui::Widget(parent), _screen(screenOf(parent)), _handle(nullptr), _movable(movable)
{
    // Hidden until live edit shows it: the frame of a blueprint that no
    // component claims never shows nor takes clicks.
    mVisible = false;
    if (resizable) {
        // The handle is the frame's sibling under the same parent, so both positions are in the
        // parent's coordinates.
        _handle = new NanoguiResizeHandle(parent);
        _handle->setVisible(false);
    }
}

bool NanoguiBlueprint::setMinSize(const std::string& minWidth, const std::string& minHeight)
{
    _minWidth = minWidth;
    _minHeight = minHeight;
    // Target and the handle's own minimum texts are set only on the first call; later calls change
    // only the blueprint's minimums. While dragging, the handle bounds the cursor by its own copy
    // and floors the size by the target's.
    if (_handle != nullptr && _handle->_target != this) {
        _handle->_target = this;
        nanogui::Widget* handleParent = _handle->parent();
        logMessage(LogLevel::debug, "Resize handle", "setTarget {} {}", handleParent ? handleParent->width() : 0,
                   handleParent ? handleParent->height() : 0);
        _handle->_minWidth = minWidth;
        _handle->_minHeight = minHeight;
        followFrame();
    }
    return true;
}

bool NanoguiBlueprint::getGeometry(std::string& x, std::string& y, std::string& width, std::string& height)
{
    x = _x;
    y = _y;
    width = _width;
    height = _height;
    return true;
}

bool NanoguiBlueprint::setGeometry(const std::string& x, const std::string& y, const std::string& width,
                                   const std::string& height)
{
    storeGeometry(x, y, width, height);
    resizeAuto();
    return true;
}

void NanoguiBlueprint::storeGeometry(const std::string& x, const std::string& y, const std::string& width,
                                     const std::string& height)
{
    _x = x;
    _y = y;
    _width = width;
    _height = height;
}

bool NanoguiBlueprint::resizeAuto()
{
    // Nothing to place until setComponent has given a component.
    if (_component == nullptr)
        return false;
    int parentWidth = parent() != nullptr ? parent()->width() : 0;
    int parentHeight = parent() != nullptr ? parent()->height() : 0;
    int w = withinLength(Utils::dimStr2pixels(_width, parentWidth), parentWidth);
    int h = withinLength(Utils::dimStr2pixels(_height, parentHeight), parentHeight);
    // Positions use the width before the minimum and extra size are added. Example: parent 1000
    // wide, width "30%" and x "-0%" give w = 300 and x = 700; a "200px" minimum leaves 300, then
    // extraWidth is added.
    int x = withinParent(Utils::posStr2pixels(_x, parentWidth, w), parentWidth);
    int y = withinParent(Utils::posStr2pixels(_y, parentHeight, h), parentHeight);
    int minWidth = bounded(Utils::dimStr2pixels(_minWidth, parentWidth));
    int minHeight = bounded(Utils::dimStr2pixels(_minHeight, parentHeight));
    int width = std::max(w, minWidth) + _component->extraWidth();
    int height = std::max(h, minHeight) + _component->extraHeight();
    if (_keepClear) {
        const bool byDefault =
            _x == _defaultX && _y == _defaultY && _width == _defaultWidth && _height == _defaultHeight;
        nanogui::Vector2i position{x, y};
        nanogui::Vector2i size{width, height};
        _keepClear(position, size, byDefault);
        x = position.x();
        y = position.y();
        width = size.x();
        height = size.y();
    }
    logMessage(LogLevel::debug, "Blueprint", "resizeAuto {} {} {}>={}/{} {}>={}/{}", x, y, width, _minWidth,
               parentWidth, height, _minHeight, parentHeight);

    mPos = nanogui::Vector2i(x, y);
    mSize = nanogui::Vector2i(width, height);
    // The handle has a target only after setMinSize attached it; followFrame then sets it at the
    // new corner.
    if (_handle != nullptr && _handle->_target != nullptr)
        _handle->_target->followFrame();

    _component->setPosition(x, y);
    _component->setFixedSize(width, height);
    _component->requestLayout();
    layoutScreen();
    return true;
}

void NanoguiBlueprint::setDefaultGeometry(const std::string& x, const std::string& y, const std::string& width,
                                          const std::string& height, KeepClear keepClear)
{
    _defaultX = x;
    _defaultY = y;
    _defaultWidth = width;
    _defaultHeight = height;
    _keepClear = std::move(keepClear);
}

bool NanoguiBlueprint::setComponent(IComponent* component)
{
    // The same component again returns false without placing anything. component must be non-null:
    // its visibility is saved before placing, and it stays hidden when live edit is already on.
    if (component == _component)
        return false;
    _component = component;
    _componentWasVisible = component->visible();
    resizeAuto();
    component->setVisible(!liveEdit);
    return true;
}

void NanoguiBlueprint::showFrame(bool shown)
{
    mVisible = shown;
    if (_handle != nullptr)
        _handle->setVisible(shown);
    if (_component == nullptr)
        return;
    if (shown) {
        // Visibility is saved when the frame appears and given back when it goes, so hiding
        // restores what the last show or setComponent saw.
        _componentWasVisible = _component->visible();
        _component->setVisible(false);
    } else {
        _component->setVisible(_componentWasVisible);
    }
}

void NanoguiBlueprint::draw(NVGcontext* ctx)
{
    nvgSave(ctx);
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, mPos.x(), mPos.y(), mSize.x(), mSize.y(), mTheme->mWindowCornerRadius);
    nvgFillColor(ctx, mMouseFocus ? mTheme->mWindowFillFocused : mTheme->mWindowFillUnfocused);
    nvgFill(ctx);
    nvgRestore(ctx);
    nanogui::Widget::draw(ctx);
}

bool NanoguiBlueprint::mouseDragEvent(const nanogui::Vector2i&, const nanogui::Vector2i& rel, int button, int)
{
    // Ignored unless the frame is movable, live edit is on and the left button is held.
    if (!_movable || (button & kLeftButton) == 0 || !liveEdit)
        return false;
    mPos += rel;
    int parentWidth = parent() != nullptr ? parent()->width() : 0;
    int parentHeight = parent() != nullptr ? parent()->height() : 0;
    // The far bound last: a frame larger than its parent ends up past the near edge.
    mPos.x() = std::min(std::max(mPos.x(), 0), parentWidth - mSize.x());
    // Example: a frame 900 long in a parent 800 long ends at -100, flush with the far edge and
    // past the near one.
    mPos.y() = std::min(std::max(mPos.y(), 0), parentHeight - mSize.y());
    if (_handle != nullptr && _handle->_target != nullptr)
        _handle->_target->followFrame();
    // Only pixels change here; the texts stay as they were until live edit ends.
    modified = true;
    return true;
}

bool NanoguiBlueprint::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    return true;
}

void NanoguiBlueprint::followFrame()
{
    if (_handle != nullptr)
        _handle->setPosition(mPos + mSize - _handle->size());
}

void NanoguiBlueprint::layoutScreen()
{
    // Also skipped without a screen, or before the screen has a NanoVG context.
    if (deferredLayouts == 0 && _screen != nullptr && _screen->nvgContext() != nullptr)
        _screen->performLayout();
}

NanoguiResizeHandle::NanoguiResizeHandle(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    mSize = nanogui::Vector2i(20, 20);
}

bool NanoguiResizeHandle::mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button, int)
{
    if ((button & kLeftButton) == 0 || _target == nullptr)
        return true;
    int parentWidth = parent() != nullptr ? parent()->width() : 0;
    int parentHeight = parent() != nullptr ? parent()->height() : 0;
    // An empty minimum text gives -1, so that axis has no lower bound on the cursor.
    int minWidth = Utils::dimStr2pixels(_minWidth, parentWidth);
    int minHeight = Utils::dimStr2pixels(_minHeight, parentHeight);
    nanogui::Vector2i targetPos = _target->position();
    // Each axis follows the cursor only while it stays between the target's
    // minimum and the parent's far edge.
    if (p.x() - targetPos.x() >= minWidth && p.x() + mSize.x() <= parentWidth)
        mPos.x() += rel.x();
    if (p.y() - targetPos.y() >= minHeight && p.y() + mSize.y() <= parentHeight)
        mPos.y() += rel.y();

    // Size runs from the target's corner to the handle's far edge, capped at the parent's far
    // edge: a target at x 100 and a handle at 380 give 300 wide.
    int width = std::min(mPos.x() + mSize.x() - targetPos.x(), parentWidth - targetPos.x());
    int height = std::min(mPos.y() + mSize.y() - targetPos.y(), parentHeight - targetPos.y());
    // Compared before the minimum floor below is applied.
    if (_target->liveEdit && nanogui::Vector2i(width, height) != _target->size())
        _target->modified = true;
    nanogui::Widget* targetParent = _target->parent();
    if (!_target->_minWidth.empty())
        width = std::max(width, Utils::dimStr2pixels(_target->_minWidth, targetParent ? targetParent->width() : 0));
    if (!_target->_minHeight.empty())
        height =
            std::max(height, Utils::dimStr2pixels(_target->_minHeight, targetParent ? targetParent->height() : 0));
    _target->setSize(nanogui::Vector2i(width, height));
    // Re-anchors the handle to the new corner, pulling it back if the floor made the target
    // larger.
    _target->followFrame();
    return true;
}

bool NanoguiResizeHandle::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    return true;
}

void NanoguiResizeHandle::draw(NVGcontext* ctx)
{
    nvgBeginPath(ctx);
    nvgRect(ctx, mPos.x() + 1, mPos.y() + 1, mSize.y() - 2, mSize.y() - 2);
    nvgFillColor(ctx, nanogui::Color(150, 150, 150, mEnabled ? 255 : 100));
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex

/*
 * Keeps the value as an angle from 0 to pi in _angle and draws it on a dome made of two quadratic
 * curves. The needle ends on a copy of that outline inset by 2 pixels. Clicks, drags and scrolls
 * turn pointer positions or steps back into an angle. change and scrollEvent call the callback
 * only when the angle moves, while setValue never calls it. Drawing reads only _angle and
 * _dragging, besides the widget's geometry.
 */
#include "ui/widgets/NanoguiGauge.h"

#include <nanogui/opengl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vorlanex {

namespace {

constexpr double pi = std::numbers::pi;

struct Point {
    float x;
    float y;
};

// When a quadratic is split at t, the first part's control point is lerp(start, control, t). draw
// relies on this to cut the filled sector at the value.
Point lerp(Point a, Point b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Point of the quadratic curve p0, control c, p2 at parameter t.
Point bezier(Point p0, Point c, Point p2, float t)
{
    const float u = 1.f - t;
    return {u * u * p0.x + 2 * t * u * c.x + t * t * p2.x, u * u * p0.y + 2 * t * u * c.y + t * t * p2.y};
}

// The inner curve: a left and a right quadratic, inset by 2 pixels.
struct InnerCurve {
    Point leftStart, leftControl, top, rightControl, rightEnd;

    // The left curve rises from the bottom-left corner to the top middle, and the right one falls
    // from there to the bottom-right corner, each 2 pixels inside the widget.
    InnerCurve(float x, float y, float w, float h)
        : leftStart{x + 2, y + h - 2}, leftControl{x + 2, y + 2}, top{x + w / 2, y + 2}, rightControl{x + w - 2, y + 2},
          rightEnd{x + w - 2, y + h - 2}
    {
    }

    // The angle mapped linearly onto the parameter of the half it falls in.
    bool leftHalf(float angle) const { return angle <= pi / 2; }
    // The curve parameter, not the geometric direction, follows the angle linearly. Example: pi/4
    // is on the left half at t = 0.5, 3pi/4 is on the right half at t = 0.5, and pi/2 counts as
    // left with t = 1, the top point.
    float parameter(float angle) const
    {
        return static_cast<float>(leftHalf(angle) ? angle / (pi / 2) : (angle - pi / 2) / (pi / 2));
    }
    Point valuePoint(float angle) const
    {
        const float t = parameter(angle);
        return leftHalf(angle) ? bezier(leftStart, leftControl, top, t) : bezier(top, rightControl, rightEnd, t);
    }
};

} // namespace

NanoguiGauge::NanoguiGauge(nanogui::Widget* parent) : nanogui::Widget(parent) {}

void NanoguiGauge::setValue(float value)
{
    // Not a number shows as 0 rather than drawing nowhere.
    const double v = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0);
    // Example: 0.5 gives pi/2, the top of the dome, and 2 is clamped to 1, which gives pi.
    _angle = static_cast<float>(v * pi);
}

float NanoguiGauge::value() const
{
    return static_cast<float>(_angle / pi);
}

// Equal angles are ignored, so repeated drag events at one spot call the callback once.
void NanoguiGauge::change(float angle)
{
    if (angle == _angle)
        return;
    _angle = angle;
    if (_callback)
        _callback(static_cast<float>(angle / pi));
}

void NanoguiGauge::pointAt(const nanogui::Vector2i& p)
{
    // The offset is taken from the middle of the bottom edge, which is the needle's pivot. dy is
    // negative above that edge.
    const float dx = static_cast<float>(p.x()) - (static_cast<float>(mPos.x()) + static_cast<float>(mSize.x()) * 0.5f);
    const float dy = static_cast<float>(p.y() - mPos.y() - mSize.y());
    // atan2 lies in [-pi, pi], so adding pi gives [0, 2pi]; straight up gives pi/2. Example: dx =
    // -10 and dy = -10 give -3pi/4 + pi = pi/4, which is the value 0.25.
    auto angle = static_cast<float>(static_cast<double>(std::atan2(dy, dx)) + pi);
    // Below the centre line the lower left quarter counts as 0, the lower
    // right one as 1.
    if (angle > 3 * pi / 2)
        angle = 0.f;
    else if (angle > pi)
        angle = static_cast<float>(pi);
    change(angle);
}

// The value is taken on release, not on press. The release also ends any drag, which returns the
// needle to dark.
bool NanoguiGauge::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    if (!down) {
        pointAt(p);
        _dragging = false;
    }
    return true;
}

bool NanoguiGauge::mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& /*rel*/, int /*button*/,
                                  int /*modifiers*/)
{
    // Each drag step moves the value and keeps the needle red until release.
    pointAt(p);
    _dragging = true;
    return true;
}

// Each notch moves the value by one _scrollStep whatever the size of rel, and the result is
// clamped to [0, 1]. Example: at 0.995 with step 0.01, a positive rel.y goes to 1 and a second one
// changes nothing and calls nothing.
bool NanoguiGauge::scrollEvent(const nanogui::Vector2i& /*p*/, const nanogui::Vector2f& rel)
{
    double v = _angle / pi;
    if (rel.y() < 0)
        v -= _scrollStep;
    else if (rel.y() > 0)
        v += _scrollStep;
    v = std::max(std::min(v, 1.0), 0.0);
    const auto angle = static_cast<float>(v * pi);
    if (angle != _angle) {
        _angle = angle;
        if (_callback)
            _callback(static_cast<float>(v));
    }
    return true;
}

void NanoguiGauge::draw(NVGcontext* ctx)
{
    nanogui::Widget::draw(ctx);
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());
    const float cx = x + w / 2;

    // The outer dome sits 1 pixel inside the widget: a straight bottom edge and two quadratics
    // that meet at the top middle.
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, x + 1, y + h - 1);
    nvgLineTo(ctx, x + w - 1, y + h - 1);
    nvgQuadTo(ctx, x + w - 1, y + 1, cx, y + 1);
    nvgQuadTo(ctx, x + 1, y + 1, x + 1, y + h - 1);
    nvgClosePath(ctx);
    nvgFillColor(ctx, nanogui::Color(30, 30, 30, 100));
    nvgFill(ctx);
    nvgStrokeColor(ctx, nanogui::Color(30, 30, 30, 150));
    nvgStroke(ctx);

    // Spokes at 0, 0.25, 0.5, 0.75 and 1.
    const Point spokes[5] = {{x + 1, y + h - 1},
                             {0.75f * (x + 1) + 0.25f * cx, 0.75f * (y + 1) + 0.25f * (y + h - 1)},
                             {cx, y + 1},
                             {0.75f * (x + w - 1) + 0.25f * cx, 0.75f * (y + 1) + 0.25f * (y + h - 1)},
                             {x + w - 1, y + h - 1}};
    for (const Point& end : spokes) {
        nvgBeginPath(ctx);
        nvgMoveTo(ctx, cx, y + h - 1);
        nvgLineTo(ctx, end.x, end.y);
        nvgStrokeColor(ctx, nanogui::Color(230, 230, 230, 50));
        nvgStroke(ctx);
    }

    const InnerCurve inner(x, y, w, h);
    const Point value = inner.valuePoint(_angle);
    // Below 0.01 radians the sector is skipped and only the needle shows.
    if (_angle > 0.01f) {
        const float t = inner.parameter(_angle);
        // The sector goes from the pivot to the inner curve's start and along the curve, cut at t,
        // to the value point. A value on the right half first draws the whole left quadratic up to
        // the top.
        nvgBeginPath(ctx);
        nvgMoveTo(ctx, cx, y + h - 2);
        nvgLineTo(ctx, inner.leftStart.x, inner.leftStart.y);
        if (inner.leftHalf(_angle)) {
            const Point control = lerp(inner.leftStart, inner.leftControl, t);
            nvgQuadTo(ctx, control.x, control.y, value.x, value.y);
        } else {
            nvgQuadTo(ctx, inner.leftControl.x, inner.leftControl.y, inner.top.x, inner.top.y);
            const Point control = lerp(inner.top, inner.rightControl, t);
            nvgQuadTo(ctx, control.x, control.y, value.x, value.y);
        }
        nvgLineTo(ctx, cx, y + h - 2);
        nvgFillColor(ctx, nanogui::Color(200, 250, 30, 110));
        nvgFill(ctx);
    }

    nvgBeginPath(ctx);
    nvgMoveTo(ctx, cx, y + h - 1);
    nvgLineTo(ctx, value.x, value.y);
    nvgStrokeColor(ctx, _dragging ? nanogui::Color(255, 50, 30, 255) : nanogui::Color(30, 30, 30, 255));
    nvgStroke(ctx);
}

} // namespace Vorlanex

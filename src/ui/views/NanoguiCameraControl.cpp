/*
 * Builds the camera bar as one row: a location group (icon and label), a command group (altitude
 * label, four push buttons and a toggle), and the scale ruler. Each button forwards to its
 * callback only if that callback is set when pressed, so the owner may set callbacks after
 * construction. Layout waits for the first draw after layoutPending is set. There the fixed size,
 * when both sides are positive, becomes the size before performLayout runs. Every draw then paints
 * a faint rounded backdrop before the children.
 */
#include "ui/views/NanoguiCameraControl.h"

#include "ui/widgets/NanoguiIcon.h"
#include "ui/widgets/NanoguiScale.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>

namespace Vorlanex {

namespace {

// The theme's default size would wrap the widest captions (a longitude and
// latitude of three and two digits, an altitude in tens of thousands of
// kilometres) inside the labels' fixed widths.
constexpr int kCaptionFontSize = 14;

// BoxLayout takes margin then spacing: children touch each other, and the gaps between groups come
// from spacer widgets.
nanogui::BoxLayout* row(int margin)
{
    return new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Minimum, margin, 0);
}

// An empty widget that only takes room; its height of 20 matches the icons and buttons.
void spacer(nanogui::Widget* parent, int width)
{
    (new nanogui::Widget(parent))->setFixedSize({width, 20});
}

// A white glyph that does not react to clicks; its tooltip explains the label that follows it.
void icon(nanogui::Widget* parent, int glyph, const char* tooltip)
{
    auto* widget = new NanoguiIcon(parent, glyph, nanogui::Color(1.f, 1.f, 1.f, 1.f));
    widget->setFixedSize({20, 20});
    widget->setFontSize(18);
    widget->setTooltip(tooltip);
}

// A caption-less icon button, 20 by 20, like the icons.
nanogui::Button* button(nanogui::Widget* parent, int glyph, const char* tooltip)
{
    auto* widget = new nanogui::Button(parent, "", glyph);
    widget->setTooltip(tooltip);
    widget->setFixedSize({20, 20});
    return widget;
}

} // namespace

NanoguiCameraControl::NanoguiCameraControl(nanogui::Widget* parent)
    : nanogui::Widget(parent), NanoguiComponent(parent)
{
    setLayout(row(3));

    auto* location = new nanogui::Widget(this);
    // 118 = the 20-pixel icon plus the 98-pixel label, since row(0) leaves no gaps.
    location->setFixedSize({118, 20});
    location->setLayout(row(0));
    icon(location, ENTYPO_ICON_LOCATION, "Location: longitude and latitude under the mouse cursor");
    locationLabel = new nanogui::Label(location, "", "sans-bold", kCaptionFontSize);
    locationLabel->setFixedSize({98, 25});

    spacer(this, 10);

    auto* commands = new nanogui::Widget(this);
    // 188 = 20 icon + 62 altitude label + 6 gap + five 20-pixel buttons.
    commands->setFixedSize({188, 20});
    commands->setLayout(row(0));
    icon(commands, ENTYPO_ICON_UPLOAD, "Altitude of the camera (in meters above sea level)");
    // Placeholder caption until the owner writes the first altitude.
    altitudeLabel = new nanogui::Label(commands, "00000m", "sans-bold", kCaptionFontSize);
    altitudeLabel->setFixedSize({62, 20});
    spacer(commands, 6);
    button(commands, ENTYPO_ICON_PLUS, "Zoom in")->setCallback([this] {
        if (zoomInCallback)
            zoomInCallback();
    });
    button(commands, ENTYPO_ICON_MINUS, "Zoom out")->setCallback([this] {
        if (zoomOutCallback)
            zoomOutCallback();
    });
    button(commands, ENTYPO_ICON_BACK, "Reset zoom and location")->setCallback([this] {
        if (resetCallback)
            resetCallback();
    });
    button(commands, ENTYPO_ICON_COMPASS, "Align vertical axis with the poles")->setCallback([this] {
        if (alignWithPolesCallback)
            alignWithPolesCallback();
    });
    // Pushed from the start: the scene starts without rotation about the
    // view axis, and nothing is reported until the user toggles it.
    nanogui::Button* lock = button(commands, ENTYPO_ICON_BLOCK, "Prevent rotation on the Z axis");
    // As a toggle, the button passes its pushed state to the change callback on every press.
    lock->setFlags(nanogui::Button::ToggleButton);
    lock->setPushed(true);
    lock->setChangeCallback([this](bool pushed) {
        if (lockZRotationCallback)
            lockZRotationCallback(pushed);
    });

    spacer(this, 13);

    scale = new NanoguiScale(this);
    scale->setFixedSize({65, 24});
}

// Only records the fixed size and requests nothing. The draw after a pending layout applies it.
bool NanoguiCameraControl::setFixedSize(int width, int height)
{
    mFixedSize = nanogui::Vector2i(width, height);
    return true;
}

void NanoguiCameraControl::draw(NVGcontext* ctx)
{
    if (layoutPending) {
        // With a zero or negative side, the size stays as it was and only the layout runs.
        if (mFixedSize.x() > 0 && mFixedSize.y() > 0)
            mSize = mFixedSize;
        performLayout(ctx);
        layoutPending = false;
    }
    nvgBeginPath(ctx);
    // The backdrop fills the widget's own box with corners of radius 12.
    nvgRoundedRect(ctx, static_cast<float>(mPos.x()), static_cast<float>(mPos.y()), static_cast<float>(mSize.x()),
                   static_cast<float>(mSize.y()), 12.f);
    // White at alpha 10 out of 255: a faint tint over the globe.
    nvgFillColor(ctx, nanogui::Color(255, 255, 255, 10));
    nvgFill(ctx);
    // Children are drawn last, so they sit on top of the backdrop.
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex

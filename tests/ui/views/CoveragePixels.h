#pragma once

#include "WidgetFixture.h"

#include <GL/glew.h>
#include <nanogui/widget.h>

namespace ViewTests {

using WidgetTests::Rgb;
using WidgetTests::Shot;

// The timeline's coverage colours as they reach the screen.
inline const Rgb kNoData{90, 90, 90};
inline const Rgb kSomeData{250, 250, 250};
inline const Rgb kAllDataCaption{30, 210, 50};
inline const Rgb kAllDataMonth{30, 150, 50};

// The colour of a caption: its brightest pixel inside the widget, away from
// its border and its range bars.
inline Rgb captionColour(const Shot& shot, const nanogui::Widget* widget)
{
    const nanogui::Vector2i at = widget->absolutePosition();
    const nanogui::Vector2i size = widget->size();
    Rgb best{0, 0, 0};
    for (int y = at.y() + 4; y < at.y() + size.y() - 4; ++y) {
        for (int x = at.x() + 3; x < at.x() + size.x() - 3; ++x) {
            const Rgb pixel = shot.at(x, y);
            if (pixel[0] + pixel[1] + pixel[2] > best[0] + best[1] + best[2])
                best = pixel;
        }
    }
    return best;
}

// The colour at the middle of a widget.
inline Rgb centreColour(const Shot& shot, const nanogui::Widget* widget)
{
    const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
    return shot.at(centre.x(), centre.y());
}

} // namespace ViewTests

#pragma once

#include <GL/glew.h>
#include <nanogui/common.h>

namespace Vorlanex::CoverageColors {

// How the timeline's calendars and lists tell where data lie.
inline const nanogui::Color noData{90, 90, 90, 255};
// In at least one shown collection; also the mark of the current year.
inline const nanogui::Color someData{250, 250, 250, 255};
// In every shown collection: captions, and the darker month backgrounds.
inline const nanogui::Color allDataCaption{30, 210, 50, 255};
inline const nanogui::Color allDataMonth{30, 150, 50, 255};
inline const nanogui::Color transparent{0, 0, 0, 0};
// The border of the current month and day.
inline const nanogui::Color current{255, 255, 255, 255};

} // namespace Vorlanex::CoverageColors

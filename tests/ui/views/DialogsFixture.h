#pragma once

#include "ui/widgets/WidgetFixture.h"

#include <nanogui/widget.h>

#include <string>

namespace ViewTests {

// The widget fixture, with ways to reach a view's unnamed widgets and to
// read texts drawn on the frame.
class DialogsFixture : public WidgetTests::WidgetFixture {
protected:
    // The first widget below root (root included) with that tooltip; null when none.
    static nanogui::Widget* byTooltip(nanogui::Widget* root, const std::string& tooltip);
    // The first visible label below root showing that caption; null when none.
    static nanogui::Widget* byCaption(nanogui::Widget* root, const std::string& caption);

    // Pixels of the widget's rectangle brighter than grey: its text and icons.
    static int brightPixels(const WidgetTests::Shot& shot, const nanogui::Widget* widget);

    // A key held down for `presses` key presses (the later ones repeats), then
    // released when `release` is set.
    void holdKey(const std::string& keysym, int presses, bool release = true);
};

} // namespace ViewTests

#pragma once

#include <GL/glew.h>
#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/widget.h>

#include <string>

namespace AppTests {

// The first widget of type T under `widget`, depth first, that `matches`; null if none.
template <typename T, typename Match>
T* findWidget(nanogui::Widget& widget, const Match& matches)
{
    for (nanogui::Widget* child : widget.children()) {
        if (auto* found = dynamic_cast<T*>(child); found != nullptr && matches(*found))
            return found;
        if (T* found = findWidget<T>(*child, matches))
            return found;
    }
    return nullptr;
}

// The button of that tooltip under the widget, or null.
inline nanogui::Button* buttonWithTooltip(nanogui::Widget& widget, const std::string& tooltip)
{
    return findWidget<nanogui::Button>(widget, [&](const nanogui::Button& b) { return b.tooltip() == tooltip; });
}

// The middle of a widget, in window pixels.
inline nanogui::Vector2i middleOf(const nanogui::Widget& widget)
{
    return widget.absolutePosition() + widget.size() / 2;
}

// The label of that caption under the widget, or null.
inline nanogui::Label* labelWithCaption(nanogui::Widget& widget, const std::string& caption)
{
    return findWidget<nanogui::Label>(widget, [&](const nanogui::Label& l) { return l.caption() == caption; });
}

} // namespace AppTests

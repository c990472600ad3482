#pragma once

#include <GL/glew.h>
#include <nanogui/widget.h>

#include <functional>

namespace nanogui {
class PopupButton;
}

namespace Vorlanex {

class NanoguiBlueprint;
class NanoguiBlueprintLiveedit;
class NanoguiIcon;

// One component's row of the Layout tab: whether it can be moved and
// resized, and the "Live edit" toggle. While the toggle is pushed the
// blueprint's frame stands in for the component; releasing it turns the
// frame back into layout strings and places the component there. Must be
// made inside a nanogui window, which the toggle's popup hangs from.
class NanoguiBlueprintEditor : public nanogui::Widget {
public:
    NanoguiBlueprintEditor(nanogui::Widget* parent, NanoguiBlueprint* blueprint);

    // Fired after a live edit that changed the geometry.
    std::function<void()> modifiedCallback;

    NanoguiBlueprint* blueprint() const { return _blueprint; }
    nanogui::PopupButton* toggle() const { return _toggle; }
    NanoguiBlueprintLiveedit* liveedit() const { return _liveedit; }
    NanoguiIcon* moveIcon() const { return _moveIcon; }
    NanoguiIcon* resizeIcon() const { return _resizeIcon; }

private:
    void onToggle(bool pushed);

    NanoguiBlueprint* _blueprint;
    nanogui::PopupButton* _toggle = nullptr;
    NanoguiBlueprintLiveedit* _liveedit = nullptr;
    NanoguiIcon* _moveIcon = nullptr;
    NanoguiIcon* _resizeIcon = nullptr;
};

} // namespace Vorlanex

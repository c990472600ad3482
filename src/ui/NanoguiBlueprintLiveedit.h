#pragma once

#include <GL/glew.h>
#include <nanogui/widget.h>

#include <string>
#include <vector>

namespace nanogui {
class Button;
}

namespace Vorlanex {

class NanoguiBlueprint;

// The live-edit popup's content: per dimension, whether the edited geometry
// is written in pixels or per cent, and from which side the offsets are
// measured. Every pair starts on its first choice: pixels from the left and
// the top.
class NanoguiBlueprintLiveedit : public virtual nanogui::Widget {
public:
    NanoguiBlueprintLiveedit(nanogui::Widget* parent, NanoguiBlueprint* blueprint);

    // The layout strings of the blueprint's frame as it stands, in the units
    // and from the sides chosen.
    void convert(std::string& x, std::string& y, std::string& width, std::string& height) const;

    // Each pair is also its buttons' radio group.
    std::vector<nanogui::Button*> widthUnit, heightUnit, xUnit, xSide, yUnit, ySide;

private:
    NanoguiBlueprint* _blueprint;
};

} // namespace Vorlanex

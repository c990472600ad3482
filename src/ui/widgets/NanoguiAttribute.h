#pragma once

#include <GL/glew.h>

#include <nanogui/label.h>
#include <nanogui/widget.h>

namespace Vorlanex {

// A name over its value, the value indented: one row of the granule showcase
// and of the dialogs of picked objects. The owner sets both captions.
class NanoguiAttribute : public virtual nanogui::Widget {
public:
    explicit NanoguiAttribute(nanogui::Widget* parent);

    nanogui::Label* name() const { return _name; }
    nanogui::Label* value() const { return _value; }

private:
    nanogui::Label* _name;
    nanogui::Label* _value;
};

} // namespace Vorlanex

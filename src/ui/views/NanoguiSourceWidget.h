#pragma once

#include "engine/ISourceWidget.h"

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <functional>
#include <string>

namespace nanogui {
class Button;
class Label;
} // namespace nanogui

namespace Vorlanex {

class NanoguiCheckbox;

// One row of the sources panel: a tick box, the source's name over a second
// text, and an information button.
class NanoguiSourceWidget : public virtual nanogui::Widget, public ISourceWidget {
public:
    explicit NanoguiSourceWidget(nanogui::Widget* parent);

    bool setName(const std::string& name) override;
    bool setLabel(const std::string& label) override;
    void setInfoCallback(std::function<void(ISourceWidget*)> callback) override;
    void setSelectionCallback(std::function<void(ISourceWidget*, bool)> callback) override;

    void draw(NVGcontext* ctx) override;

    const std::string& name() const;
    const std::string& label() const;
    bool checked() const;
    NanoguiCheckbox* checkbox() const { return _checkbox; }
    nanogui::Button* infoButton() const { return _infoButton; }

private:
    nanogui::Label* _nameLabel;
    nanogui::Label* _label;
    NanoguiCheckbox* _checkbox;
    nanogui::Button* _infoButton;
    std::function<void(ISourceWidget*, bool)> _selectionCallback;
    std::function<void(ISourceWidget*)> _infoCallback;
};

} // namespace Vorlanex

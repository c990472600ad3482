/*
 * Builds one row of the sources list and answers for it to the controller. The constructor lays
 * out a tick box, two stacked text lines (the bold name above the second text) and an info button.
 * A tick or an info click reaches the controller only through the callbacks that the setters
 * store. The getters read their values straight from those widgets.
 */
#include "ui/views/NanoguiSourceWidget.h"

#include "ui/widgets/NanoguiCheckbox.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>

namespace Vorlanex {

NanoguiSourceWidget::NanoguiSourceWidget(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 5));
    // An empty caption, so the box is only the 20-pixel square beside the texts.
    _checkbox = new NanoguiCheckbox(this, "");
    _checkbox->setFixedSize({20, 20});
    // The row passes itself along, so the panel can tell which source was ticked; with no callback
    // set the tick changes only the box.
    _checkbox->setCallback([this](bool checked) {
        if (_selectionCallback)
            _selectionCallback(this, checked);
    });

    // 28 pixels tall, holding two 14-pixel lines with no margin or spacing between them.
    auto* texts = new nanogui::Widget(this);
    texts->setFixedSize({250, 28});
    texts->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 0, 0));
    _nameLabel = new nanogui::Label(texts, "", "sans-bold", 14);
    _nameLabel->setFixedSize({250, 14});
    _label = new nanogui::Label(texts, "", "sans", 14);
    _label->setFixedSize({250, 14});

    _infoButton = new nanogui::Button(this, "", ENTYPO_ICON_INFO);
    _infoButton->setFixedSize({20, 20});
    _infoButton->setCallback([this] {
        if (_infoCallback)
            _infoCallback(this);
    });
}

// Always returns true; the caption is the only copy of the name.
bool NanoguiSourceWidget::setName(const std::string& name)
{
    _nameLabel->setCaption(name);
    return true;
}

bool NanoguiSourceWidget::setLabel(const std::string& label)
{
    _label->setCaption(label);
    return true;
}

void NanoguiSourceWidget::setInfoCallback(std::function<void(ISourceWidget*)> callback)
{
    _infoCallback = std::move(callback);
}

void NanoguiSourceWidget::setSelectionCallback(std::function<void(ISourceWidget*, bool)> callback)
{
    _selectionCallback = std::move(callback);
}

// A reference into the label's caption, so it is valid only while the row exists and changes on
// the next setName.
const std::string& NanoguiSourceWidget::name() const
{
    return _nameLabel->caption();
}

const std::string& NanoguiSourceWidget::label() const
{
    return _label->caption();
}

bool NanoguiSourceWidget::checked() const
{
    return _checkbox->checked();
}

void NanoguiSourceWidget::draw(NVGcontext* ctx)
{
    nvgBeginPath(ctx);
    // A faint rounded panel (white at 10/255 alpha) behind the row, drawn before the children so
    // they stay on top.
    nvgRoundedRect(ctx, static_cast<float>(mPos.x()), static_cast<float>(mPos.y()), static_cast<float>(mSize.x()),
                   static_cast<float>(mSize.y()), 3.f);
    nvgFillColor(ctx, nanogui::Color(1.f, 1.f, 1.f, 10.f / 255.f));
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex

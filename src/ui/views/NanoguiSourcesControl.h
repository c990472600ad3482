#pragma once

#include "engine/ISourcesControlView.h"
#include "ui/widgets/NanoguiTextBox.h"

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <functional>
#include <string>

namespace nanogui {
class Button;
class Label;
} // namespace nanogui

namespace Vorlanex {

class NanoguiList;
class NanoguiSourceWidget;

// The sources panel: a text box and "Add" for a new source's URI above the
// list of sources, ticked ones first, then by name.
class NanoguiSourcesControl : public virtual nanogui::Widget, public ISourcesControlView {
public:
    explicit NanoguiSourcesControl(nanogui::Widget* parent);

    // A hidden row in the list, wired to the panel; addSource shows it.
    ISourceWidget* createSource() override;
    bool addSource(ISourceWidget* source) override;
    // Takes the row out of the list, which destroys it.
    bool removeSource(ISourceWidget* source) override;
    void setAddSourceCallback(std::function<void(const std::string&)> callback) override;
    void setInfoCallback(std::function<void(const std::string&)> callback) override;
    void setSelectionCallback(std::function<void(const std::string&, bool)> callback) override;
    void setSize(int width, int height) override;
    using nanogui::Widget::setSize;

    void draw(NVGcontext* ctx) override;

    NanoguiTextBox* textBox() const { return _textBox; }
    nanogui::Button* addButton() const { return _addButton; }
    NanoguiList* list() const { return _list; }
    // Says why "Add" added nothing; hidden otherwise.
    nanogui::Label* message() const { return _message; }

private:
    void onAdd();
    void addTypedSource();
    // Shows text under the entry, or hides the line when text is empty.
    void showMessage(const std::string& text);
    // The row behind a pointer of the controller's, when it is one of this list's.
    NanoguiSourceWidget* rowOf(ISourceWidget* source) const;
    bool rowsSorter(nanogui::Widget* a, nanogui::Widget* b) const;
    void fitList();

    NanoguiTextBox* _textBox;
    nanogui::Button* _addButton;
    nanogui::Label* _message;
    NanoguiList* _list;
    std::function<void(const std::string&)> _addSourceCallback;
    std::function<void(const std::string&)> _infoCallback;
    std::function<void(const std::string&, bool)> _selectionCallback;
    nanogui::Vector2i _panelSize{0, 0}; // as setSize gave it
    bool _relayout = true;
};

} // namespace Vorlanex

#pragma once

#include "ui/widgets/TextEntry.h"

#include <GL/glew.h>

#include <nanogui/textbox.h>

#include <functional>
#include <string>

namespace Vorlanex {

// A number entry that also changes by scrolling and is outlined while the
// pointer is over it. Its numbers fit a 32-bit float: a text that is not
// such a number shows the box's error state and is never committed.
class NanoguiNumberBox : public virtual nanogui::FloatBox<double> {
public:
    using Callback = std::function<void(double)>;

    explicit NanoguiNumberBox(nanogui::Widget* parent);

    // A float written with a double's 17 significant digits, a sign and an
    // exponent takes 23 characters: room for any number worth typing.
    static constexpr size_t longestNumber = 32;

    // Reads a whole text as a finite number within a 32-bit float's range.
    static bool parseNumber(const std::string& text, double& value);

    void setScrollStep(double step) { _scrollStep = step; }
    double scrollStep() const { return _scrollStep; }
    // Shows a number (not a number shows 0).
    void setValue(double value);
    // The committed number; 0 for a committed text that is none.
    double value() const;
    // Told each committed or scrolled number.
    void setCallback(const Callback& callback);
    bool validFormat() const { return mValidFormat; }
    const std::string& editedText() const { return mValueTemp; }
    TextEntry& textEntry() { return _entry; }
    const TextEntry& textEntry() const { return _entry; }

    void draw(NVGcontext* ctx) override;
    bool scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel) override;
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    bool keyboardCharacterEvent(unsigned int codepoint) override;
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;

private:
    void revalidate();

    TextEntry _entry;
    double _scrollStep = 0.0;
};

} // namespace Vorlanex

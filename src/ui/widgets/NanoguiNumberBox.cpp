/*
 * Keeps a double in a nanogui FloatBox but reads every text with its own parser: parseNumber
 * accepts only a whole text that gives a finite number within ±FLT_MAX. setCallback wraps the
 * owner's callback in a TextBox callback that refuses any other text, stores the number with
 * setValue and then tells the owner. Key and character events pass first through the TextEntry,
 * which handles paste and cut and can refuse characters, and only then through TextBox. After each
 * handled event, revalidate narrows the format flag with parseNumber. A scroll adds rel.y times
 * the scroll step to the committed value and reports the result as a commit would.
 */
#include "ui/widgets/NanoguiNumberBox.h"

#include "runtime/Log.h"

#include <nanogui/opengl.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace Vorlanex {

// The entry is given the box's edited text, cursor and selection positions and longestNumber, so
// it works on the same state that TextBox draws.
NanoguiNumberBox::NanoguiNumberBox(nanogui::Widget* parent)
    : nanogui::FloatBox<double>(parent, 0.0), _entry(*this, mValueTemp, mCursorPos, mSelectionPos, longestNumber)
{
    // The bounds match parseNumber's limit of FLT_MAX on either side.
    setMinMaxValues(-FLT_MAX, FLT_MAX);
    // Installing the wrapper with an empty callback means a commit is checked by parseNumber
    // before any owner sets a callback.
    setCallback({});
}

bool NanoguiNumberBox::parseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    // strtod signals overflow by setting errno, so errno is cleared first; a value left over from
    // earlier would refuse a good text.
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // end must reach the end of the text, so "12abc" is refused while " 12" is accepted, because
    // strtod skips leading spaces. "inf" and "nan" parse but fail isfinite, and "1e39" is a valid
    // double but exceeds FLT_MAX.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(number) || std::fabs(number) > FLT_MAX)
        return false;
    value = number;
    return true;
}

void NanoguiNumberBox::setValue(double value)
{
    // Only NaN is replaced by 0; every other value goes to FloatBox unchanged.
    nanogui::FloatBox<double>::setValue(std::isnan(value) ? 0.0 : value);
}

double NanoguiNumberBox::value() const
{
    double number = 0.0;
    // mValue is the committed text, and it is read again on each call.
    return parseNumber(mValue, number) ? number : 0.0;
}

void NanoguiNumberBox::setCallback(const Callback& callback)
{
    // Replaces nanogui's conversion, which throws on a text beyond a double.
    nanogui::TextBox::setCallback([this, callback](const std::string& text) {
        double number = 0.0;
        // Returning false tells the text box the text was refused, and the owner's callback is not
        // called.
        if (!parseNumber(text, number)) {
            logMessage(LogLevel::debug, "NanoguiNumberBox", "refused {}", text);
            return false;
        }
        // The formatted number becomes the shown text before the owner hears of it.
        setValue(number);
        if (callback)
            callback(number);
        return true;
    });
}

void NanoguiNumberBox::revalidate()
{
    double number = 0.0;
    // This can only narrow the flag: a text already marked invalid stays invalid, and an empty
    // edit keeps its state. For example, "1e39" can pass a float pattern, but parseNumber refuses
    // it.
    if (mValidFormat && !mValueTemp.empty())
        mValidFormat = parseNumber(mValueTemp, number);
}

bool NanoguiNumberBox::keyboardEvent(int key, int scancode, int action, int modifiers)
{
    // nanogui checks the format after each of its own keys; a paste or a
    // cut is the entry's, so the text it leaves is checked here.
    const bool clipboard = _entry.keyboardEvent(key, action, modifiers);
    // A paste or cut never reaches TextBox's own key handling, so the format check is run here; an
    // empty text counts as valid.
    if (clipboard)
        mValidFormat = mValueTemp.empty() || checkFormat(mValueTemp, mFormat);
    const bool handled = clipboard || nanogui::TextBox::keyboardEvent(key, scancode, action, modifiers);
    if (handled)
        revalidate();
    return handled;
}

bool NanoguiNumberBox::keyboardCharacterEvent(unsigned int codepoint)
{
    // A refused character is reported as handled, so TextBox never inserts it.
    if (_entry.refusesCharacter())
        return true;
    const bool handled = nanogui::TextBox::keyboardCharacterEvent(codepoint);
    if (handled)
        revalidate();
    return handled;
}

bool NanoguiNumberBox::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    // Never spinnable: the text box alone, without nanogui's number reading.
    return nanogui::TextBox::mouseButtonEvent(p, button, down, modifiers);
}

void NanoguiNumberBox::draw(NVGcontext* ctx)
{
    nanogui::TextBox::draw(ctx);
    // The entry draws over the text box, and the outline is drawn on top only while the pointer is
    // over the box.
    _entry.draw(ctx);
    if (!mMouseFocus)
        return;
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, static_cast<float>(mPos.x()), static_cast<float>(mPos.y()), static_cast<float>(mSize.x()),
                   static_cast<float>(mSize.y()), 3.f);
    nvgStrokeColor(ctx, nanogui::Color(255, 215, 30, 200));
    nvgStroke(ctx);
}

bool NanoguiNumberBox::scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    // The base class's result is ignored; this box always reports the scroll as handled.
    nanogui::FloatBox<double>::scrollEvent(p, rel);
    // For example, a value of 2.5, a step of 0.5 and rel.y of -1 give 2.0. The default step of 0
    // leaves the value unchanged. The clamp keeps the result within the range parseNumber accepts.
    const double next = std::clamp(value() + rel.y() * _scrollStep, -static_cast<double>(FLT_MAX),
                                   static_cast<double>(FLT_MAX));
    logMessage(LogLevel::debug, "NanoguiNumberBox", "scroll {} {} {}", rel.y(), _scrollStep, next);
    // Focus is given up before setValue, so any edit in progress ends and the box then shows the
    // scrolled number.
    if (focused())
        focusEvent(false);
    setValue(next);
    // mCallback is the wrapper, so the new text is parsed again and the owner receives the number
    // just as it would on a commit.
    if (mCallback)
        mCallback(mValue);
    return true;
}

} // namespace Vorlanex

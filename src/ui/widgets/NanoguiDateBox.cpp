/*
 * Edits a year-month-day text on top of nanogui's text box. nanogui's regex check runs first, and
 * checkValue narrows it to a real date within the year bounds, storing the year, month and day it
 * reads. Every edit path (keys, characters, clipboard keys through the text entry, focus changes)
 * ends in revalidate or dropEdit, so the stored fields follow the edited text. It then reopens a
 * popup picker for the dash-separated field under the caret. Picker buttons write one field and go
 * through commitValue, which either commits and calls the owner's callback or restores the shown
 * value.
 */
#include "ui/widgets/NanoguiDateBox.h"

#include "runtime/Log.h"
#include "ui/widgets/CalendarDays.h"
#include "ui/widgets/NanoguiAnchored.h"

#include <nanogui/button.h>
#include <nanogui/layout.h>
#include <nanogui/theme.h>

#include <algorithm>

#include <fmt/format.h>

namespace Vorlanex {

namespace {


std::string twoDigits(unsigned value)
{
    return fmt::format("{:02}", value);
}

size_t nextAfter(const std::string& text, char c, size_t from)
{
    return from == std::string::npos ? std::string::npos : text.find(c, from + 1);
}

const nanogui::Color withDataColor(230, 150, 50, 250);

} // namespace

NanoguiDateBox::NanoguiDateBox(nanogui::Widget* parent, int16_t year, uint8_t month, uint8_t day)
    : nanogui::TextBox(parent), _entry(*this, mValueTemp, mCursorPos, mSelectionPos, longestDate), _year(year),
      _month(month), _day(day)
{
    setValue(fmt::format("{}-{}-{}", year, twoDigits(month), twoDigits(day)));
    setEditable(true);
    setFormat("-?[0-9]+-[0-9]{2}-[0-9]{2}");
    _picker = NanoguiAnchored::create(this);
    // The picker may be null, and every later use checks it first; its grid puts up to 12 entries
    // per row.
    if (_picker) {
        _picker->setLayout(new nanogui::GridLayout(nanogui::Orientation::Horizontal, 12, nanogui::Alignment::Middle,
                                                   2, 0));
        _picker->setVisible(false);
    }
}

NanoguiDateBox::~NanoguiDateBox()
{
    // The picker lives on under the screen: it must no longer reach the box.
    if (_picker) {
        _picker->setAnchor(nullptr);
        _picker->setVisible(false);
        // The picker buttons' callbacks capture this, so they are cleared before the box goes
        // away.
        for (nanogui::Widget* child : _picker->children())
            if (auto* button = dynamic_cast<nanogui::Button*>(child))
                button->setCallback({});
    }
}

void NanoguiDateBox::setSuffixes(std::string year, std::string month, std::string day)
{
    _yearSuffix = std::move(year);
    _monthSuffix = std::move(month);
    _daySuffix = std::move(day);
}

void NanoguiDateBox::setValue(const std::string& text)
{
    mValue = text;
    mValueTemp = text;
}

bool NanoguiDateBox::readNumber(std::string_view text, int max, int& value)
{
    if (text.empty())
        return false;
    // The running value is checked against max after each digit, so a long run stops before it can
    // overflow: with max 59, "60" fails at its second digit.
    long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
        if (number > max)
            return false;
    }
    value = static_cast<int>(number);
    return true;
}

bool NanoguiDateBox::checkValue(const std::string& text)
{
    if (text.empty())
        return false;
    // Year digits (no sign), "-", two month digits, "-", two day digits.
    const size_t dash = text.find('-');
    int year = 0;
    if (dash == std::string::npos || !readNumber(std::string_view(text).substr(0, dash), 32767, year))
        return false;
    // The year is stored before the later checks, so a failing text still updates it; a month or
    // day that fails is stored as invalid.
    _year = static_cast<int16_t>(year);

    int month = 0;
    // Exactly two digits must follow the dash: in "2015-7-28" the month reads "7-" and is refused.
    if (!readNumber(std::string_view(text).substr(dash + 1, 2), 99, month) || month < 1 || month > 12) {
        _month = invalid;
        return false;
    }
    _month = static_cast<uint8_t>(month);

    int day = 0;
    // The text must end two digits after the second dash. In "2015-07-28" the first dash is at 4,
    // the size is 10 = 4 + 6 and position 7 holds '-'. "2015-02-29" then fails on daysInMonth.
    const bool shaped = text.size() == dash + 6 && text[dash + 3] == '-';
    if (!shaped || !readNumber(std::string_view(text).substr(dash + 4, 2), 99, day) || day < 1 ||
        day > daysInMonth(year, month)) {
        _day = invalid;
        return false;
    }
    _day = static_cast<uint8_t>(day);
    return year >= _firstYear && year <= _lastYear;
}

void NanoguiDateBox::revalidate()
{
    // Only narrows the flag: a text that failed the regex stays invalid, and one that passed is
    // also checked as a date, which refreshes the stored fields.
    if (mValidFormat)
        mValidFormat = checkValue(mValueTemp);
}

void NanoguiDateBox::dropEdit()
{
    mValueTemp = mValue;
    // An empty text counts as well-formed, as in the check after clipboard keys.
    mValidFormat = mValueTemp.empty() || checkFormat(mValueTemp, mFormat);
    revalidate();
}

bool NanoguiDateBox::focusEvent(bool focused)
{
    if (!focused && !mValidFormat) {
        // The text box would hand its old value to the callback again: a
        // refused text commits nothing.
        std::function<bool(const std::string&)> callback = std::move(mCallback);
        nanogui::TextBox::focusEvent(focused);
        mCallback = std::move(callback);
    } else {
        nanogui::TextBox::focusEvent(focused);
    }
    // A box left holds what it shows: a refused text would otherwise stay
    // behind as the edited text that the calendars build their dates on.
    if (focused)
        revalidate();
    else
        dropEdit();
    updatePicker(mCursorPos, focused);
    return true;
}

bool NanoguiDateBox::keyboardEvent(int key, int scancode, int action, int modifiers)
{
    // nanogui checks the format after each of its own keys; a paste or a
    // cut is the entry's, so the text it leaves is checked here.
    const bool clipboard = _entry.keyboardEvent(key, action, modifiers);
    if (clipboard)
        mValidFormat = mValueTemp.empty() || checkFormat(mValueTemp, mFormat);
    const bool handled = clipboard || nanogui::TextBox::keyboardEvent(key, scancode, action, modifiers);
    if (handled)
        revalidate();
    // The picker is placed again after every key, handled or not, so moving the caret with the
    // arrow keys switches the field it offers.
    updatePicker(mCursorPos, true);
    return handled;
}

bool NanoguiDateBox::keyboardCharacterEvent(unsigned int codepoint)
{
    // A refused character is reported as handled, so the text box never inserts it.
    if (_entry.refusesCharacter())
        return true;
    const bool handled = nanogui::TextBox::keyboardCharacterEvent(codepoint);
    if (handled)
        revalidate();
    return handled;
}

bool NanoguiDateBox::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    const bool handled = nanogui::TextBox::mouseButtonEvent(p, button, down, modifiers);
    // On release, the caret set by the click decides which field the picker offers.
    if (!down)
        updatePicker(mCursorPos, true);
    return handled;
}

void NanoguiDateBox::draw(NVGcontext* ctx)
{
    nanogui::TextBox::draw(ctx);
    _entry.draw(ctx);
}

void NanoguiDateBox::updatePicker(int cursor, bool show)
{
    if (!_picker)
        return;
    // Without a caret (a box not being edited) no field is chosen.
    if (!show || cursor < 0) {
        _picker->setVisible(false);
        return;
    }
    const auto at = static_cast<size_t>(cursor);
    const size_t i1 = mValueTemp.find('-');
    // The dashes split the fields. In "2015-07-28" the first dash is at 4 and the second at 7, so
    // a caret at 0 to 4 offers years, 5 to 7 months, and 8 on days. In a datetime text the blank
    // at 10 ends the day field, and a caret in the time hides the picker.
    if (_yearsProvider && (i1 == std::string::npos || at <= i1)) {
        displayYears();
        return;
    }
    const size_t i2 = nextAfter(mValueTemp, '-', i1);
    if (_monthsProvider && (i2 == std::string::npos || (i1 < at && at <= i2))) {
        displayMonths();
        return;
    }
    const size_t i3 = nextAfter(mValueTemp, ' ', i2);
    if (i2 < at && _daysProvider && (i3 == std::string::npos || at <= i3)) {
        displayDays();
        return;
    }
    _picker->setVisible(false);
}

std::vector<nanogui::Button*> NanoguiDateBox::preparePickerEntries(size_t count)
{
    // The picker only grows: children beyond count, and any that are not buttons, are hidden and
    // kept for reuse. After a 31-day list, a 12-month list returns the first 12 buttons and hides
    // the other 19.
    while (static_cast<size_t>(_picker->childCount()) < count)
        new nanogui::Button(_picker.get(), "", 0);
    std::vector<nanogui::Button*> buttons;
    const auto& children = _picker->children();
    for (size_t i = 0; i < children.size(); ++i) {
        auto* button = dynamic_cast<nanogui::Button*>(children[i]);
        if (i < count && button != nullptr)
            buttons.push_back(button);
        else
            children[i]->setVisible(false);
    }
    return buttons;
}

template <typename T>
void NanoguiDateBox::showEntries(const std::vector<T>& entries, const std::vector<T>& withData,
                                 const nanogui::Vector2i& size, const std::function<void(T)>& choose)
{
    if (entries.empty()) {
        _picker->setVisible(false);
        return;
    }
    std::vector<nanogui::Button*> buttons = preparePickerEntries(entries.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        const T value = entries[i];
        nanogui::Button* button = buttons[i];
        const bool hasData = std::find(withData.begin(), withData.end(), value) != withData.end();
        button->setTextColor(hasData ? withDataColor : mTheme->mTextColor);
        // The cast makes uint8_t values print as numbers rather than as characters.
        button->setCaption(fmt::format("{}", static_cast<int>(value)));
        button->setFontSize(14);
        button->setFixedSize(size);
        button->setCallback([choose, value] { choose(value); });
        button->setVisible(true);
    }
    _picker->setRelayout(true);
    _picker->setFitToContent(true);
    _picker->setVisible(true);
}

void NanoguiDateBox::displayYears()
{
    _years.clear();
    _yearsWithData.clear();
    _yearsProvider(_years, _yearsWithData);
    showEntries<int16_t>(_years, _yearsWithData, {40, 20}, [this](int16_t year) { setYear(year, true); });
}

void NanoguiDateBox::displayMonths()
{
    _months.clear();
    _monthsWithData.clear();
    _monthsProvider(_months, _monthsWithData, _year);
    showEntries<uint8_t>(_months, _monthsWithData, {20, 20}, [this](uint8_t month) { setMonth(month, true); });
}

void NanoguiDateBox::displayDays()
{
    _days.clear();
    _daysWithData.clear();
    // The year and month are those checkValue last stored; the month is invalid when the edited
    // text's month could not be read.
    _daysProvider(_days, _daysWithData, _year, _month);
    // Choosing a day also hides the picker; a chosen year or month leaves it open.
    showEntries<uint8_t>(_days, _daysWithData, {20, 20}, [this](uint8_t day) {
        setDay(day, true);
        if (_picker)
            _picker->setVisible(false);
    });
}

void NanoguiDateBox::setYear(int16_t year, bool commit)
{
    const size_t i1 = mValueTemp.find('-');
    // The year replaces all text before the first dash. A text without a dash gets the year
    // followed by the year suffix, so "" becomes "2015-01-01" with the default suffix.
    if (i1 != std::string::npos)
        mValueTemp.replace(0, i1, fmt::format("{}", year));
    else
        mValueTemp = fmt::format("{}{}", year, _yearSuffix);
    logMessage(LogLevel::debug, "NanoguiDateBox", "setYear: {} {} {}", year, mValueTemp, mValueTemp);
    if (commit)
        commitValue(mValueTemp);
}

void NanoguiDateBox::setMonth(uint8_t month, bool commit)
{
    const size_t i1 = mValueTemp.find('-');
    const size_t i2 = nextAfter(mValueTemp, '-', i1);
    // "2015" gains "-03-01". "2015-" has its tail replaced, giving "2015-03-01". "2015-07-28" has
    // only the two characters between the dashes replaced, giving "2015-03-28".
    if (i1 == std::string::npos)
        mValueTemp += fmt::format("-{}{}", twoDigits(month), _monthSuffix);
    else if (i2 == std::string::npos)
        mValueTemp.replace(i1 + 1, std::string::npos, twoDigits(month) + _monthSuffix);
    else
        mValueTemp.replace(i1 + 1, i2 - i1 - 1, twoDigits(month));
    logMessage(LogLevel::debug, "NanoguiDateBox", "setMonth: {} {} {}", month, mValueTemp, mValueTemp);
    if (commit)
        commitValue(mValueTemp);
}

void NanoguiDateBox::setDay(uint8_t day, bool commit)
{
    const size_t i2 = nextAfter(mValueTemp, '-', mValueTemp.find('-'));
    // A text without a day field is left as it is (and its commit refused).
    if (i2 != std::string::npos) {
        // A blank after the second dash, as in a datetime text, bounds the day so the time stays:
        // in "2015-07-28 12:00:00" only positions 8 and 9 are replaced. Otherwise the rest of the
        // text becomes the day plus the day suffix.
        const size_t i3 = mValueTemp.find(' ', i2 + 1);
        if (i3 == std::string::npos)
            mValueTemp.replace(i2 + 1, std::string::npos, twoDigits(day) + _daySuffix);
        else
            mValueTemp.replace(i2 + 1, i3 - i2 - 1, twoDigits(day));
    }
    logMessage(LogLevel::debug, "NanoguiDateBox", "setDay: {} {} {}", day, mValueTemp, mValueTemp);
    if (commit)
        commitValue(mValueTemp);
}

bool NanoguiDateBox::parseDay(uint8_t& day)
{
    const size_t i2 = nextAfter(mValueTemp, '-', mValueTemp.find('-'));
    if (i2 == std::string::npos)
        return false;
    const size_t end = std::min(mValueTemp.find(' ', i2 + 1), mValueTemp.size());
    // Leading digits, saturated; no digit reads as 0.
    unsigned value = 0;
    // "2015-07-" reads 0, and "2015-07-3x" reads 3; values stop at 255, the same as invalid.
    for (size_t i = i2 + 1; i < end && mValueTemp[i] >= '0' && mValueTemp[i] <= '9'; ++i)
        value = std::min(255u, value * 10 + static_cast<unsigned>(mValueTemp[i] - '0'));
    _day = static_cast<uint8_t>(value);
    day = _day;
    return true;
}

bool NanoguiDateBox::commitValue(const std::string& text)
{
    // A text that is not a real date is refused, never normalised into
    // another date further on. A refused text leaves no trace: the edited
    // text, and the fields read from it, are again those of the value shown,
    // which the next picker choice or calendar click starts from.
    const bool matches = checkFormat(text, mFormat) && checkValue(text);
    logMessage(LogLevel::debug, "DateBox", "commitValue {} {}", text, matches);
    if (!matches) {
        dropEdit();
        return false;
    }
    const std::string previous = mValue;
    mValue = text;
    // mValue already holds the new text while the callback runs; a false return puts the previous
    // text back and drops the edit.
    if (mCallback && !mCallback(text)) {
        logMessage(LogLevel::debug, "DateBox", "Rollback to {}", previous);
        mValue = previous;
        dropEdit();
        return false;
    }
    mValidFormat = true;
    mCommitted = true;
    return true;
}

} // namespace Vorlanex

#pragma once

#include "ui/widgets/TextEntry.h"

#include <GL/glew.h>

#include <nanogui/textbox.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorlanex {

class NanoguiAnchored;

// An editable date, year-month-day ("2015-07-28"). The text is checked as a
// real Gregorian date after every key, so that only a valid one can be
// committed; an invalid one shows the box's error state. While editing, a
// picker above the box offers the years, months or days of the field under
// the caret, as the owner's providers list them, those with data in orange.
class NanoguiDateBox : public virtual nanogui::TextBox {
public:
    using YearsProvider = std::function<void(std::vector<int16_t>& years, std::vector<int16_t>& withData)>;
    using MonthsProvider =
        std::function<void(std::vector<uint8_t>& months, std::vector<uint8_t>& withData, int16_t year)>;
    using DaysProvider = std::function<void(std::vector<uint8_t>& days, std::vector<uint8_t>& withData, int16_t year,
                                            uint8_t month)>;

    // The month or day read from an invalid text.
    static constexpr uint8_t invalid = 255;

    NanoguiDateBox(nanogui::Widget* parent, int16_t year, uint8_t month, uint8_t day);
    ~NanoguiDateBox() override;

    bool focusEvent(bool focused) override;
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    bool keyboardCharacterEvent(unsigned int codepoint) override;
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    void draw(NVGcontext* ctx) override;

    // Shows a text: both the committed and the edited text.
    virtual void setValue(const std::string& text);
    // Whether the text is a valid date; stores the year, month and day read.
    virtual bool checkValue(const std::string& text);

    // Years outside [first, last] are not valid dates here: they show the
    // error state and are never committed.
    void setYearBounds(int16_t first, int16_t last)
    {
        _firstYear = first;
        _lastYear = last;
    }

    void setYearsProvider(const YearsProvider& provider) { _yearsProvider = provider; }
    void setMonthsProvider(const MonthsProvider& provider) { _monthsProvider = provider; }
    void setDaysProvider(const DaysProvider& provider) { _daysProvider = provider; }

    // Write one field into the edited text, then commit it when asked.
    void setYear(int16_t year, bool commit);
    void setMonth(uint8_t month, bool commit);
    void setDay(uint8_t day, bool commit);
    // Reads the day field of the edited text; false when it has none.
    bool parseDay(uint8_t& day);
    // Commits a text that is a valid date and that the text callback
    // accepts; otherwise the previous value stays, and the edited text is
    // that value again.
    bool commitValue(const std::string& text);

    const std::string& editedText() const { return mValueTemp; }
    bool validFormat() const { return mValidFormat; }
    bool committed() const { return mCommitted; }
    int16_t year() const { return _year; }
    uint8_t month() const { return _month; }
    uint8_t day() const { return _day; }
    // The popup of entries; null when the box was built without a screen.
    NanoguiAnchored* picker() { return _picker.get(); }
    TextEntry& textEntry() { return _entry; }
    const TextEntry& textEntry() const { return _entry; }

    // "32767-12-31": the longest date the box takes.
    static constexpr size_t longestDate = 11;

protected:
    // Texts written after a field into a text that lacks the later fields.
    void setSuffixes(std::string year, std::string month, std::string day);
    // Reads a whole text of decimal digits no greater than max.
    static bool readNumber(std::string_view text, int max, int& value);

private:
    void revalidate();
    // Puts the edited text, and the fields read from it, back to the value shown.
    void dropEdit();
    void updatePicker(int cursor, bool show);
    void displayYears();
    void displayMonths();
    void displayDays();
    std::vector<nanogui::Button*> preparePickerEntries(size_t count);
    template <typename T>
    void showEntries(const std::vector<T>& entries, const std::vector<T>& withData, const nanogui::Vector2i& size,
                     const std::function<void(T)>& choose);

    TextEntry _entry;
    nanogui::ref<NanoguiAnchored> _picker;
    YearsProvider _yearsProvider;
    MonthsProvider _monthsProvider;
    DaysProvider _daysProvider;
    std::vector<int16_t> _years;
    std::vector<uint8_t> _months;
    std::vector<uint8_t> _days;
    std::vector<int16_t> _yearsWithData;
    std::vector<uint8_t> _monthsWithData;
    std::vector<uint8_t> _daysWithData;
    int16_t _year;
    int16_t _firstYear = 0;
    int16_t _lastYear = 32767;
    uint8_t _month;
    uint8_t _day;
    std::string _yearSuffix{"-01-01"};
    std::string _monthSuffix{"-01"};
    std::string _daySuffix;
};

} // namespace Vorlanex

/*
 * Extends the date box with an hh:mm:ss time after a blank. The constructor replaces the base's
 * text, regex, suffixes and maximum length. checkValue checks the date part through the base, then
 * checks the time.
 */
#include "ui/widgets/NanoguiDatetimeBox.h"

#include "runtime/Log.h"

#include <fmt/format.h>

namespace Vorlanex {

NanoguiDatetimeBox::NanoguiDatetimeBox(nanogui::Widget* parent, int16_t year, uint8_t month, uint8_t day,
                                       uint8_t hour, uint8_t minute, uint8_t second)
    : nanogui::TextBox(parent), NanoguiDateBox(parent, year, month, day)
{
    setValue(fmt::format("{}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second));
    setFormat("-?[0-9]+-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    setSuffixes("-01-01 00:00:00", "-01 00:00:00", " 00:00:00");
    textEntry().setMaxLength(longestDatetime);
}

bool NanoguiDatetimeBox::checkValue(const std::string& text)
{
    logMessage(LogLevel::debug, "DatetimeBox", "Check format {}", text);
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return false;
    const bool date = NanoguiDateBox::checkValue(text.substr(0, blank));
    // hh:mm:ss exactly; the checks stop at the first failure.
    const std::string_view time = std::string_view(text).substr(blank + 1);
    const size_t colon = time.find(':');
    int hour = 0;
    int minute = 0;
    int second = 0;
    // In "2015-07-28 12:45:38" the time "12:45:38" has its colon at 2, a size of 8 = 2 + 6 and ':'
    // at 5. Hours above 23, or minutes or seconds above 59, are refused.
    const bool timeValid = colon != std::string_view::npos && readNumber(time.substr(0, colon), 23, hour) &&
                           time.size() == colon + 6 && time[colon + 3] == ':' &&
                           readNumber(time.substr(colon + 1, 2), 59, minute) &&
                           readNumber(time.substr(colon + 4, 2), 59, second);
    return date && timeValid;
}

} // namespace Vorlanex

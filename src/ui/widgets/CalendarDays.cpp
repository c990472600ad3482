/*
 * Gregorian calendar arithmetic for the calendar widgets: a leap-year test and month lengths.
 */
#include "ui/widgets/CalendarDays.h"

namespace Vorlanex {

bool isLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // February of a leap year, e.g. 2024, gets 28 + 1 = 29 days.
    return lengths[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

} // namespace Vorlanex

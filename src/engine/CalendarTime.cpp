#include "engine/CalendarTime.h"

#include <limits>

namespace Vorlanex {

bool breakDownTime(uint64_t t, std::tm& out)
{
    if (t > static_cast<uint64_t>(std::numeric_limits<std::time_t>::max()))
        return false;
    std::time_t seconds = static_cast<std::time_t>(t);
    return localtime_r(&seconds, &out) != nullptr;
}

int64_t calendarSeconds(std::tm fields)
{
    fields.tm_isdst = 0;
    std::time_t seconds = std::mktime(&fields);
    // mktime answers -1 for a failure as well as for the last second of 1969:
    // both lie outside what the timeline can hold.
    return static_cast<int64_t>(seconds);
}

int64_t startOfYear(int year)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mday = 1;
    return calendarSeconds(fields);
}

uint64_t noonOfDay(uint64_t t)
{
    std::tm fields{};
    if (!breakDownTime(t, fields))
        return t;
    fields.tm_hour = 12;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    int64_t noon = calendarSeconds(fields);
    return noon < 0 ? t : static_cast<uint64_t>(noon);
}

} // namespace Vorlanex

#pragma once

#include <cstdint>
#include <ctime>

namespace Vorlanex {

// Calendar conversions in the process's local time, which main sets to UTC.

// Breaks a datetime (seconds) down into calendar fields; false when it is too
// far in the future for the platform's calendar.
bool breakDownTime(uint64_t t, std::tm& out);

// Seconds of the calendar fields (no daylight saving); negative when they lie
// before 1970 or cannot be converted.
int64_t calendarSeconds(std::tm fields);

// 00:00:00 on 1 January of the year.
int64_t startOfYear(int year);

// 12:00:00 of the day that holds t; t itself when t cannot be broken down.
uint64_t noonOfDay(uint64_t t);

} // namespace Vorlanex

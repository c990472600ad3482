#pragma once

namespace Vorlanex {

// Gregorian leap years: every fourth year, except the centuries not
// divisible by 400 (2000 is one, 1900 and 2100 are not).
bool isLeapYear(int year);

// Number of days of a month (1 to 12) in that year; 0 for any other month.
int daysInMonth(int year, int month);

} // namespace Vorlanex

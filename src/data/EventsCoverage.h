#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vorlanex {

// The days that hold data: per year, twelve day masks (January first), bit
// d - 1 of a mask standing for day d.
class EventsCoverage {
public:
    using MonthMasks = std::array<uint32_t, 12>;

    EventsCoverage() = default;
    virtual ~EventsCoverage() = default;
    EventsCoverage(const EventsCoverage&) = default;
    EventsCoverage& operator=(const EventsCoverage&) = default;

    // False when the year is absent.
    bool getDays(uint16_t year, uint8_t month, std::vector<uint8_t>& days) const;
    // False when the year is absent.
    bool getMonths(uint16_t year, std::vector<uint8_t>& months) const;
    // True when the list is not empty afterwards.
    bool getYears(std::vector<uint16_t>& years) const;

    // Marks one day (month 1-12, day 1-31), creating the year when missing.
    void markDay(uint16_t year, uint8_t month, uint8_t day);

    // Combines coverages by name: "union" or "intersection". False for any other name.
    static bool combine(const std::vector<EventsCoverage>& coverages, const std::string& mode, EventsCoverage& out);
    static void unite(const std::vector<EventsCoverage>& coverages, EventsCoverage& out);
    static void intersect(const std::vector<EventsCoverage>& coverages, EventsCoverage& out);

    std::map<uint16_t, MonthMasks> years;
};

} // namespace Vorlanex

/*
 * Reads and builds per-year day masks and merges several coverages: union ORs masks year by year,
 * while intersection ANDs them and keeps only years found in every input with at least one day
 * left. The getters append to the caller's vector without clearing it.
 */
#include "data/EventsCoverage.h"

namespace Vorlanex {

bool EventsCoverage::getDays(uint16_t year, uint8_t month, std::vector<uint8_t>& days) const
{
    auto found = years.find(year);
    if (found == years.end())
        return false;
    // A year that exists with a month outside 1-12 still reports true but adds no days.
    if (month < 1 || month > 12)
        return true;
    uint32_t mask = found->second[month - 1];
    // Each set bit gives one day, e.g. a mask of 0b101 gives days 1 and 3; bit 31 is never read.
    for (uint8_t day = 1; day <= 31; ++day) {
        if (mask & (1u << (day - 1)))
            days.push_back(day);
    }
    return true;
}

bool EventsCoverage::getMonths(uint16_t year, std::vector<uint8_t>& months) const
{
    auto found = years.find(year);
    if (found == years.end())
        return false;
    for (uint8_t month = 1; month <= 12; ++month) {
        if (found->second[month - 1] != 0)
            months.push_back(month);
    }
    return true;
}

bool EventsCoverage::getYears(std::vector<uint16_t>& out) const
{
    for (const auto& entry : years)
        out.push_back(entry.first);
    // Also true when the vector already held entries; years come out ascending, in map order.
    return !out.empty();
}

void EventsCoverage::markDay(uint16_t year, uint8_t month, uint8_t day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return;
    // try_emplace adds zeroed masks only for a new year, so days already marked in that year are
    // kept.
    auto inserted = years.try_emplace(year, MonthMasks{});
    inserted.first->second[month - 1] |= 1u << (day - 1);
}

bool EventsCoverage::combine(const std::vector<EventsCoverage>& coverages, const std::string& mode,
                             EventsCoverage& out)
{
    if (mode == "union") {
        unite(coverages, out);
        return true;
    }
    if (mode == "intersection") {
        intersect(coverages, out);
        return true;
    }
    return false;
}

void EventsCoverage::unite(const std::vector<EventsCoverage>& coverages, EventsCoverage& out)
{
    for (const auto& coverage : coverages) {
        for (const auto& [year, masks] : coverage.years) {
            // A year new to out takes the masks whole; out is not cleared first, so its earlier
            // days stay in the union.
            auto inserted = out.years.try_emplace(year, masks);
            if (inserted.second)
                continue;
            for (size_t month = 0; month < 12; ++month)
                inserted.first->second[month] |= masks[month];
        }
    }
}

void EventsCoverage::intersect(const std::vector<EventsCoverage>& coverages, EventsCoverage& out)
{
    // An empty list returns at once and leaves out untouched.
    if (coverages.empty())
        return;
    EventsCoverage result = coverages.front();
    for (size_t i = 1; i < coverages.size(); ++i) {
        EventsCoverage next;
        for (const auto& [year, masks] : result.years) {
            auto other = coverages[i].years.find(year);
            if (other == coverages[i].years.end())
                continue;
            MonthMasks anded{};
            bool any = false;
            for (size_t month = 0; month < 12; ++month) {
                // E.g. January masks 0b110 and 0b011 leave 0b010, day 2 only; a year whose twelve
                // masks all end at zero is dropped.
                anded[month] = masks[month] & other->second[month];
                any = any || anded[month] != 0;
            }
            if (any)
                next.years.emplace(year, anded);
        }
        result = std::move(next);
    }
    out = std::move(result);
}

} // namespace Vorlanex

#pragma once

#include "data/EventsCoverage.h"

#include <GL/glew.h>
#include <nanogui/widget.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace nanogui {
class Button;
}

namespace Vorlanex {

class NanoguiCalendar;

// A strip of year calendars between two arrows, as many as its width holds,
// showing consecutive years around a centre year kept inside the year
// bounds. It follows the current date, colours each year and month by the
// data it holds, and reports when the current year enters or leaves it. The
// arrows scroll it by a whole strip.
class NanoguiCalendarsTimeline : public virtual nanogui::Widget {
public:
    explicit NanoguiCalendarsTimeline(nanogui::Widget* parent);

    // Each stores the size or width, then fits the strip to the width.
    void setSize(const nanogui::Vector2i& size);
    void setWidth(int width);
    void setFixedSize(const nanogui::Vector2i& size);
    void setFixedWidth(int width);

    // Makes as many calendars as the width holds and spreads them over it;
    // a width too small for any changes nothing.
    void resize(int width);
    void setYearBounds(uint16_t minYear, uint16_t maxYear);
    // Centres the strip on the year when it is out of view, or when forced.
    void setCurrent(uint16_t year, uint8_t month, uint8_t day, bool force);
    // Recolours the calendars from the two coverages.
    void refresh();
    void scrollLeft();
    void scrollRight();

    // The centre closest to year whose whole strip of count years fits in
    // the bounds (when they span that many).
    static uint16_t adaptYear(uint16_t minYear, uint16_t maxYear, uint64_t count, uint16_t year);

    uint64_t count() const { return _count; }
    uint16_t centreYear() const { return _centreYear; }
    // The first year shown; the strip shows count() years from it.
    int firstYear() const;
    bool currentYearVisible() const { return inView(_year); }
    uint16_t minYear() const { return _minYear; }
    uint16_t maxYear() const { return _maxYear; }
    // Every calendar made so far, in display order; those past count() are hidden.
    const std::vector<NanoguiCalendar*>& calendars() const { return _calendars; }
    nanogui::Widget* container() const { return _container; }
    nanogui::Button* leftButton() const { return _leftButton; }
    nanogui::Button* rightButton() const { return _rightButton; }

    EventsCoverage unionCoverage;
    EventsCoverage intersectionCoverage;
    std::function<void(uint16_t year)> yearCallback;
    std::function<void(uint16_t year, uint8_t month)> monthCallback;
    // The current year entered (true) or left (false) the strip.
    std::function<void(bool visible)> visibilityCallback;

private:
    bool inView(int year) const;
    void updateArrows();
    void scrollBy(int years);
    void reportVisibility(bool before);

    int _spacing = 3;
    uint16_t _minYear = 1970;
    uint16_t _maxYear = 9999;
    uint16_t _year = 1970;
    uint8_t _month = 1;
    uint8_t _day = 1;
    uint64_t _count = 0;
    uint16_t _centreYear = 2000;
    std::vector<NanoguiCalendar*> _calendars;
    nanogui::Widget* _container = nullptr;
    nanogui::Button* _leftButton = nullptr;
    nanogui::Button* _rightButton = nullptr;
};

} // namespace Vorlanex

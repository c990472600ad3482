#pragma once

#include "ui/widgets/NanoguiDateBox.h"

namespace Vorlanex {

// An editable date and time, "2015-07-28 12:45:38": a date box whose text
// also holds hours, minutes and seconds, checked as a real time.
class NanoguiDatetimeBox : public virtual NanoguiDateBox {
public:
    NanoguiDatetimeBox(nanogui::Widget* parent, int16_t year, uint8_t month, uint8_t day, uint8_t hour,
                       uint8_t minute, uint8_t second);

    bool checkValue(const std::string& text) override;

    // "32767-12-31 23:59:59": the longest datetime the box takes.
    static constexpr size_t longestDatetime = 20;
};

} // namespace Vorlanex

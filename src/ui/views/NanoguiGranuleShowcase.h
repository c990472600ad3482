#pragma once

#include "data/GranuleInfo.h"
#include "ui/widgets/NanoguiScrollableWithTitle.h"

#include <cstdint>
#include <functional>

namespace Vorlanex {

class NanoguiAttribute;

// The side menu's panel showing everything known about one picked granule
// variable: its collection and variable with their tags, the granule's
// attributes, its resolutions (the one shown on the globe highlighted) and a
// calendar per year in which its collection holds data, whose months and
// years report a click.
class NanoguiGranuleShowcase : public NanoguiScrollableWithTitle {
public:
    explicit NanoguiGranuleShowcase(nanogui::Widget* parent);

    // Fills the panel; a granule whose collection holds no data leaves the
    // previous content in place.
    void displayInfo(const GranuleInfo& info);

    void draw(NVGcontext* ctx) override;

    nanogui::Label* collectionLabel = nullptr;
    nanogui::Widget* collectionTags = nullptr;
    nanogui::Label* variableLabel = nullptr;
    nanogui::Label* unitsLabel = nullptr;
    nanogui::Widget* variableTags = nullptr;
    NanoguiAttribute* dataIdRow = nullptr;
    NanoguiAttribute* dataModelRow = nullptr;
    NanoguiAttribute* startRow = nullptr;
    NanoguiAttribute* stopRow = nullptr;
    NanoguiAttribute* titleRow = nullptr;
    NanoguiAttribute* institutionRow = nullptr;
    NanoguiAttribute* commentRow = nullptr;
    NanoguiAttribute* fileIdRow = nullptr;
    NanoguiAttribute* productVersionRow = nullptr;
    NanoguiAttribute* latMinRow = nullptr;
    NanoguiAttribute* latMaxRow = nullptr;
    NanoguiAttribute* lonMinRow = nullptr;
    NanoguiAttribute* lonMaxRow = nullptr;
    NanoguiAttribute* creatorEmailRow = nullptr;
    NanoguiAttribute* stationRow = nullptr;
    NanoguiAttribute* platformRow = nullptr;
    NanoguiAttribute* sensorRow = nullptr;
    nanogui::Widget* resolutionsBox = nullptr;
    nanogui::Widget* datesBox = nullptr;
    std::function<void(uint16_t year, uint8_t month)> monthCallback;
    std::function<void(uint16_t year)> yearCallback;
};

} // namespace Vorlanex

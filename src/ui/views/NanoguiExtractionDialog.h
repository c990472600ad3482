#pragma once

#include "data/RenderableId.h"
#include "engine/ExtractionBucket.h"
#include "ui/widgets/NanoguiScrollableWithTitle.h"

#include <nanogui/button.h>
#include <nanogui/label.h>

#include <functional>
#include <map>
#include <string>

namespace Vorlanex {

// The side menu's panel listing the granules of the last extraction, with
// two buttons that ask the processing server to save the extracted data.
// It only lists and reports the presses.
class NanoguiExtractionDialog : public NanoguiScrollableWithTitle {
public:
    explicit NanoguiExtractionDialog(nanogui::Widget* parent);

    // Replaces the rows with one per extracted granule, named by the last
    // piece of its URI.
    void displayExtraction(const std::map<RenderableId, ExtractionBucket>& extractions);

    nanogui::Button* pngButton = nullptr;
    std::function<void()> pngCallback;
    nanogui::Button* objectButton = nullptr;
    std::function<void()> objectCallback;
    nanogui::Widget* saveBox = nullptr;
    // Whether the last save worked, under the buttons.
    nanogui::Label* statusLabel = nullptr;
    // Shows what became of a save: ok in green, otherwise in red, on as
    // many lines as the text needs.
    void showStatus(const std::string& text, bool ok);

private:
    void fitStatus();
};

} // namespace Vorlanex

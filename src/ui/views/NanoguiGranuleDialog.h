#pragma once

#include "data/GranuleInfo.h"
#include "data/RenderableId.h"

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <functional>

namespace Vorlanex {

class NanoguiAttribute;

// The contextual menu's dialog of a picked granule: its collection, granule,
// variable and time coverage, and two actions on it, which only report the
// picked id.
class NanoguiGranuleDialog : public virtual nanogui::Widget {
public:
    using Callback = std::function<void(const RenderableId&)>;

    explicit NanoguiGranuleDialog(nanogui::Widget* parent);

    // Shows the granule; rows without a value are hidden.
    void enable(const RenderableId& id, const GranuleInfo& info);
    void disable();

    void draw(NVGcontext* ctx) override;

    nanogui::Widget* buttonsRow = nullptr;
    NanoguiAttribute* collectionRow = nullptr;
    NanoguiAttribute* granuleRow = nullptr;
    NanoguiAttribute* variableRow = nullptr;
    NanoguiAttribute* timeCoverageRow = nullptr;
    Callback infoCallback;
    Callback centerTimelineCallback;
    RenderableId pickedId;
};

} // namespace Vorlanex

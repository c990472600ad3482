#pragma once

#include "WidgetFixture.h"

#include "app/EngineCallbacks.h"
#include "data/Colormap.h"
#include "data/VariableId.h"
#include "engine/Engine.h"
#include "engine/FakeTimelineView.h"
#include "support/EngineServices.h"
#include "ui/views/NanoguiRenderingMenu.h"

#include <cstdint>

namespace Vorlanex {
class NanoguiAdvancedRenderingControl;
class NanoguiCollectionsControl;
class NanoguiRenderingWidget;
class NanoguiSourcesControl;
} // namespace Vorlanex

namespace DataPanelsTests {

using Vorlanex::VariableId;
using WidgetTests::Rgb;
using WidgetTests::Shot;

constexpr uint64_t kMarch7Noon = 1741348800; // the demo source has data on that day
// The demo source's variables once it is the second source.
const VariableId kSst{2, 1, 1};
const VariableId kWindArrows{2, 2, 1};
const VariableId kWindBarbs{2, 2, 2};
const VariableId kDrifters{2, 3, 1};
const VariableId kSwath{2, 4, 1};

// The colour of the table at a fraction (0 first colour, 1 last) of a bar
// drawn from it.
Rgb colourAt(const Vorlanex::Colormap& table, float fraction);

// The data panels as the application builds them on its screen (the
// rendering menu with its list, the palette panel, the catalogue and the
// sources panel, each placed apart in the window), their controllers in the
// engine on the demo plug-ins, and the application's callbacks between them.
class DataPanelsFixture : public WidgetTests::WidgetFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the demo source, as the application does at start-up.
    void addDemoSource();
    // Ticks or unticks a variable as a control client does.
    void select(const VariableId& id, bool selected);
    // The row of a rendered variable; null when it has none.
    Vorlanex::NanoguiRenderingWidget* rowOf(const VariableId& id) const;
    Vorlanex::RenderingCfg* cfgOf(const VariableId& id);
    // Whether the list shows the variables' rows in that order, top first.
    ::testing::AssertionResult rowsInOrder(const std::vector<VariableId>& ids) const;

    Vorlanex::TestSupport::EngineServices services;
    Vorlanex::TestSupport::FakeTimelineView timelineView;
    Vorlanex::Engine engine;
    Vorlanex::EngineCallbacks callbacks;
    Vorlanex::NanoguiRenderingMenu menu;
    // Owned by the screen.
    Vorlanex::NanoguiAdvancedRenderingControl* palette = nullptr;
    Vorlanex::NanoguiCollectionsControl* catalogue = nullptr;
    Vorlanex::NanoguiSourcesControl* sources = nullptr;
};

} // namespace DataPanelsTests

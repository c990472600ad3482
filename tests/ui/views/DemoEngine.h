#pragma once

#include "app/Application.h"
#include "app/EngineCallbacks.h"
#include "app/TickingCatalogue.h"
#include "data/GranuleInfo.h"
#include "data/RenderableId.h"
#include "data/VariableId.h"
#include "engine/FakeRenderingViews.h"
#include "engine/FakeTimelineView.h"
#include "support/EngineServices.h"
#include "support/TempDir.h"

#include <cstdint>

namespace ViewTests {

constexpr uint64_t kMarch7Noon = 1741348800; // the demo source has data around it
const Vorlanex::VariableId kSst{2, 1, 1};    // the demo sea surface temperature
const Vorlanex::VariableId kWind{2, 2, 1};   // the demo surface wind as arrows

// The application's engine on the demo plug-ins, wired as main wires it for
// the data road (catalogue ticks, time changes), so that a picked granule's
// records are the engine's own. The 3-D view is the given one (a fake one by
// default); without a data worker nothing is loaded, but the engine knows
// what it would show.
class DemoEngine {
public:
    DemoEngine() = default;
    ~DemoEngine();

    // False when the demo source could not be added.
    bool start(Vorlanex::IMapView* view = nullptr, const std::string& colormaps = "");
    // Starts the data worker, so that ticked data is loaded.
    bool startLoading();
    // Ticks the variable, sets the datetime and gives a granule the engine
    // shows for it; false when there is none.
    bool pick(const Vorlanex::VariableId& variable, uint64_t t, Vorlanex::RenderableId& id);
    // The records the granule dialog and the showcase are fed.
    bool info(const Vorlanex::RenderableId& id, Vorlanex::GranuleInfo& out);

    Vorlanex::TestSupport::TempDir noColormaps;
    Vorlanex::TestSupport::EngineServices services;
    Vorlanex::TestSupport::TickingCatalogue catalogue;
    Vorlanex::TestSupport::FakeListView list;
    Vorlanex::TestSupport::FakeTimelineView timelineView;
    Vorlanex::EngineCallbacks callbacks;
    Vorlanex::Application application; // its pools stop before the views go
};

} // namespace ViewTests

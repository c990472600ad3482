#pragma once

#include "GlobeBenchWindow.h"

#include "app/Application.h"
#include "app/EngineCallbacks.h"
#include "app/TickingCatalogue.h"
#include "engine/DummyMetadataStore.h"
#include "engine/FakeRenderingViews.h"
#include "engine/FakeTimelineView.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "globe/Pickable.h"

#include <vector>

namespace GlobeBench {

// The engine on the demo plug-ins, wired as the application wires it, with
// the globe view of the benchmark window: a tick in the catalogue goes the
// whole road to the scene.
struct DemoRoad {
    DemoRoad();
    ~DemoRoad();

    // The entities of the variable's collection in the scene.
    std::vector<Pickable*> shown(const Vorlanex::VariableId& variable);

    View view;
    Vorlanex::DummyMetadataStore metadata;
    Vorlanex::InMemoryDataStore store;
    Vorlanex::PluginsLoaderImpl loader;
    Vorlanex::TestSupport::TickingCatalogue catalogue;
    Vorlanex::TestSupport::FakeListView list;
    Vorlanex::TestSupport::FakeTimelineView timelineView;
    Vorlanex::EngineCallbacks callbacks;
    Vorlanex::Application application;
};

} // namespace GlobeBench

#pragma once

#include "data/RenderableId.h"
#include "data/RenderingCfg.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class DataSet;

namespace Vorlanex {

enum class DisplayJobKind : uint8_t { SetRenderSet = 0, SetData = 1, SetConfig = 2, Prune = 3 };

// One change of what is shown, handed from the engine to the main thread.
struct DisplayJob {
    DisplayJobKind kind = DisplayJobKind::SetRenderSet;
    // GPU-ready data of a SetData job; null for the other kinds and for a
    // SetData job that carries a polyline. Shared so that a job replaced or
    // drained before it reaches the scene frees its data.
    std::shared_ptr<DataSet> dataSet;
    std::vector<glm::dvec2> polylinePoints;
    std::vector<float> polylineValues;
    std::vector<bool> polylineMask; // true where the value is not the fill value
    RenderingCfg cfg;
    // A SetData job points at the registry's configuration, which lives for the
    // whole run: its content is copied on the main thread, which alone changes
    // it, when the job is applied (takeCurrentCfg).
    const RenderingCfg* sourceCfg = nullptr;
    RenderableId renderableId;
    float resolution = 0.f; // of the granule resolution a SetData job carries
    std::set<RenderableId> renderSet;

    // Main thread only: cfg becomes the configuration as it is now.
    void takeCurrentCfg()
    {
        if (sourceCfg != nullptr)
            cfg = *sourceCfg;
    }
};

} // namespace Vorlanex

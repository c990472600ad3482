#pragma once

#include "engine/ColormapManager.h"
#include "gl/RendererResources.h"
#include "globe/MapRenderer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace GlobeBench {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The demo workspace's shaders, colormaps and globe image.
const RendererResources& resources();
Vorlanex::ColormapManager& colormaps();

// A globe view on the benchmark window, as the program makes it.
struct View {
    View();
    // False, with the benchmark marked as failed, when the view could not be made.
    bool ready(benchmark::State& state);
    std::unique_ptr<MapRenderer> renderer;
};

} // namespace GlobeBench

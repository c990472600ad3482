#pragma once

#include <cstdint>

// The data kind of a scene node: the row of the colour table.
enum class RendererKind : uint32_t {
    Raster = 0,
    Barbs = 1,
    Arrows = 2,
    LocalStreamlines = 3,
    UVStreamlines = 4,
    NoRenderer = 5,
    Trajectory = 6,
    Polyline = 7,
    Polygon = 8,
    Globe = 9,
    RasterRGB = 10,
    ScreenQuad = 11,
};

constexpr uint32_t kRendererKinds = 12;

// The column of the colour table.
enum class ColorMode : uint32_t {
    FalseColors = 0, // the configuration has a colormap texture
    Native = 1,      // only the globe, RGB rasters and screen quads answer it
    UniformColor = 2,
};

constexpr uint32_t kColorModes = 3;

#pragma once

#include "gl/Enums.h"

#include <cstdint>

namespace OGL {

// How a vertex array is drawn: mode 0 arrays, 1 indexed; any other mode draws nothing.
class DrawMode {
public:
    virtual ~DrawMode() = default;

    virtual void draw() = 0;
    // Draws inside a transform-feedback pass capturing points.
    virtual void drawWithFeedback() = 0;
    // Arrays only; an indexed draw mode draws nothing.
    virtual void drawRange(int first, int rangeCount) = 0;

    int mode = 0;
    Primitive primitive = Primitive::Triangles;
    ComponentType indexType = ComponentType::UnsignedInt;
    // Vertices or indices.
    int count = 0;
};

} // namespace OGL

#pragma once

#include "data/RenderableId.h"
#include "engine/ExtractionBucket.h"
#include "renderers/ProgramHolder.h"

#include <glm/vec2.hpp>

#include <map>
#include <vector>

namespace OGL {
class Context;
class FrameBuffer;
}
class EditablePolygon;
class IScene;
class Node;

// The off-screen target of the extraction inside a polygon: every renderable
// of the buckets draws its raw values there, masked by the polygon through
// the stencil buffer, and the rectangle of pixels around the polygon is read
// back into its bucket.
class Extractor {
public:
    using Buckets = std::map<Vorlanex::RenderableId, Vorlanex::ExtractionBucket>;

    // A target of width x height (RGBA floats, depth and stencil) and the
    // program that draws the polygon's mask.
    Extractor(OGL::Context* context, int width, int height);
    ~Extractor();
    Extractor(const Extractor&) = delete;
    Extractor& operator=(const Extractor&) = delete;

    void resize(int width, int height);
    // Each bucket ends up with a crop of 4 floats a pixel: its raw values
    // inside the polygon, its fill values elsewhere, with the polygon's outline
    // and ground control points. A bucket whose renderable has no value inside
    // the polygon on screen is removed.
    void extractInPolygon(OGL::Context* context, IScene& scene, EditablePolygon& polygon,
                          const glm::ivec2& viewport, Buckets& buckets);

    OGL::FrameBuffer* frameBuffer = nullptr; // owned
    std::vector<Node*> nodes;                // owned; none yet

private:
    // Fills the stencil buffer with the polygon where it is visible; the depth
    // buffer holds the globe, so data on the far side never passes.
    void drawMask(OGL::Context* context, EditablePolygon& polygon, const glm::mat4& m);

    ProgramHolder _maskProgram;
    int _mvpLocation = -1;
    int _colorLocation = -1;
};

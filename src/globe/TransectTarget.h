#pragma once

#include "data/RenderableId.h"
#include "engine/ExtractionBucket.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <vector>

namespace OGL {
class Context;
class FrameBuffer;
}
namespace Vorlanex {
class Image;
}
class EditablePolyline;
class IScene;

// The off-screen target and working data of the extraction along a polyline:
// one sample per screen pixel of its path, read from each renderable's raw
// values on screen.
class TransectTarget {
public:
    using Buckets = std::map<Vorlanex::RenderableId, Vorlanex::ExtractionBucket>;
    // More samples than this along the whole path are not taken: far more
    // than any screen shows. A longer path on screen (its vertices far apart
    // at a close view) is sampled more sparsely, evenly along its length.
    static constexpr unsigned kMaxSamples = 1u << 20;

    TransectTarget(OGL::Context* context, int width, int height);
    ~TransectTarget();
    TransectTarget(const TransectTarget&) = delete;
    TransectTarget& operator=(const TransectTarget&) = delete;

    void resize(int width, int height);
    // The polyline's own bucket gets the mask of the valid samples (1 visible
    // and on screen, else 0), uri "mask" and fill value -1; every other bucket
    // with a value along the path gets one pixel of 4 floats per sample. The
    // others are removed.
    void extractAlongPolyline(OGL::Context* context, IScene& scene, EditablePolyline& polyline,
                              const glm::ivec2& viewport, Buckets& buckets);

    OGL::FrameBuffer* frameBuffer = nullptr;                   // owned
    std::map<Vorlanex::RenderableId, Vorlanex::Image*> images; // read-backs of the current extraction, owned
    std::vector<glm::vec3> points;                             // the resampled path of the last extraction

private:
    void resamplePath(const std::vector<glm::vec3>& vertices, float metresPerPixel);
    void clearImages();
};

#pragma once

#include "renderers/ProgramHolder.h"

#include <glm/vec2.hpp>

#include <memory>
#include <random>
#include <vector>

namespace OGL {
class Context;
class DrawMode;
}
class DataSet;
class GlobeVisibility;
class IWorldVisibility;
class StreamlinesData;

// Re-seeding and advection of the streamlines of local data sets, whose points
// are longitude and latitude in radians: particles are seeded over the visible
// part of the globe, a batch per frame. Owned by a local streamline renderer.
class LocalStreamlinePhysics {
public:
    static constexpr size_t kScratchPoints = 10000;

    LocalStreamlinePhysics();
    ~LocalStreamlinePhysics();
    LocalStreamlinePhysics(const LocalStreamlinePhysics&) = delete;
    LocalStreamlinePhysics& operator=(const LocalStreamlinePhysics&) = delete;

    // The visibility is the globe's (a GlobeVisibility); without one nothing is re-seeded.
    void init(OGL::Context* context, IWorldVisibility* worldVisibility);
    // The next floor(10000 / streamlineLength) particles from the respawn
    // cursor, all points of each at one new place.
    void respawn(StreamlinesData& data);
    // One step of the field, by transform feedback.
    void run(OGL::Context* context, StreamlinesData& data, DataSet& dataSet, float rangeMax);

    GlobeVisibility* visibility = nullptr; // not owned
    ProgramHolder program;
    std::unique_ptr<OGL::DrawMode> drawMode;
    std::vector<glm::vec2> scratch;

private:
    // Two parameters in [0, 1] gathered around the middle of the view.
    glm::vec2 gathered();

    std::mt19937 _engine;
};

// Re-seeding and advection of the streamlines of global data sets, whose
// points are places (u, v) of the data image: particles are seeded in the
// visible rectangles of the GCP grid, more of them the closer the view.
// Owned by a global streamline renderer.
class UVStreamlinePhysics {
public:
    static constexpr size_t kScratchPoints = 10000;

    UVStreamlinePhysics();
    ~UVStreamlinePhysics();
    UVStreamlinePhysics(const UVStreamlinePhysics&) = delete;
    UVStreamlinePhysics& operator=(const UVStreamlinePhysics&) = delete;

    void init(OGL::Context* context);
    void respawn(OGL::Context* context, StreamlinesData& data, DataSet& dataSet);
    void run(OGL::Context* context, StreamlinesData& data, DataSet& dataSet, float rangeMax);

    ProgramHolder program;
    std::unique_ptr<OGL::DrawMode> drawMode;
    std::vector<glm::vec2> scratch;
};

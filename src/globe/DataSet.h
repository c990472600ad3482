#pragma once

#include "data/Image.h"
#include "globe/Pickable.h"
#include "globe/Tile.h"
#include "globe/VisibleRegion.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace OGL {
class Mesh;
}
class StreamlinesData;
class VectorFieldData;

// One loaded granule variable ready for the GPU. GPUDataBuilder fills it on the
// data worker without any GL call; the main thread builds its mesh when the
// scene takes it, and destroys it there.
class DataSet : public Pickable {
public:
    DataSet();
    // Main thread only once the mesh exists (GL objects).
    ~DataSet() override;

    void draw(OGL::Context* context) override;
    // Binds the mask (unit 1) to unit 0, never the data.
    void drawForPicking(OGL::Context* context) override;

    // Takes ownership.
    void appendTile(Tile* tile);
    // The GCPs on the unit sphere and a mesh that follows the grid, textured
    // with the data (unit 0) and the mask (unit 1).
    void buildMesh(OGL::Context* context);

    uint32_t width = 0;
    uint32_t height = 0;
    float resolution = 0.f; // metres per grid cell of the loaded resolution
    uint32_t channels = 0;
    std::unique_ptr<Vorlanex::Image> data;
    std::unique_ptr<Vorlanex::Image> mask; // one 8-bit channel: 255 valid, 0 invalid
    std::vector<float> offsets;            // per channel: physical = raw x scale + offset
    std::vector<float> scaleFactors;
    float glFactor = 1.f; // 255 for 8-bit data
    std::vector<float> lons; // per GCP, degrees
    std::vector<float> lats;
    uint32_t gcpRows = 0;
    uint32_t gcpCols = 0;
    glm::vec4 corners[4]{};
    glm::vec4 center{0.f};
    glm::vec3 normal{0.f};
    glm::vec4 diagonalMidpoint{0.f};
    std::vector<uint16_t> gcpI; // pixel column of each GCP
    std::vector<uint16_t> gcpJ; // pixel row of each GCP
    std::unique_ptr<OGL::Mesh> mesh;
    std::vector<std::unique_ptr<Tile>> tiles;
    float bbox[4] = {0.f, 0.f, 0.f, 0.f}; // lonMin, latMin, lonMax, latMax, degrees
    bool xInverted = false;
    bool yInverted = false;
    // Made by the facade when the data set is drawn as streamlines, or as
    // arrows or wind barbs; null otherwise.
    std::unique_ptr<StreamlinesData> streamlinesData;
    std::unique_ptr<VectorFieldData> vectorFieldData;
    std::vector<glm::vec3> vertices; // the GCPs on the unit sphere, row-major
    bool local = false;
    bool xSeamless = false;
    bool ySeamless = false;
    std::vector<VisibleRegion> visibleRegions;
};

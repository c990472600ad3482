/*
 * Builds and draws the sprite mesh of a data set's ground control points: build turns each point
 * into six vertices carrying its place on the sphere, its image coordinate and a sprite corner,
 * and draw replays that mesh.
 */
#include "renderers/VectorFieldData.h"

#include "gl/DrawMode.h"
#include "gl/Mesh.h"
#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/VertexArrayObject.h"
#include "globe/DataSet.h"
#include "globe/Ellipsoid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <vector>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Two triangles covering the sprite square, one corner per vertex.
constexpr float kCorners[6][2] = {{-1.f, 1.f}, {1.f, 1.f}, {1.f, -1.f}, {1.f, -1.f}, {-1.f, -1.f}, {-1.f, 1.f}};

} // namespace

VectorFieldData::VectorFieldData() = default;
VectorFieldData::~VectorFieldData() = default;

std::unique_ptr<VectorFieldData> VectorFieldData::build(OGL::Context* context, const DataSet& dataSet)
{
    // Only points present in every array and inside the grid are used: arrays of 100 entries with
    // a 9 by 10 grid give 90 points.
    const size_t count = std::min({dataSet.lons.size(), dataSet.lats.size(), dataSet.gcpI.size(),
                                   dataSet.gcpJ.size(), size_t{dataSet.gcpRows} * dataSet.gcpCols});
    if (count == 0)
        return nullptr;
    // A zero width or height maps every coordinate to 0 instead of dividing by zero.
    const float invWidth = dataSet.width > 0 ? 1.f / static_cast<float>(dataSet.width) : 0.f;
    const float invHeight = dataSet.height > 0 ? 1.f / static_cast<float>(dataSet.height) : 0.f;
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<float> corners;
    // Six vertices per point: 18 position floats, 12 texture floats and 12 corner floats.
    positions.reserve(count * 18);
    texCoords.reserve(count * 12);
    corners.reserve(count * 12);
    for (size_t k = 0; k < count; ++k) {
        // Normalized, so each position lies on the unit sphere whatever the ellipsoid scaling.
        const glm::vec3 point = glm::normalize(
            ELLIPSOID_RADII.radiiSquared *
            lonLatToCartesian(dataSet.lons[k] * kDegreesToRadians, dataSet.lats[k] * kDegreesToRadians));
        // Pixel index to texture coordinate: column 512 of a 1024-wide image gives 0.5.
        const float u = static_cast<float>(dataSet.gcpI[k]) * invWidth;
        const float v = static_cast<float>(dataSet.gcpJ[k]) * invHeight;
        for (const auto& corner : kCorners) {
            positions.insert(positions.end(), {point.x, point.y, point.z});
            texCoords.insert(texCoords.end(), {u, v});
            corners.insert(corners.end(), {corner[0], corner[1]});
        }
    }

    const auto vertices = static_cast<uint32_t>(count * 6);
    OGL::MeshDesc desc;
    desc.positions = {vertices, 3, OGL::ComponentType::Float, positions.data()};
    desc.texCoords = {vertices, 2, OGL::ComponentType::Float, texCoords.data()};
    desc.attributes.push_back({2, {vertices, 2, OGL::ComponentType::Float, corners.data()}});
    desc.primitive = OGL::Primitive::Triangles;
    auto data = std::make_unique<VectorFieldData>();
    data->mesh.reset(OGL::MeshBuilder::build(desc, context));
    // A failed mesh build yields null, as a data set without points does.
    if (!data->mesh)
        return nullptr;
    data->vertexCount = vertices;
    return data;
}

void VectorFieldData::draw()
{
    mesh->vao->bind();
    mesh->drawMode->draw();
    mesh->vao->unbind();
}

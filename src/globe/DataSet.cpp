/*
 * Turns a loaded granule's ground control points into a textured triangle mesh on the unit sphere
 * and draws it. buildMesh converts each GCP's longitude and latitude to a point and scales its
 * pixel column and row into texture coordinates. It then samples the grid to choose the winding
 * whose normals point away from the centre, and hands positions, coordinates, indices and up to
 * two textures to the mesh builder. draw binds every texture the mesh holds, while drawForPicking
 * binds only the mask. The mesh keeps only raw texture pointers, so both rebuilding and
 * destruction destroy and delete them by hand.
 */
#include "globe/DataSet.h"

#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/Mesh.h"
#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/Texture.h"
#include "gl/VertexArrayObject.h"
#include "globe/Ellipsoid.h"
#include "renderers/StreamlinesData.h"
#include "renderers/VectorFieldData.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Creates a texture, uploads the image and sets clamped sampling with the given filter; the result
// is kept in the mesh's texture map and deleted by the next buildMesh or the destructor.
OGL::Texture* textureOf(OGL::Context* context, const Vorlanex::Image& image, OGL::FilterMode filter)
{
    OGL::Texture* texture = context->createTexture(2);
    texture->create();
    texture->allocateFromImage(image);
    texture->setSampling(OGL::WrapMode::ClampToEdge, filter);
    return texture;
}

} // namespace

// Loaded granule data: pickable, and destroyed when pruned.
DataSet::DataSet() : Pickable(Vorlanex::RenderableId(), PickableFlag | LoadedData) {}

DataSet::~DataSet()
{
    // The renderer data go first, then every texture is destroyed and deleted before the mesh that
    // lists them is released.
    streamlinesData.reset();
    vectorFieldData.reset();
    if (mesh) {
        for (auto& [unit, texture] : mesh->textures) {
            texture->destroy();
            delete texture;
        }
        mesh.reset();
    }
}

void DataSet::draw(OGL::Context* context)
{
    if (!mesh)
        return;
    for (auto& [unit, texture] : mesh->textures)
        context->bindTexture(unit, texture);
    mesh->vao->bind();
    mesh->drawMode->draw();
    mesh->vao->unbind();
}

void DataSet::drawForPicking(OGL::Context* context)
{
    if (!mesh)
        return;
    // buildMesh puts the mask on unit 1; here it is bound to unit 0, and the data texture is not
    // bound at all.
    auto maskTexture = mesh->textures.find(1);
    if (maskTexture != mesh->textures.end())
        context->bindTexture(0, maskTexture->second);
    mesh->vao->bind();
    mesh->drawMode->draw();
    mesh->vao->unbind();
}

void DataSet::appendTile(Tile* tile)
{
    tiles.emplace_back(tile);
}

void DataSet::buildMesh(OGL::Context* context)
{
    // A grid needs 2 x 2 GCPs to form a cell; the builder never makes a thinner one.
    size_t count = size_t{gcpRows} * gcpCols;
    if (gcpRows < 2 || gcpCols < 2 || lons.size() < count || lats.size() < count || gcpI.size() < count ||
        gcpJ.size() < count)
        return;

    vertices.clear();
    vertices.reserve(count);
    std::vector<float> texCoords;
    texCoords.reserve(count * 2);
    // A zero width or height gives a zero texture coordinate in that direction instead of a
    // division by zero.
    float invWidth = width > 0 ? 1.f / static_cast<float>(width) : 0.f;
    float invHeight = height > 0 ? 1.f / static_cast<float>(height) : 0.f;
    for (size_t k = 0; k < count; ++k) {
        vertices.push_back(lonLatToCartesian(lons[k] * kDegreesToRadians, lats[k] * kDegreesToRadians));
        // Pixel indices are scaled into 0..1: column 512 of a 1024-wide image gives u = 0.5.
        texCoords.push_back(static_cast<float>(gcpI[k]) * invWidth);
        texCoords.push_back(static_cast<float>(gcpJ[k]) * invHeight);
    }

    // Which way round the grid runs decides the winding that faces outwards.
    int outward = 0;
    int inward = 0;
    // Twenty samples run along the grid's diagonal, never past the second-last column and row, so
    // u + 1 and u + gcpCols stay in range; with 11 × 5 GCPs and s = 10, fx = lround(4.5) = 5, fy =
    // lround(1.5) = 2 and u = 27.
    for (int s = 0; s < 20; ++s) {
        auto fx = static_cast<uint32_t>(std::lround((gcpCols - 2.0) * s / 20.0));
        auto fy = static_cast<uint32_t>(std::lround((gcpRows - 2.0) * s / 20.0));
        uint32_t u = fy * gcpCols + fx;
        const glm::vec3& p0 = vertices[u];
        // The normal is (right − p0) × (below − p0), the sign flips of both factors cancelling, so
        // it follows the order k, k + 1, below.
        glm::vec3 n = glm::normalize(glm::cross(p0 - vertices[u + 1], p0 - vertices[u + gcpCols]));
        // If a unit step along n takes p0 farther from the centre, this sample's normal faces
        // outwards.
        if (glm::length(p0) <= glm::length(p0 + n))
            ++outward;
        else
            ++inward;
    }

    std::vector<uint32_t> indices;
    indices.reserve(size_t{gcpRows - 1} * (gcpCols - 1) * 6);
    for (uint32_t r = 0; r + 1 < gcpRows; ++r) {
        for (uint32_t c = 0; c + 1 < gcpCols; ++c) {
            uint32_t k = r * gcpCols + c;
            uint32_t below = k + gcpCols;
            // The majority decides and a tie counts as outwards; the second branch lists both
            // triangles of the cell in reverse order, flipping their winding.
            if (outward >= inward)
                indices.insert(indices.end(), {k, k + 1, below + 1, below + 1, below, k});
            else
                indices.insert(indices.end(), {k, below + 1, k + 1, below + 1, k, below});
        }
    }

    OGL::MeshDesc desc;
    desc.positions = {static_cast<uint32_t>(vertices.size()), 3, OGL::ComponentType::Float, vertices.data()};
    desc.texCoords = {static_cast<uint32_t>(count), 2, OGL::ComponentType::Float, texCoords.data()};
    desc.indices = {static_cast<uint32_t>(indices.size()), 1, OGL::ComponentType::UnsignedInt, indices.data()};
    desc.indexed = 1;
    desc.primitive = OGL::Primitive::Triangles;
    // Empty images get no texture; the data take unit 0 with linear filtering and the mask unit 1
    // with nearest filtering, so its 0 and 255 values are never blended.
    if (data && data->byteSize() > 0)
        desc.setTexture(textureOf(context, *data, OGL::FilterMode::Linear), 0);
    if (mask && mask->byteSize() > 0)
        desc.setTexture(textureOf(context, *mask, OGL::FilterMode::Nearest), 1);
    // The previous mesh's textures are released before the new mesh replaces it, since the mesh
    // holds only pointers to them.
    if (mesh) {
        for (auto& [unit, texture] : mesh->textures) {
            texture->destroy();
            delete texture;
        }
    }
    mesh.reset(OGL::MeshBuilder::build(desc, context));
    if (mesh)
        mesh->textures = desc.textures;
}

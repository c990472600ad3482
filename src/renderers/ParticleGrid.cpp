/*
 * Builds and draws the sprite grid of a vector field. init compiles both programs, writes one
 * rectangle per sprite into a one-row float texture and packs the sprite files into a square
 * single-channel atlas. bind picks the program by whether the state has a colormap, sets blending,
 * textures and per-pass uniforms, and keeps that program in currentProgram. draw then binds each
 * data set's data and mask textures, sets its raster uniforms and issues the field's draw; draw
 * does nothing until a bind has succeeded.
 */
#include "renderers/ParticleGrid.h"

#include "data/Image.h"
#include "gl/Context.h"
#include "gl/Mesh.h"
#include "gl/RendererResources.h"
#include "gl/Texture.h"
#include "gl/Transforms.h"
#include "globe/DataSet.h"
#include "renderers/PassState.h"
#include "renderers/RasterUniforms.h"
#include "renderers/RenderingState.h"
#include "renderers/SpriteFile.h"
#include "renderers/VectorFieldData.h"
#include "runtime/Log.h"

#include <fmt/format.h>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <algorithm>

#include <vector>

namespace {

const std::string kSource{"ParticleGrid"};
constexpr int kSpriteSide = SpriteFile::kSide;
constexpr int kBarbSprites = 21; // 0, 5, ..., 100
constexpr float kSpriteSizePixels = 40.f;

// Texture units shared by bind and draw: rects, atlas and colormap are bound once per pass, mask
// and data once per data set.
enum Unit : unsigned { MaskUnit = 0, RectsUnit = 1, AtlasUnit = 2, DataUnit = 3, ColormapUnit = 4 };

// Smallest power of two not below value, e.g. 2688 gives 4096; zero or a negative value gives 1.
int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// Null is a no-op and the pointer is cleared, so a second call on the same member does nothing.
void destroyTexture(OGL::Texture*& texture)
{
    if (texture == nullptr)
        return;
    texture->destroy();
    delete texture;
    texture = nullptr;
}

} // namespace

ParticleGrid::ParticleGrid() = default;

ParticleGrid::~ParticleGrid()
{
    destroyTexture(spriteRects);
    destroyTexture(spriteAtlas);
}

// For 128-pixel sprites, 21 barbs need 2688 pixels in a row, rounded up to 4096, a quarter of
// which gives a side of 1024 with eight cells across; one arrow gives (128 + 3) / 4 = 32, raised
// to the sprite side 128.
int ParticleGrid::atlasSide(int sprites)
{
    const int packed = nextPowerOfTwo(sprites * kSpriteSide);
    return std::max(kSpriteSide, (packed + 3) / 4);
}

// Cells fill row by row: with eight per row, sprite 10 starts at (2 * 128, 1 * 128) = (256, 128).
glm::ivec2 ParticleGrid::spriteOrigin(int k, int sprites)
{
    const int perRow = atlasSide(sprites) / kSpriteSide;
    return {(k % perRow) * kSpriteSide, (k / perRow) * kSpriteSide};
}

// Dividing by side - 1 maps the atlas's last pixel to 1; sprite 10 of 21 gives (257, 129, 383,
// 255) / 1023.
glm::vec4 ParticleGrid::spriteRect(int k, int sprites)
{
    const auto last = static_cast<float>(atlasSide(sprites) - 1);
    const glm::ivec2 origin = spriteOrigin(k, sprites);
    return glm::vec4(static_cast<float>(origin.x + 1), static_cast<float>(origin.y + 1),
                     static_cast<float>(origin.x + kSpriteSide - 1), static_cast<float>(origin.y + kSpriteSide - 1)) /
           last;
}

void ParticleGrid::init(OGL::Context* owner, int mode)
{
    context = owner;
    colorProgram.create(context, "vertex_particle.vs", "fragment_particle_barb.fs");
    falseColorsProgram.create(context, "vertex_particle.vs", "fragment_particle_barb_false_colors.fs");

    const int sprites = mode == Barbs ? kBarbSprites : 1;
    const int side = atlasSide(sprites);
    std::vector<float> rects;
    rects.reserve(size_t(sprites) * 4);
    for (int k = 0; k < sprites; ++k) {
        glm::vec4 rect = spriteRect(k, sprites);
        rects.insert(rects.end(), {rect.x, rect.y, rect.z, rect.w});
    }
    // One texel per sprite holding its four rectangle coordinates, sampled nearest so neighbouring
    // rectangles are never mixed.
    spriteRects = context->createTexture(0);
    spriteRects->create();
    spriteRects->allocate1D(sprites, 4, OGL::ComponentType::Float, rects.data());
    spriteRects->setSampling(OGL::WrapMode::ClampToEdge, OGL::FilterMode::Nearest);

    Vorlanex::Image atlas;
    atlas.allocate(side, side, 1, 1, nullptr);
    atlas.dataType = Vorlanex::Image::UInt8;
    atlas.filled = true;
    const RendererResources* resources = context->resources();
    const std::string directory =
        resources == nullptr ? std::string() : (mode == Barbs ? resources->windBarbsDir : resources->arrowsDir);
    // A sprite that cannot be read keeps its cell black (transparent): only
    // the arrows or barbs of that sprite go missing, every other one is drawn.
    for (int k = 0; k < sprites; ++k) {
        // Barb sprite k is read from 5k.pgm (0.pgm up to 100.pgm), the arrow from 0.pgm; without
        // resources the directory is empty and the bare file name is used.
        const std::string path = directory + fmt::format("{}.pgm", mode == Barbs ? 5 * k : 0);
        Vorlanex::Image cell;
        std::string why;
        if (!SpriteFile::read(path, cell, why)) {
            Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Could not read sprite {}: {}", path, why);
            continue;
        }
        cell.copyTo({0, 0}, atlas, spriteOrigin(k, sprites), {kSpriteSide, kSpriteSide});
    }
    spriteAtlas = context->createTexture(2);
    spriteAtlas->create();
    spriteAtlas->allocateFromImage(atlas);
    spriteAtlas->setSampling(OGL::WrapMode::ClampToEdge, OGL::FilterMode::Linear);
}

bool ParticleGrid::ready() const
{
    return colorProgram.valid() && falseColorsProgram.valid();
}

void ParticleGrid::bind(OGL::Context* owner, const RenderingState* state)
{
    // Cleared first so that a failed bind makes the following draws do nothing instead of reusing
    // the previous pass's program.
    currentProgram = nullptr;
    if (!ready() || state == nullptr)
        return;
    const bool falseColors = state->colormapTexture != nullptr;
    currentProgram = falseColors ? &falseColorsProgram : &colorProgram;
    setPassState(owner, true, false);
    owner->setCapability(OGL::Context::FaceCulling, false);
    owner->bindTexture(RectsUnit, spriteRects);
    owner->bindTexture(AtlasUnit, spriteAtlas);
    if (falseColors)
        owner->bindTexture(ColormapUnit, state->colormapTexture);
    currentProgram->bind(owner);
    const Transforms& transforms = *owner->transforms;
    currentProgram->setNamed("projViewModel", transforms.modelViewProjection);
    currentProgram->setNamed("invProjViewModel", glm::inverse(transforms.modelViewProjection));
    currentProgram->setViewport(owner, currentProgram->location("viewport"));
    currentProgram->setNamed("arrowTileSize", kSpriteSizePixels);
    currentProgram->setNamed("alpha0", state->opacity);
    if (falseColors)
        currentProgram->setNamed("range", glm::vec2(state->rangeMin, state->rangeMax));
    else
        currentProgram->setNamed("color0", state->color);
}

void ParticleGrid::draw(OGL::Context* owner, DataSet* dataSet)
{
    // A data set without its vector field or mesh, or a draw with no bound program, is skipped
    // silently.
    if (currentProgram == nullptr || dataSet == nullptr || !dataSet->vectorFieldData || !dataSet->mesh)
        return;
    // The mesh's texture 0 holds the field data and texture 1 its mask; both must be present or
    // nothing is drawn.
    const auto& textures = dataSet->mesh->textures;
    auto data = textures.find(0);
    auto mask = textures.find(1);
    if (data == textures.end() || mask == textures.end())
        return;
    owner->bindTexture(MaskUnit, mask->second);
    owner->bindTexture(DataUnit, data->second);
    currentProgram->setNamed("dataLatLon",
                             glm::vec4(dataSet->bbox[0], dataSet->bbox[1], dataSet->bbox[2], dataSet->bbox[3]));
    setRasterUniforms(*currentProgram, *dataSet);
    // convention 1, the default, sends 0; any other value sends 1.
    currentProgram->setNamed("meteoConvention", convention != 1 ? 1u : 0u);
    // Culling is off for the field's draw and is left on afterwards, whatever it was before.
    owner->setCapability(OGL::Context::FaceCulling, false);
    dataSet->vectorFieldData->draw();
    owner->setCapability(OGL::Context::FaceCulling, true);
}

void ParticleGrid::buildVectorFieldData(OGL::Context* context, DataSet& dataSet)
{
    dataSet.vectorFieldData = VectorFieldData::build(context, dataSet);
}

// Arrows and wind barbs drawn for real: one sprite per ground control point,
// read back from the target.

#include "RendererFixture.h"

#include "gl/Context.h"
#include "gl/FrameBuffer.h"
#include "gl/Buffer.h"
#include "gl/Mesh.h"
#include "gl/Transforms.h"
#include "renderers/ArrowsColor.h"
#include "renderers/ArrowsFalseColors.h"
#include "renderers/BarbsColor.h"
#include "renderers/ParticleGrid.h"
#include "renderers/VectorFieldData.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <fmt/format.h>

using RendererTestSupport::RendererTest;

namespace {

constexpr int kTarget = 256;
constexpr float kSpacing = 12.f; // degrees between GCPs

// A camera at distance 3 on the x axis, north up: east is +x on the target,
// north +y, and 12 degrees about 50 pixels.
glm::mat4 lookingAtLonLatZero()
{
    return glm::perspective(glm::radians(30.f), 1.f, 0.1f, 10.f) *
           glm::lookAt(glm::vec3(3.f, 0.f, 0.f), glm::vec3(0.f), glm::vec3(0.f, 0.f, 1.f));
}

glm::vec2 onTarget(const glm::mat4& mvp, float lon, float lat)
{
    const float l = glm::radians(lon);
    const float b = glm::radians(lat);
    glm::vec4 clip = mvp * glm::vec4(std::cos(b) * std::cos(l), std::cos(b) * std::sin(l), std::sin(b), 1.f);
    return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * static_cast<float>(kTarget);
}

struct Patch {
    float u = 0.f;
    float v = 0.f;
    int invalidGcp = -1; // a GCP (row-major, 0..8) whose pixels are invalid
};

class VectorFieldTest : public RendererTest {
protected:
    // 3 x 3 GCPs 12 degrees apart around (0, 0), first row south, over a 6 x
    // 6 field of two float channels (eastward, northward) holding (u, v)
    // everywhere: GCP (c, r) reads pixels 2c and 2c + 1 of rows 2r and 2r + 1.
    std::unique_ptr<DataSet> field(const Patch& patch)
    {
        auto dataSet = std::make_unique<DataSet>();
        dataSet->width = 6;
        dataSet->height = 6;
        dataSet->gcpRows = 3;
        dataSet->gcpCols = 3;
        dataSet->channels = 2;
        dataSet->scaleFactors = {1.f, 1.f};
        dataSet->offsets = {0.f, 0.f};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                dataSet->lons.push_back(kSpacing * static_cast<float>(c - 1));
                dataSet->lats.push_back(kSpacing * static_cast<float>(r - 1));
                dataSet->gcpI.push_back(static_cast<uint16_t>(2 * c + 1));
                dataSet->gcpJ.push_back(static_cast<uint16_t>(2 * r + 1));
            }
        }
        std::vector<float> values;
        std::vector<uint8_t> mask;
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 6; ++column) {
                values.insert(values.end(), {patch.u, patch.v});
                mask.push_back(patch.invalidGcp == (row / 2) * 3 + column / 2 ? 0 : 255);
            }
        }
        dataSet->data = std::make_unique<Vorlanex::Image>();
        dataSet->data->allocate(6, 6, 2, 4, values.data());
        dataSet->data->dataType = Vorlanex::Image::Float32;
        dataSet->mask = std::make_unique<Vorlanex::Image>();
        dataSet->mask->allocate(6, 6, 1, 1, mask.data());
        dataSet->mask->dataType = Vorlanex::Image::UInt8;
        dataSet->buildMesh(context.get());
        ParticleGrid::buildVectorFieldData(context.get(), *dataSet);
        return dataSet;
    }

    // Draws the field into a cleared target of kTarget pixels.
    void drawField(IRenderer& renderer, DataSet& dataSet, const RenderingState& state)
    {
        makeTarget(kTarget, kTarget, OGL::ComponentType::UnsignedByte);
        const float black[4] = {0.f, 0.f, 0.f, 0.f};
        context->setClearColor(black);
        context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
        mvp = lookingAtLonLatZero();
        context->transforms->modelViewProjection = mvp;
        renderer.bind(context.get(), &mvp, &state);
        renderer.draw(context.get(), &dataSet);
        pixels.assign(size_t{kTarget} * kTarget * 4, 0);
        glReadPixels(0, 0, kTarget, kTarget, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    std::array<int, 4> pixel(glm::ivec2 p) const
    {
        const size_t at = (size_t(p.y) * kTarget + size_t(p.x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    // The sprite around a point: its covered pixels and their centroid
    // relative to the point (the tip side of an arrow holds its head, the more ink).
    struct Ink {
        int covered = 0;
        glm::vec2 centroid{0.f};
    };
    Ink inkAround(glm::vec2 centre, int radius) const
    {
        Ink ink;
        float total = 0.f;
        for (int y = int(centre.y) - radius; y <= int(centre.y) + radius; ++y) {
            for (int x = int(centre.x) - radius; x <= int(centre.x) + radius; ++x) {
                const float alpha = static_cast<float>(pixel({x, y})[3]);
                if (alpha <= 0.f)
                    continue;
                ++ink.covered;
                total += alpha;
                ink.centroid += alpha * (glm::vec2(x, y) + 0.5f - centre);
            }
        }
        if (total > 0.f)
            ink.centroid /= total;
        return ink;
    }

    glm::mat4 mvp{1.f};
    std::vector<uint8_t> pixels;
};

} // namespace

TEST_F(VectorFieldTest, ParticleAtlasPlacesEachSpriteInItsCell)
{
    EXPECT_EQ(ParticleGrid::atlasSide(1), 128);
    EXPECT_EQ(ParticleGrid::atlasSide(21), 1024);
    EXPECT_EQ(ParticleGrid::spriteOrigin(20, 21), glm::ivec2(512, 256));
    EXPECT_EQ(ParticleGrid::spriteRect(20, 21), glm::vec4(513.f, 257.f, 639.f, 383.f) / 1023.f);
    EXPECT_EQ(ParticleGrid::spriteRect(0, 1), glm::vec4(1.f, 1.f, 127.f, 127.f) / 127.f);

    // Six vertices per GCP, the six of a GCP at one place.
    std::unique_ptr<DataSet> dataSet = field({1.f, 0.f});
    ASSERT_NE(dataSet->vectorFieldData, nullptr);
    EXPECT_EQ(dataSet->vectorFieldData->vertexCount, 54u);
    EXPECT_EQ(dataSet->vectorFieldData->mesh->buffers.at(0)->size, 54u * 3 * sizeof(float));
}

// Each arrow sits on its GCP with its tip towards the field's direction on
// screen, in the configured colour or the colormap's colour of the speed.
TEST_F(VectorFieldTest, ArrowsPointWhereTheFieldGoes)
{
    struct Case {
        const char* what;
        Patch patch;
        glm::vec2 screen; // where the tip points on the target
        bool falseColors;
        std::array<int, 3> colour;
    };
    const std::vector<Case> cases = {
        {"eastward", {5.f, 0.f}, {1.f, 0.f}, false, {255, 255, 0}},
        {"northward", {0.f, 5.f}, {0.f, 1.f}, false, {255, 255, 0}},
        {"westward", {-5.f, 0.f}, {-1.f, 0.f}, false, {255, 255, 0}},
        {"south-eastward, slow: first colour", {2.f, -2.f}, {0.7071f, -0.7071f}, true, {255, 0, 0}},
        {"northward, fast: last colour", {0.f, 20.f}, {0.f, 1.f}, true, {0, 0, 255}},
    };
    ArrowsColor uniform;
    uniform.init(context.get());
    ArrowsFalseColors coloured;
    coloured.init(context.get());
    ASSERT_TRUE(uniform.grid()->ready());
    RenderingState state;
    state.color = {1.f, 1.f, 0.f};
    state.rangeMin = 0.f;
    state.rangeMax = 10.f;
    OGL::Texture* redToBlue = colormap({255, 0, 0, 0, 0, 255});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<DataSet> dataSet = field(c.patch);
        state.colormapTexture = c.falseColors ? redToBlue : nullptr;
        drawField(c.falseColors ? static_cast<IRenderer&>(coloured) : uniform, *dataSet, state);
        for (int k = 0; k < 9; ++k) {
            SCOPED_TRACE(testing::Message() << "GCP " << k);
            const glm::vec2 gcp = onTarget(mvp, dataSet->lons[k], dataSet->lats[k]);
            const Ink ink = inkAround(gcp, 22);
            EXPECT_GT(ink.covered, 40);
            EXPECT_GT(glm::dot(ink.centroid, c.screen), 2.f) << ink.centroid.x << ", " << ink.centroid.y;
            EXPECT_LT(std::fabs(ink.centroid.x * c.screen.y - ink.centroid.y * c.screen.x), 1.5f);
            // The shaft crosses the GCP.
            std::array<int, 4> centre = pixel(glm::ivec2(gcp));
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(centre[i], c.colour[i], 40) << "channel " << i;
        }
    }
}

TEST_F(VectorFieldTest, InvalidDataTheFarSideAndMissingGeometryDrawNothing)
{
    ArrowsColor renderer;
    renderer.init(context.get());
    RenderingState state;
    state.color = {1.f, 1.f, 1.f};
    std::unique_ptr<DataSet> dataSet = field({5.f, 0.f, 4});
    drawField(renderer, *dataSet, state);
    EXPECT_EQ(inkAround(onTarget(mvp, 0.f, 0.f), 22).covered, 0);
    EXPECT_GT(inkAround(onTarget(mvp, kSpacing, 0.f), 22).covered, 40);

    // The same field on the far side of the globe, behind it as seen from the camera.
    std::unique_ptr<DataSet> behind = field({5.f, 0.f});
    for (float& lon : behind->lons)
        lon += 180.f;
    behind->vectorFieldData = VectorFieldData::build(context.get(), *behind);
    drawField(renderer, *behind, state);
    EXPECT_EQ(inkAround(onTarget(mvp, 0.f, 0.f), 60).covered, 0);

    // A data set that was never given its sprite geometry.
    dataSet->vectorFieldData.reset();
    drawField(renderer, *dataSet, state);
    EXPECT_EQ(inkAround(onTarget(mvp, kSpacing, 0.f), 22).covered, 0);
}

// Wind barbs take the sprite of the speed rounded to the nearest 5 units: here
// each sprite is one flat grey, 12 x (k + 1) for sprite k (speed 5 k).
TEST_F(VectorFieldTest, BarbsShowTheSpriteOfTheSpeedsClass)
{
    Vorlanex::TestSupport::TempDir sprites;
    for (int k = 0; k < 21; ++k) {
        std::string picture(128 * 128, static_cast<char>(12 * (k + 1)));
        sprites.write(fmt::format("{}.pgm", 5 * k), "P5\n# flat\n128 128\n255\n" + picture);
    }
    resources.windBarbsDir = sprites.path() + "/";
    BarbsColor renderer;
    renderer.init(context.get());
    ASSERT_TRUE(renderer.grid()->ready());
    RenderingState state;
    state.color = {1.f, 1.f, 1.f};
    const std::vector<std::pair<glm::vec2, int>> cases = {
        {{0.f, 0.f}, 0},  {{2.4f, 0.f}, 0},  {{0.f, 2.6f}, 1},  {{-6.f, -8.f}, 2}, {{12.4f, 0.f}, 2},
        {{0.f, 49.f}, 10}, {{30.f, 40.f}, 10}, {{97.6f, 0.f}, 20}, {{130.f, 0.f}, 20},
    };
    for (const auto& [uv, sprite] : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << glm::length(uv));
        std::unique_ptr<DataSet> dataSet = field({uv.x, uv.y});
        drawField(renderer, *dataSet, state);
        const std::array<int, 4> centre = pixel(glm::ivec2(onTarget(mvp, 0.f, 0.f)));
        EXPECT_NEAR(centre[0], 12 * (sprite + 1), 3);
    }
}

// Barbs stand left of the wind in the northern hemisphere and right of it in
// the southern: here every picture is lit on its left half only.
TEST_F(VectorFieldTest, BarbsChangeSidesAtTheEquator)
{
    Vorlanex::TestSupport::TempDir sprites;
    std::string picture;
    for (int row = 0; row < 128; ++row)
        picture += std::string(64, '\xff') + std::string(64, '\0');
    for (int k = 0; k < 21; ++k)
        sprites.write(fmt::format("{}.pgm", 5 * k), "P5\n# left half\n128 128\n255\n" + picture);
    resources.windBarbsDir = sprites.path() + "/";
    BarbsColor renderer;
    renderer.init(context.get());
    RenderingState state;
    state.color = {1.f, 1.f, 1.f};
    std::unique_ptr<DataSet> dataSet = field({10.f, 0.f});
    drawField(renderer, *dataSet, state);
    // Eastward wind: left of it is north (up), right of it south.
    EXPECT_GT(inkAround(onTarget(mvp, 0.f, kSpacing), 22).centroid.y, 5.f);
    EXPECT_LT(inkAround(onTarget(mvp, 0.f, -kSpacing), 22).centroid.y, -5.f);
}

// One sprite file missing and two malformed cost those three sprites only:
// each is named in an error line, its cell stays black, and every other speed
// class is still drawn with its own picture (flat grey 12 x (k + 1)).
TEST_F(VectorFieldTest, AMissingOrBadSpriteCostsOnlyItsOwnBarbs)
{
    Vorlanex::TestSupport::TempDir sprites;
    for (int k = 0; k < 20; ++k)
        sprites.write(fmt::format("{}.pgm", 5 * k),
                      "P5\n# flat\n128 128\n255\n" + std::string(128 * 128, static_cast<char>(12 * (k + 1))));
    // 100.pgm is absent.
    sprites.write("40.pgm", "P5\n# short\n128 128\n255\n" + std::string(100, '\xff'));
    sprites.write("15.pgm", "P2\n# text\n128 128\n255\n" + std::string(128 * 128, '\xff'));
    resources.windBarbsDir = sprites.path() + "/";
    Vorlanex::TestSupport::LogCapture log;
    BarbsColor renderer;
    renderer.init(context.get());
    ASSERT_TRUE(renderer.grid()->ready());
    EXPECT_TRUE(log.contains("Could not read sprite " + sprites.file("100.pgm") + ": not found", "error"));
    EXPECT_TRUE(log.contains("Could not read sprite " + sprites.file("40.pgm") + ": short: fewer than 16384 pixel bytes",
                             "error"));
    EXPECT_TRUE(log.contains("Could not read sprite " + sprites.file("15.pgm") + ": not a binary grey map (P5)", "error"));

    RenderingState state;
    state.color = {1.f, 1.f, 1.f};
    const std::vector<std::pair<float, int>> cases = {
        // speed, expected red at the GCP (0: nothing drawn)
        {0.f, 12},   {5.f, 24},   {15.f, 0},    {20.f, 60}, {40.f, 0},
        {45.f, 120}, {95.f, 240}, {100.f, 0},   {130.f, 0},
    };
    for (const auto& [speed, red] : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        std::unique_ptr<DataSet> dataSet = field({speed, 0.f});
        drawField(renderer, *dataSet, state);
        for (int k = 0; k < 9; ++k) {
            const glm::vec2 gcp = onTarget(mvp, dataSet->lons[k], dataSet->lats[k]);
            if (red == 0)
                EXPECT_EQ(inkAround(gcp, 22).covered, 0) << "GCP " << k;
            else
                EXPECT_NEAR(pixel(glm::ivec2(gcp))[0], red, 3) << "GCP " << k;
        }
    }
}

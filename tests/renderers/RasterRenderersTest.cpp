// Rasters drawn through the camera onto a 2 x 2 pixel patch: each data pixel
// shows in its own quarter of the target.

#include "RendererFixture.h"

#include "gl/FrameBuffer.h"
#include "renderers/RGBRaw.h"
#include "renderers/RasterColor.h"
#include "renderers/RasterFalseColors.h"
#include "renderers/RasterPicking.h"
#include "renderers/RasterRGB.h"
#include "renderers/RasterRaw.h"

using RendererTestSupport::RendererTest;

namespace {

// Target pixel inside data pixel (column, row).
constexpr int at(int index)
{
    return 8 + 16 * index;
}

// The last quarter (column 1, row 1) is masked out in every raster here.
constexpr std::array<bool, 4> kLastMasked = {true, true, true, false};

void expectNear(const std::array<int, 4>& actual, const std::array<int, 4>& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
}

} // namespace

TEST_F(RendererTest, FalseColoursShowEachPhysicalValueInItsColormapColour)
{
    // Physical values 1, 2 and 3 over the range 1..3: the colormap's first,
    // middle and last colours.
    auto dataSet = raster({0.f, 0.5f, 1.f, 0.75f}, kLastMasked, 2.f, 1.f);
    RenderingState state;
    state.colormapTexture = colormap({255, 0, 0, 0, 255, 0, 0, 0, 255});
    state.rangeMin = 1.f;
    state.rangeMax = 3.f;
    RasterFalseColors renderer;
    renderer.init(context.get());
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f));
    glm::mat4 mvp = lookingAtPatch();
    renderer.bind(context.get(), &mvp, &state);
    renderer.draw(context.get(), dataSet.get());

    expectNear(rgba8(at(0), at(0)), {255, 0, 0, 255});
    expectNear(rgba8(at(1), at(0)), {0, 255, 0, 255});
    expectNear(rgba8(at(0), at(1)), {0, 0, 255, 255});
    expectNear(rgba8(at(1), at(1)), {0, 0, 0, 0});

    // The logarithmic scale over 1..4: 2 is halfway.
    state.rangeMax = 4.f;
    state.logScale = true;
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f));
    renderer.bind(context.get(), &mvp, &state);
    renderer.draw(context.get(), dataSet.get());
    expectNear(rgba8(at(1), at(0)), {0, 255, 0, 255});
}

TEST_F(RendererTest, UniformColourCoversTheValidPixelsAtTheLayerOpacity)
{
    auto dataSet = raster({0.f, 0.f, 0.f, 0.f}, kLastMasked, 1.f, 0.f);
    RenderingState state;
    state.color = {0.2f, 0.4f, 0.6f};
    state.opacity = 0.5f;
    RasterColor renderer;
    renderer.init(context.get());
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(1.f));
    glm::mat4 mvp = lookingAtPatch();
    renderer.bind(context.get(), &mvp, &state);
    renderer.draw(context.get(), dataSet.get());

    // Half the colour over the white below.
    expectNear(rgba8(at(0), at(1)), {153, 178, 204, 191});
    expectNear(rgba8(at(1), at(1)), {255, 255, 255, 255});
}

TEST_F(RendererTest, PickingPaintsTheIdColourWhereTheDataIsValid)
{
    auto dataSet = raster({0.f, 0.f, 0.f, 0.f}, kLastMasked, 1.f, 0.f);
    uint32_t id = 3 * 65536 + 2 * 256 + 1;
    dataSet->pickingId = id;
    dataSet->pickingColor = glm::vec3(id & 255, (id >> 8) & 255, (id >> 16) & 255) / 255.f;
    RasterPicking renderer;
    renderer.init(context.get());
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f));
    glm::mat4 mvp = lookingAtPatch();
    renderer.bind(context.get(), &mvp);
    renderer.draw(context.get(), dataSet.get());

    expectNear(rgba8(at(1), at(0)), {1, 2, 3, 255});
    expectNear(rgba8(at(1), at(1)), {0, 0, 0, 0});
}

TEST_F(RendererTest, RawPassWritesThePhysicalValues)
{
    auto dataSet = raster({10.f, 20.f, -4.f, 7.f}, kLastMasked, 0.5f, 100.f);
    RasterRaw renderer;
    renderer.init(context.get());
    // The fill value stays where the data is not valid.
    clearedTarget(OGL::ComponentType::Float, glm::vec4(-999.f, 0.f, 0.f, 0.f));
    glm::mat4 mvp = lookingAtPatch();
    renderer.bind(context.get(), &mvp);
    renderer.draw(context.get(), dataSet.get());

    EXPECT_FLOAT_EQ(rgbaFloat(at(0), at(0)).x, 105.f);
    EXPECT_FLOAT_EQ(rgbaFloat(at(1), at(0)).x, 110.f);
    EXPECT_FLOAT_EQ(rgbaFloat(at(0), at(1)).x, 98.f);
    EXPECT_FLOAT_EQ(rgbaFloat(at(1), at(1)).x, -999.f);
    // A single channel leaves the others at 0, the fourth at 1.
    EXPECT_EQ(rgbaFloat(at(0), at(0)), glm::vec4(105.f, 0.f, 0.f, 1.f));
}

TEST_F(RendererTest, ColourImagesStretchEachChannelAndClampTheRange)
{
    // Raw 254 is the top of each channel's stretch, raw 0 its bottom.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), {254, 0, 95});
    auto dataSet = rgbRaster(pixels, 0.5f, 10.f);
    RasterRGB renderer;
    renderer.init(context.get());
    glm::mat4 mvp = lookingAtPatch();
    RenderingState state;
    // Clamped to 0..1, so the contrast is left as it is.
    state.rangeMin = -1.f;
    state.rangeMax = 2.f;
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f));
    renderer.bind(context.get(), &mvp, &state);
    renderer.draw(context.get(), dataSet.get());
    expectNear(rgba8(at(0), at(0)), {255, 0, 95, 255});

    // A range inside 0..1 stretches the contrast.
    state.rangeMin = 0.25f;
    state.rangeMax = 0.75f;
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f));
    renderer.bind(context.get(), &mvp, &state);
    renderer.draw(context.get(), dataSet.get());
    expectNear(rgba8(at(0), at(0)), {255, 0, 63, 255});

    // The raw pass gives the physical values.
    RGBRaw raw;
    raw.init(context.get());
    clearedTarget(OGL::ComponentType::Float, glm::vec4(0.f));
    raw.bind(context.get(), &mvp);
    raw.draw(context.get(), dataSet.get());
    glm::vec4 value = rgbaFloat(at(1), at(1));
    EXPECT_NEAR(value.x, 10.f + 0.5f * 254.f, 1e-3);
    EXPECT_NEAR(value.y, 10.f, 1e-3);
    EXPECT_NEAR(value.z, 10.f + 0.5f * 95.f, 1e-3);
}

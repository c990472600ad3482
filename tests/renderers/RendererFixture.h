#pragma once

#include "GLFixture.h"

#include "globe/DataSet.h"
#include "renderers/RenderingState.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <vector>

namespace OGL {
class Mesh;
class Texture;
}

namespace RendererTestSupport {

// Side of the square targets the tests draw into.
constexpr int kSize = 32;

// A square covering the whole viewport under the identity matrix, drawn the
// same way in every pass: a stand-in for polygons and lines.
class ScreenSquare : public Pickable {
public:
    explicit ScreenSquare(OGL::Context* context);
    ~ScreenSquare() override;
    void draw(OGL::Context* context) override;
    void drawForPicking(OGL::Context* context) override;

    std::unique_ptr<OGL::Mesh> mesh;
};

class RendererTest : public GLTestSupport::GLFixture {
protected:
    // A 2 x 2 pixel raster over longitudes and latitudes -10..10 degrees, its
    // first row south; values row after row, one pixel per entry, valid where
    // mask is true. Data sampled nearest, so each pixel shows on its own.
    std::unique_ptr<DataSet> raster(const std::vector<float>& values, const std::array<bool, 4>& mask,
                                    float scale, float offset);
    // The same patch with three 8-bit channels.
    std::unique_ptr<DataSet> rgbRaster(const std::vector<uint8_t>& values, float scale, float offset);
    // A camera on the x axis whose view lies inside that patch: data pixel
    // (column i, row j) shows around target pixel (8 + 16 i, 8 + 16 j).
    static glm::mat4 lookingAtPatch();
    // A 1-D colormap of 8-bit RGB colours; owned by the fixture.
    OGL::Texture* colormap(const std::vector<uint8_t>& rgb);

    // A bound target of kSize x kSize, cleared to colour and depth 1.
    OGL::FrameBuffer* clearedTarget(OGL::ComponentType type, const glm::vec4& colour);
    // Of the bound frame buffer.
    static std::array<int, 4> rgba8(int x, int y);
    static glm::vec4 rgbaFloat(int x, int y);
    static float depth(int x, int y);
    static bool depthWrites();
};

} // namespace RendererTestSupport

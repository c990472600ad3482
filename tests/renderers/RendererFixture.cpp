/*
 * Builds the rasters, camera, colormap and targets that the renderer tests draw with, and reads
 * pixels back from them. raster and rgbRaster both lay out the same 2 x 2 patch with fillPatch,
 * attach a data image and a mask image, then build the mesh and switch its first texture to
 * nearest sampling in finish. clearedTarget binds a fresh target and clears it before each draw.
 * The read helpers query whatever frame buffer is bound, so they belong after a draw into the
 * target clearedTarget bound. Colormap textures go into owned, so they stay alive for the whole
 * test.
 */
#include "RendererFixture.h"

#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/FrameBuffer.h"
#include "gl/Mesh.h"
#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/Texture.h"
#include "gl/VertexArrayObject.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>

namespace RendererTestSupport {

namespace {

// GCPs at the patch's corners, row-major from the south-west.
void fillPatch(DataSet& dataSet)
{
    // Image corners 0 and 2 are the outer edges of a two-pixel raster, so the four GCPs frame it
    // whole: entry 0 sits at (-10, -10) and entry 3 at (10, 10).
    dataSet.width = 2;
    dataSet.height = 2;
    dataSet.gcpRows = 2;
    dataSet.gcpCols = 2;
    dataSet.lons = {-10.f, 10.f, -10.f, 10.f};
    dataSet.lats = {-10.f, -10.f, 10.f, 10.f};
    dataSet.gcpI = {0, 2, 0, 2};
    dataSet.gcpJ = {0, 0, 2, 2};
}

// Nearest filtering keeps each data pixel's value flat over its quarter of the target instead of
// blending it with its neighbours, which the exact colour checks rely on.
void finish(DataSet& dataSet, OGL::Context* context)
{
    dataSet.buildMesh(context);
    ASSERT_NE(dataSet.mesh, nullptr);
    dataSet.mesh->textures.at(0)->setSampling(OGL::WrapMode::ClampToEdge, OGL::FilterMode::Nearest);
}

} // namespace

ScreenSquare::ScreenSquare(OGL::Context* context)
{
    // Two triangles, (-1,-1) (1,-1) (1,1) and (-1,-1) (1,1) (-1,1), at z 0: under an identity
    // matrix they cover all of clip space.
    static const float corners[18] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    OGL::MeshDesc desc;
    desc.positions = {6, 3, OGL::ComponentType::Float, corners};
    mesh.reset(OGL::MeshBuilder::build(desc, context));
}

ScreenSquare::~ScreenSquare() = default;

void ScreenSquare::draw(OGL::Context* /*context*/)
{
    mesh->vao->bind();
    mesh->drawMode->draw();
    mesh->vao->unbind();
}

// The same geometry as draw, so the picking and colour passes cover the same pixels.
void ScreenSquare::drawForPicking(OGL::Context* context)
{
    draw(context);
}

std::unique_ptr<DataSet> RendererTest::raster(const std::vector<float>& values, const std::array<bool, 4>& mask,
                                              float scale, float offset)
{
    auto dataSet = std::make_unique<DataSet>();
    fillPatch(*dataSet);
    dataSet->channels = 1;
    // The tests read back offset + scale x stored value: scale 0.5 and offset 100 turn a stored 10
    // into 105.
    dataSet->scaleFactors = {scale};
    dataSet->offsets = {offset};
    dataSet->glFactor = 1.f;
    dataSet->data = std::make_unique<Vorlanex::Image>();
    dataSet->data->allocate(2, 2, 1, 4, values.data());
    dataSet->data->dataType = Vorlanex::Image::Float32;
    uint8_t maskBytes[4];
    // A mask byte of 255 marks a valid pixel and 0 a masked one.
    for (int i = 0; i < 4; ++i)
        maskBytes[i] = mask[i] ? 255 : 0;
    dataSet->mask = std::make_unique<Vorlanex::Image>();
    dataSet->mask->allocate(2, 2, 1, 1, maskBytes);
    dataSet->mask->dataType = Vorlanex::Image::UInt8;
    finish(*dataSet, context.get());
    return dataSet;
}

std::unique_ptr<DataSet> RendererTest::rgbRaster(const std::vector<uint8_t>& values, float scale, float offset)
{
    auto dataSet = std::make_unique<DataSet>();
    fillPatch(*dataSet);
    dataSet->channels = 3;
    dataSet->scaleFactors = {scale, scale, scale};
    dataSet->offsets = {offset, offset, offset};
    dataSet->glFactor = 255.f;
    dataSet->data = std::make_unique<Vorlanex::Image>();
    dataSet->data->allocate(2, 2, 3, 1, values.data());
    dataSet->data->dataType = Vorlanex::Image::UInt8;
    // Every pixel of the colour raster is valid.
    const uint8_t maskBytes[4] = {255, 255, 255, 255};
    dataSet->mask = std::make_unique<Vorlanex::Image>();
    dataSet->mask->allocate(2, 2, 1, 1, maskBytes);
    dataSet->mask->dataType = Vorlanex::Image::UInt8;
    finish(*dataSet, context.get());
    return dataSet;
}

glm::mat4 RendererTest::lookingAtPatch()
{
    // The patch spans about 4.8 degrees either side of the view axis.
    return glm::perspective(glm::radians(8.f), 1.f, 0.1f, 10.f) *
           glm::lookAt(glm::vec3(3.f, 0.f, 0.f), glm::vec3(0.f), glm::vec3(0.f, 0.f, 1.f));
}

OGL::Texture* RendererTest::colormap(const std::vector<uint8_t>& rgb)
{
    OGL::Texture* texture = context->createTexture(0);
    owned.emplace_back(texture);
    texture->create();
    // Three bytes per colour: nine bytes give a colormap of three entries.
    texture->allocate1D(static_cast<int>(rgb.size() / 3), 3, OGL::ComponentType::UnsignedByte, rgb.data());
    texture->setSampling(OGL::WrapMode::ClampToEdge, OGL::FilterMode::Nearest);
    return texture;
}

OGL::FrameBuffer* RendererTest::clearedTarget(OGL::ComponentType type, const glm::vec4& colour)
{
    OGL::FrameBuffer* target = makeTarget(kSize, kSize, type);
    // glClear respects the depth write mask, so a renderer that left depth writes off would
    // otherwise keep the old depth.
    context->setDepthMask(true);
    context->setClearColor(glm::value_ptr(colour));
    context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
    return target;
}

std::array<int, 4> RendererTest::rgba8(int x, int y)
{
    // glReadPixels counts y up from the bottom row; the zeroed buffer makes a failed read give
    // zeros.
    uint8_t pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

glm::vec4 RendererTest::rgbaFloat(int x, int y)
{
    glm::vec4 pixel(0.f);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, glm::value_ptr(pixel));
    return pixel;
}

float RendererTest::depth(int x, int y)
{
    float value = 0.f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
    return value;
}

bool RendererTest::depthWrites()
{
    // Reports the current GL depth write mask, so a test can check the state a renderer leaves
    // behind.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    return mask == GL_TRUE;
}

} // namespace RendererTestSupport

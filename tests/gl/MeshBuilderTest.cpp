/*
 * Tests MeshBuilder::build, which turns a MeshDesc of positions, optional texture coordinates,
 * extra attributes, indices, program bindings and textures into a Mesh with a vertex array object,
 * its buffers, a draw mode and the texture map. The fixture's build helper captures standard
 * output around the call so the exact warning text can be compared. The cases cover a description
 * without positions, default attribute locations without bindings, program-given locations with an
 * indexed draw that is rendered and read back, and the messages for data and program that do not
 * match.
 */
#include "GLFixture.h"

#include "gl/Buffer.h"
#include "gl/DrawMode.h"
#include "gl/FrameBuffer.h"
#include "gl/Mesh.h"
#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/Program.h"
#include "gl/ProgramBindHelper.h"
#include "gl/ProgramBindings.h"
#include "gl/Texture.h"
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"

#include <memory>

using OGL::ComponentType;

namespace {

class MeshBuilderTest : public GLTestSupport::GLFixture {
protected:
    // Builds the mesh; what the builder wrote on standard output goes to written.
    std::unique_ptr<OGL::Mesh> build(const OGL::MeshDesc& desc)
    {
        // Only the build call is captured, and written is replaced on each call, so it holds that
        // call's output alone.
        testing::internal::CaptureStdout();
        std::unique_ptr<OGL::Mesh> mesh(OGL::MeshBuilder::build(desc, context.get()));
        written = testing::internal::GetCapturedStdout();
        return mesh;
    }

    std::string written;
};

// A square over the whole viewport as two indexed triangles.
const float kCorners[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
// Maps the four corners onto the unit square of the texture.
const float kTexCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
// Triangles 0-1-2 and 2-3-0 are counter-clockwise in clip space and cover the bottom-right and
// top-left halves.
const uint32_t kIndices[6] = {0, 1, 2, 2, 3, 0};

} // namespace

TEST_F(MeshBuilderTest, WithoutPositionsThereIsNoMesh)
{
    OGL::MeshDesc desc;
    desc.texCoords = {4, 2, ComponentType::Float, kTexCoords};
    // Texture coordinates alone are not enough; without positions build returns null.
    EXPECT_EQ(build(desc), nullptr);
}

TEST_F(MeshBuilderTest, WithoutBindingsPositionsAndTexCoordsTakeLocationsZeroAndOne)
{
    const float extra[4] = {1, 2, 3, 4};
    OGL::MeshDesc desc;
    desc.positions = {4, 3, ComponentType::Float, kCorners};
    desc.texCoords = {4, 2, ComponentType::Float, kTexCoords};
    // An extra attribute keeps its given location, 5, and is enabled in the vertex array, as the
    // query below shows.
    desc.attributes.push_back({5, {4, 1, ComponentType::Float, extra}});
    desc.primitive = OGL::Primitive::TriangleFan;
    std::unique_ptr<OGL::Mesh> mesh = build(desc);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vao->attribArrays.size(), 3u);
    EXPECT_EQ(mesh->vao->attribArrays[0]->index, 0u);
    EXPECT_EQ(mesh->vao->attribArrays[0]->components, 3);
    EXPECT_EQ(mesh->vao->attribArrays[1]->index, 1u);
    EXPECT_EQ(mesh->vao->attribArrays[2]->index, 5u);
    ASSERT_EQ(mesh->buffers.size(), 3u);
    // Buffers follow the order positions, texture coordinates, extra: 4 vertices * 3 floats * 4
    // bytes = 48, and 4 * 1 * 4 = 16.
    EXPECT_EQ(mesh->buffers[0]->size, 48u);
    EXPECT_EQ(mesh->buffers[2]->size, 16u);
    EXPECT_EQ(mesh->drawMode->mode, 0);
    // Without indices the count is the vertex count, 4.
    EXPECT_EQ(mesh->drawMode->count, 4);
    EXPECT_EQ(mesh->drawMode->primitive, OGL::Primitive::TriangleFan);
    EXPECT_EQ(mesh->bindings, nullptr);
    EXPECT_TRUE(mesh->textures.empty());

    mesh->vao->bind();
    GLint enabled = 0;
    glGetVertexAttribiv(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    mesh->vao->unbind();
}

TEST_F(MeshBuilderTest, AnIndexedMeshDrawsItsIndicesWithTheProgramLocations)
{
    OGL::FrameBuffer* target = makeTarget(8, 8, ComponentType::UnsignedByte);
    // "texCoord" first, so that the linked locations are not the default ones.
    OGL::Program* program = programFromSources(
        "#version 330 core\nlayout(location = 4) in vec2 texCoord;\nlayout(location = 3) in vec3 position;\n"
        "out vec2 uv;\nvoid main() { uv = texCoord; gl_Position = vec4(position, 1.0); }\n",
        "#version 330 core\nin vec2 uv;\nuniform sampler2D texture0;\nout vec4 c;\n"
        "void main() { c = texture(texture0, uv); }\n");
    OGL::ProgramBindHelper bindings;
    setupProgramBindings(bindings, program);

    OGL::Texture* texture = context->createTexture(2);
    owned.emplace_back(texture);
    texture->create();
    const uint8_t green[4] = {0, 255, 0, 255};
    texture->allocate2D(1, 1, 4, ComponentType::UnsignedByte, green);

    OGL::MeshDesc desc;
    desc.positions = {4, 3, ComponentType::Float, kCorners};
    desc.texCoords = {4, 2, ComponentType::Float, kTexCoords};
    desc.indices = {6, 1, ComponentType::UnsignedInt, kIndices};
    desc.indexed = 1;
    desc.bindings = &bindings;
    desc.setTexture(texture, 0);
    std::unique_ptr<OGL::Mesh> mesh = build(desc);
    // Data and program agree, so build prints nothing.
    EXPECT_EQ(written, "");
    ASSERT_NE(mesh, nullptr);
    // Positions and texture coordinates take locations 3 and 4 from the program's layout, not 0
    // and 1.
    EXPECT_EQ(mesh->vao->attribArrays[0]->index, 3u);
    EXPECT_EQ(mesh->vao->attribArrays[1]->index, 4u);
    EXPECT_EQ(mesh->drawMode->count, 6);
    EXPECT_EQ(mesh->drawMode->indexType, ComponentType::UnsignedInt);
    EXPECT_EQ(mesh->buffers.size(), 3u);
    // The index buffer follows the two vertex buffers.
    EXPECT_EQ(mesh->buffers.back()->kind, OGL::BufferKind::Indices);
    EXPECT_EQ(mesh->textures.at(0), texture);
    EXPECT_EQ(mesh->bindings, &bindings);

    const float black[4] = {0, 0, 0, 1};
    context->setClearColor(black);
    context->clear(OGL::Context::ClearColor);
    program->bind();
    // Each texture goes to the unit it was set on, 0 for the sampler here.
    for (const auto& [unit, bound] : mesh->textures)
        context->bindTexture(unit, bound);
    mesh->vao->bind();
    mesh->drawMode->draw();
    mesh->vao->unbind();
    program->unbind();
    // Pixel (1, 6) lies in the top-left triangle and (6, 1) in the bottom-right, so green at both
    // shows both indexed triangles were drawn with the texture.
    EXPECT_EQ(target->readPixel(1, 6).component<uint8_t>(1), 255);
    EXPECT_EQ(target->readPixel(6, 1).component<uint8_t>(1), 255);
}

TEST_F(MeshBuilderTest, MismatchesWithTheProgramAreReported)
{
    OGL::ProgramBindHelper withTexCoord;
    // A hand-set helper with no program, saying it wants texture coordinates at location 1.
    withTexCoord.hasTexCoord = true;
    withTexCoord.texCoordLocation = 1;
    OGL::ProgramBindHelper without;

    OGL::MeshDesc positionsOnly;
    positionsOnly.positions = {4, 3, ComponentType::Float, kCorners};
    positionsOnly.bindings = &withTexCoord;
    build(positionsOnly);
    // Positions only against that helper gives two messages, one for the missing data and one for
    // the missing texture, printed back to back with no separator.
    EXPECT_EQ(written,
              "The program need texture coordinates but no data found."
              "The program have texture coordinates but no texture found.");

    OGL::MeshDesc withCoordinates = positionsOnly;
    withCoordinates.texCoords = {4, 2, ComponentType::Float, kTexCoords};
    withCoordinates.bindings = &without;
    std::unique_ptr<OGL::Mesh> mesh = build(withCoordinates);
    // The opposite mismatch gives one message and still builds a mesh.
    EXPECT_EQ(written, "Texture coordinates data found but not used by the shader.");
    ASSERT_NE(mesh, nullptr);
    // A program without the attribute reports -1: the default locations are kept.
    EXPECT_EQ(mesh->vao->attribArrays[0]->index, 0u);
    EXPECT_EQ(mesh->vao->attribArrays[1]->index, 1u);
}

/*
 * Builds tiny 2 × 2 DataSet meshes in a live GL context and checks them through GL queries. One
 * test checks the triangle winding in the index buffer; the other checks which textures are bound
 * to units 0 and 1 for normal drawing and for picking. The fixture's grid helper fills the fields
 * that buildMesh reads, and the other two helpers read state straight back from GL.
 */
#include "GLFixture.h"

#include "gl/Buffer.h"
#include "gl/Mesh.h"
#include "gl/Program.h"
#include "gl/Texture.h"
#include "globe/DataSet.h"

#include <memory>
#include <vector>

namespace {

class DataSetTest : public GLTestSupport::GLFixture {
protected:
    // A 2 x 2 grid of GCPs, one per pixel of a 2 x 2 image, in the given order.
    std::unique_ptr<DataSet> grid(const std::vector<float>& lons, const std::vector<float>& lats)
    {
        // GCP k sits at pixel (gcpI[k], gcpJ[k]), so lons and lats list the points row by row:
        // (0,0), (1,0), (0,1), (1,1).
        auto dataSet = std::make_unique<DataSet>();
        dataSet->width = 2;
        dataSet->height = 2;
        dataSet->gcpRows = 2;
        dataSet->gcpCols = 2;
        dataSet->lons = lons;
        dataSet->lats = lats;
        dataSet->gcpI = {0, 1, 0, 1};
        dataSet->gcpJ = {0, 0, 1, 1};
        const float values[4] = {1.f, 2.f, 3.f, 4.f};
        dataSet->data = std::make_unique<Vorlanex::Image>();
        dataSet->data->allocate(2, 2, 1, 4, values);
        dataSet->data->dataType = Vorlanex::Image::Float32;
        // The third pixel, (0, 1), has mask value 0, and the others have 255.
        const uint8_t valid[4] = {255, 255, 0, 255};
        dataSet->mask = std::make_unique<Vorlanex::Image>();
        dataSet->mask->allocate(2, 2, 1, 1, valid);
        dataSet->mask->dataType = Vorlanex::Image::UInt8;
        return dataSet;
    }

    std::vector<uint32_t> indicesOf(const DataSet& dataSet)
    {
        // The index buffer must be the mesh's last buffer.
        const OGL::Buffer* indices = dataSet.mesh->buffers.back();
        EXPECT_EQ(indices->kind, OGL::BufferKind::Indices);
        // The size in bytes divided by 4 gives the number of indices.
        std::vector<uint32_t> out(indices->size / sizeof(uint32_t));
        // Reading through GL_COPY_READ_BUFFER leaves the array and element-array bindings as the
        // mesh set them.
        glBindBuffer(GL_COPY_READ_BUFFER, indices->handle);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(indices->size), out.data());
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return out;
    }

    static GLuint boundOnUnit(GLenum unit)
    {
        // Leaves unit as the active texture unit afterwards.
        glActiveTexture(unit);
        GLint texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        return static_cast<GLuint>(texture);
    }
};

} // namespace

TEST_F(DataSetTest, TrianglesFaceOutwardWhicheverWayTheRowsRun)
{
    struct Case {
        const char* name;
        std::vector<float> lons;
        std::vector<float> lats;
        std::vector<uint32_t> indices;
    };
    // When latitude grows with the row, the triangles run 0, 1, 3 and 3, 2, 0. When the rows run
    // south, the same cells use 0, 3, 1 and 3, 0, 2, the reversed winding, so the faces still
    // point away from the globe.
    const std::vector<Case> cases{
        {"south to north", {0, 10, 0, 10}, {0, 0, 10, 10}, {0, 1, 3, 3, 2, 0}},
        {"north to south", {0, 10, 0, 10}, {10, 10, 0, 0}, {0, 3, 1, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        auto dataSet = grid(c.lons, c.lats);
        dataSet->buildMesh(context.get());
        ASSERT_NE(dataSet->mesh, nullptr) << c.name;
        EXPECT_EQ(dataSet->vertices.size(), 4u) << c.name;
        EXPECT_EQ(indicesOf(*dataSet), c.indices) << c.name;
    }
}

TEST_F(DataSetTest, DrawingForPickingBindsTheMaskNeverTheData)
{
    OGL::Program* program = programFromSources(
        "#version 330 core\nlayout(location = 0) in vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n",
        "#version 330 core\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n");
    ASSERT_NE(program, nullptr);
    auto dataSet = grid({0, 10, 0, 10}, {0, 0, 10, 10});
    dataSet->buildMesh(context.get());
    ASSERT_NE(dataSet->mesh, nullptr);
    OGL::Texture* data = dataSet->mesh->textures.at(0);
    OGL::Texture* mask = dataSet->mesh->textures.at(1);
    // The data is filtered linearly, while the mask keeps nearest filtering so that its values are
    // not blended between pixels.
    EXPECT_EQ(data->filter, OGL::FilterMode::Linear);
    EXPECT_EQ(mask->filter, OGL::FilterMode::Nearest);

    program->bind();
    dataSet->draw(context.get());
    EXPECT_EQ(boundOnUnit(GL_TEXTURE0), data->handle);
    EXPECT_EQ(boundOnUnit(GL_TEXTURE1), mask->handle);

    // drawForPicking puts the mask on unit 0, and the context's own record of unit 0 must agree
    // with the GL binding.
    dataSet->drawForPicking(context.get());
    EXPECT_EQ(boundOnUnit(GL_TEXTURE0), mask->handle);
    EXPECT_EQ(context->textureUnits[0].texture, mask);
    program->unbind();
    // None of the draws above may leave a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

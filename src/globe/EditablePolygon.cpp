/*
 * Holds a user polygon's triangle mesh in GL objects and draws it. setGeometry first releases any
 * previous buffers, vertex array and draw mode, copies the outline and vertices, then uploads
 * vertices and indices and records an indexed triangle draw. draw binds the vertex array and
 * issues that draw, and drawForPicking does the same with depth writes off. setGeometry and the
 * destructor share releaseGeometry, which nulls each pointer, so a second release does nothing.
 */
#include "globe/EditablePolygon.h"

#include "gl/Buffer.h"
#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"

EditablePolygon::EditablePolygon(const Vorlanex::RenderableId& renderableId, uint64_t pickFlags)
    : Pickable(renderableId, pickFlags)
{
}

EditablePolygon::~EditablePolygon()
{
    outline.clear();
    meshVertices.clear();
    releaseGeometry();
}

void EditablePolygon::releaseGeometry()
{
    // Each object gives its GL name back before the C++ object is deleted, and its pointer is
    // nulled so that draw sees no geometry.
    if (vertexArray != nullptr) {
        vertexArray->destroy();
        delete vertexArray;
        vertexArray = nullptr;
    }
    // The loop runs over the addresses of the two members, so nulling *buffer clears the member
    // itself.
    for (OGL::Buffer** buffer : {&vertexBuffer, &indexBuffer}) {
        if (*buffer != nullptr) {
            (*buffer)->destroy();
            delete *buffer;
            *buffer = nullptr;
        }
    }
    delete drawMode;
    drawMode = nullptr;
}

void EditablePolygon::setGeometry(OGL::Context* context, const std::vector<glm::vec3>& vertices,
                                  const std::vector<uint32_t>& indices, const std::vector<glm::vec3>& shapeOutline)
{
    releaseGeometry();
    outline = shapeOutline;
    meshVertices = vertices;
    state = Normal;
    // With no vertices or no indices the polygon keeps its outline and vertices but has no GL
    // objects, and draw returns at once.
    if (vertices.empty() || indices.empty())
        return;

    vertexBuffer = context->createBuffer(OGL::BufferKind::VertexData);
    vertexBuffer->create();
    // The size is in bytes: 100 vertices × 12 bytes gives 1200.
    vertexBuffer->allocate(static_cast<unsigned>(vertices.size() * sizeof(glm::vec3)), vertices.data(),
                           OGL::BufferUsage::StaticDraw);
    indexBuffer = context->createBuffer(OGL::BufferKind::Indices);
    indexBuffer->create();
    indexBuffer->allocate(static_cast<unsigned>(indices.size() * sizeof(uint32_t)), indices.data(),
                          OGL::BufferUsage::StaticDraw);
    vertexArray = context->createVertexArrayObject();
    vertexArray->create();
    vertexArray->attach(context->createVertexAttribArray(0, 3, vertexBuffer, OGL::ComponentType::Float, 0, 0));
    vertexArray->attach(indexBuffer);
    // Binding each attached object while the vertex array is bound records the attribute layout
    // and the index buffer in it; unbinding afterwards keeps later bindings out of it.
    vertexArray->bind();
    for (OGL::BindableObject* object : vertexArray->objects)
        object->bind();
    vertexArray->unbind();
    drawMode = context->createDrawMode();
    drawMode->mode = 1;
    drawMode->primitive = OGL::Primitive::Triangles;
    drawMode->indexType = OGL::ComponentType::UnsignedInt;
    // count is the number of indices, three per triangle.
    drawMode->count = static_cast<int>(indices.size());
}

void EditablePolygon::draw(OGL::Context* /*context*/)
{
    if (vertexArray == nullptr || drawMode == nullptr)
        return;
    vertexArray->bind();
    drawMode->draw();
    vertexArray->unbind();
}

void EditablePolygon::drawForPicking(OGL::Context* context)
{
    // Depth writes are turned back on after the draw, so the pick passes that follow keep writing
    // depth.
    context->setDepthMask(false);
    draw(context);
    context->setDepthMask(true);
}

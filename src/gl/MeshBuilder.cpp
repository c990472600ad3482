/*
 * Turns a MeshDesc into a Mesh: one vertex buffer per attribute (positions, optional texture
 * coordinates, then the extra attributes), an optional index buffer, all attached to a new vertex
 * array, and a draw mode filled from the description. Attribute locations come from the program's
 * recorded locations when bindings are given, else 0 for positions and 1 for texture coordinates.
 * Mismatches between the data and the program are only printed.
 */
#include "gl/MeshBuilder.h"

#include "gl/Buffer.h"
#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/Mesh.h"
#include "gl/MeshDesc.h"
#include "gl/ProgramBindHelper.h"
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"

#include <cstdio>

namespace OGL {

namespace {

// Warns about a mesh and a program that do not fit; the build goes on.
void reportMismatch(const MeshDesc& desc)
{
    const ProgramBindHelper& bindings = *desc.bindings;
    bool hasTexCoords = desc.texCoords.data != nullptr;
    if (!bindings.hasTexCoord && hasTexCoords)
        std::fputs("Texture coordinates data found but not used by the shader.", stdout);
    if (bindings.hasTexCoord && !hasTexCoords)
        std::fputs("The program need texture coordinates but no data found.", stdout);
    if (bindings.hasTexCoord && desc.textures.empty())
        std::fputs("The program have texture coordinates but no texture found.", stdout);
}

// A program without the attribute reports -1; the mesh then keeps the default location.
unsigned locationOf(int recorded, unsigned fallback)
{
    // A recorded location of 3 gives 3; a recorded -1 gives the fallback, for texture coordinates
    // 1.
    return recorded >= 0 ? static_cast<unsigned>(recorded) : fallback;
}

Buffer* addBuffer(Mesh& mesh, Context* context, BufferKind kind, const BufferData& data)
{
    // The buffer is pushed into mesh.buffers as soon as it exists, so the mesh's destructor gives
    // it back.
    Buffer* buffer = context->createBuffer(kind);
    buffer->create();
    buffer->allocateFrom(data);
    mesh.buffers.push_back(buffer);
    return buffer;
}

void addAttribute(Mesh& mesh, Context* context, unsigned location, const BufferData& data)
{
    Buffer* buffer = addBuffer(mesh, context, BufferKind::VertexData, data);
    // Every attribute is read as tightly packed floats from offset 0, with the component count
    // taken from the data.
    mesh.vao->attach(context->createVertexAttribArray(location, static_cast<int>(data.components), buffer,
                                                      ComponentType::Float, 0, 0));
}

} // namespace

Mesh* MeshBuilder::build(const MeshDesc& desc, Context* context)
{
    // Nothing is created without positions, so no GL object is made and nothing needs releasing.
    if (desc.positions.data == nullptr)
        return nullptr;
    if (desc.bindings != nullptr)
        reportMismatch(desc);

    auto* mesh = new Mesh;
    mesh->drawMode = context->createDrawMode();
    mesh->vao = context->createVertexArrayObject();
    mesh->vao->create();

    const ProgramBindHelper* bindings = desc.bindings;
    addAttribute(*mesh, context, bindings ? locationOf(bindings->positionLocation, 0) : 0, desc.positions);
    if (desc.texCoords.data != nullptr)
        addAttribute(*mesh, context, bindings ? locationOf(bindings->texCoordLocation, 1) : 1, desc.texCoords);
    for (const MeshDesc::Attribute& attribute : desc.attributes)
        addAttribute(*mesh, context, attribute.location, attribute.data);
    bool hasIndices = desc.indices.data != nullptr;
    if (hasIndices)
        mesh->vao->attach(addBuffer(*mesh, context, BufferKind::Indices, desc.indices));

    // The attached objects are bound while the vertex array is bound, so GL records their state in
    // it; unbinding afterwards keeps later bindings out of it.
    mesh->vao->bind();
    for (BindableObject* object : mesh->vao->objects)
        object->bind();
    mesh->vao->unbind();

    DrawMode& drawMode = *mesh->drawMode;
    drawMode.mode = static_cast<int>(desc.indexed);
    drawMode.primitive = desc.primitive;
    // Only indexed equal to 1 uses the index count; with indexed 2, mode becomes 2 and count the
    // positions' count, and DrawMode draws nothing for that mode.
    if (desc.indexed == 1) {
        drawMode.count = static_cast<int>(desc.indices.count);
        drawMode.indexType = desc.indices.componentType;
    } else {
        drawMode.count = static_cast<int>(desc.positions.count);
        // 0 matches none of the listed ComponentType values.
        drawMode.indexType = static_cast<ComponentType>(0);
    }

    if (!desc.textures.empty())
        mesh->textures = desc.textures;
    // The bindings are shared with the description, not copied or owned by the mesh.
    mesh->bindings = desc.bindings;
    return mesh;
}

} // namespace OGL


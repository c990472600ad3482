#pragma once

#include "gl/BindableObject.h"
#include "gl/Enums.h"

#include <cstdint>

namespace OGL {

class Buffer;

// Where an attribute's values come from: a buffer, its values per vertex and their type.
struct VertexAttribSource {
    Buffer* buffer = nullptr;
    int components = 0;
    ComponentType componentType = ComponentType::Float;
};

// The layout of one vertex attribute in a buffer. It has no GL name: binding it
// inside a bound vertex array records the layout there.
class VertexAttribArray : public BindableObject {
public:
    VertexAttribArray(uint32_t attribIndex, int attribComponents, Buffer* attribBuffer, int attribStride,
                      uint64_t attribOffset, ComponentType attribType)
        : index(attribIndex), components(attribComponents), buffer(attribBuffer), stride(attribStride),
          offset(attribOffset), componentType(attribType)
    {
    }

    uint32_t index;
    int components;
    // Not owned.
    Buffer* buffer;
    int stride;
    uint64_t offset;
    ComponentType componentType;
};

} // namespace OGL

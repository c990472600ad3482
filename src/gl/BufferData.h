#pragma once

#include "gl/Enums.h"

#include <cstdint>

namespace OGL {

// A block of elements to upload: count elements of components values of one type.
struct BufferData {
    uint32_t count = 0;
    uint32_t components = 0;
    ComponentType componentType = ComponentType::Float;
    const void* data = nullptr;

    // 1, 2, 4 or 4 bytes for the four component types, 0 for any other value.
    static uint32_t typeSize(ComponentType type)
    {
        switch (type) {
        case ComponentType::UnsignedByte:
            return 1;
        case ComponentType::UnsignedShort:
            return 2;
        case ComponentType::UnsignedInt:
        case ComponentType::Float:
            return 4;
        }
        return 0;
    }

    uint64_t byteSize() const { return uint64_t{count} * components * typeSize(componentType); }
};

} // namespace OGL

#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>

namespace Vorlanex {

// Finishes builder with root as the reply (no identifier, no size prefix) and
// hands out its bytes the way every command returns them.
template <typename T>
const uint8_t* finishReply(flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<T> root, uint64_t& size,
                           bool& ok)
{
    builder.Finish(root);
    size = builder.GetSize();
    ok = true;
    return builder.GetBufferPointer();
}

} // namespace Vorlanex

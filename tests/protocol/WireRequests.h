#pragma once

#include "protocol/VorlanexAPI_generated.h"

#include <cstdint>
#include <vector>

// Control requests as a client puts them on the wire.
namespace FramingTest {

using namespace Vorlanex;

// The finished bytes of builder, copied into heap memory (aligned as the
// handler's own message buffers are).
inline std::vector<uint8_t> bytesOf(const flatbuffers::FlatBufferBuilder& builder)
{
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// A Command with an opcode and an optional payload whose union tag is type.
inline std::vector<uint8_t> command(flatbuffers::FlatBufferBuilder& builder, API::OpCode opcode,
                                    flatbuffers::Offset<void> payload = 0, API::Payload type = API::Payload::NONE)
{
    builder.Finish(API::CreateCommand(builder, opcode, type, payload));
    return bytesOf(builder);
}

inline std::vector<uint8_t> command(API::OpCode opcode)
{
    flatbuffers::FlatBufferBuilder builder;
    return command(builder, opcode);
}

inline std::vector<uint8_t> setCurrentDatetime(uint64_t datetime)
{
    flatbuffers::FlatBufferBuilder builder;
    auto payload = API::CreateSetCurrentDatetime(builder, datetime).Union();
    return command(builder, API::OpCode::SetCurrentDatetime, payload, API::Payload::SetCurrentDatetime);
}

// The same, carrying padding bytes (zeros) in its buffer that nothing reads:
// a request of any size.
inline std::vector<uint8_t> setCurrentDatetime(uint64_t datetime, size_t padding)
{
    flatbuffers::FlatBufferBuilder builder(padding + 1024);
    builder.CreateVector(std::vector<uint8_t>(padding, 0));
    auto payload = API::CreateSetCurrentDatetime(builder, datetime).Union();
    return command(builder, API::OpCode::SetCurrentDatetime, payload, API::Payload::SetCurrentDatetime);
}

// A message with its 8-byte big-endian length in front.
inline std::vector<uint8_t> framed(const std::vector<uint8_t>& message)
{
    std::vector<uint8_t> out(8);
    uint64_t size = message.size();
    for (int i = 7; i >= 0; --i, size >>= 8)
        out[i] = static_cast<uint8_t>(size & 0xFF);
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

inline std::vector<uint8_t> joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace FramingTest

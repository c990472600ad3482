#pragma once

#include <cstdint>

namespace Vorlanex {

// Tells whether a control message can be read safely: a well-formed buffer
// whose root is a Command and, when the opcode carries a payload, that payload
// present and well-formed as the table of that opcode. The payload's union tag
// is never trusted: commands read the payload by opcode.
class RequestVerifier {
public:
    // message must be aligned as allocated memory is (the buffers hold 8-byte
    // scalars); a misaligned pointer is refused.
    static bool verify(const uint8_t* message, uint64_t size);
};

} // namespace Vorlanex

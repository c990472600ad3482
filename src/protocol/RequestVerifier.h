#pragma once

#include <cstdint>

namespace Vorlanex {

// Tells whether a control message can be read safely: a well-formed buffer
// whose root is a Command and, when the opcode carries a payload, that payload
// present and well-formed as the table of that opcode. The payload's union tag
// is never trusted: commands read the payload by opcode.
//
// A flatbuffer may point many offsets at one table, vector or string, so
// that a small message reads as a huge one. What the message reads as, every
// offset followed (its decoded size), must stay within a budget set by its
// own size; this is checked first, and stops as soon as the budget is spent.
class RequestVerifier {
public:
    enum class Result { valid, malformed, overBudget };

    // A message read as stored is at most its own size; sharing a few small
    // strings or tables (as builders do) costs little more.
    static constexpr uint64_t budgetFactor = 2;
    static constexpr uint64_t budgetSlack = 4ull << 20;
    static uint64_t decodedBudget(uint64_t size) { return budgetFactor * size + budgetSlack; }

    // message must be aligned as allocated memory is (the buffers hold 8-byte
    // scalars); a misaligned pointer is refused.
    static Result check(const uint8_t* message, uint64_t size);
    static bool verify(const uint8_t* message, uint64_t size) { return check(message, size) == Result::valid; }
};

} // namespace Vorlanex

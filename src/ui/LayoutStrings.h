#pragma once

#include <string>
#include <vector>

namespace Vorlanex::Utils {

// Layout strings give a component's geometry relative to its parent's size:
// "406px", "30%", a leading "-" for a position measured from the far edge
// ("-0%", "-10px"), or two such terms joined by " + " or " - ". They are kept
// as written in the state file and turned into pixels on every resize.

// A length against the parent length; -1 for the empty or an unsupported text.
int dimStr2pixels(const std::string& text, int parentLength);
// A position against the parent length and the element's own length (for
// far-edge terms); -1 for the empty or an unsupported text.
int posStr2pixels(const std::string& text, int parentLength, int elementLength);
// Appends the pieces of text between delimiters to out, empty pieces included;
// the piece after the last delimiter is always appended.
void split(const std::string& text, const std::string& delimiter, std::vector<std::string>& out);
// The integer at the start of text (blanks, an optional sign, then digits;
// what follows is ignored), when there is one and it fits in 32 signed bits.
bool leadingInt(const std::string& text, int& value);

} // namespace Vorlanex::Utils

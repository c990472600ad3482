#pragma once

#include <string>

namespace Vorlanex {

// Source of random GUIDs, written as their 36-character text.
class IGUIDImplementation {
public:
    virtual ~IGUIDImplementation() = default;
    virtual bool generate(std::string& out) = 0;
};

// The process-wide GUID generator, set by main before anything else runs.
extern IGUIDImplementation* guidGenerator;

} // namespace Vorlanex

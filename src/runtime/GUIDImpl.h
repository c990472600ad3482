#pragma once

#include "runtime/IGUIDImplementation.h"

namespace Vorlanex {

// GUIDs drawn by libuuid.
class GUIDImpl : public virtual IGUIDImplementation {
public:
    bool generate(std::string& out) override;
};

} // namespace Vorlanex

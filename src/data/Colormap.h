#pragma once

#include <glm/vec3.hpp>

#include <vector>

namespace Vorlanex {

// The colours of one colour table, lowest values first.
using Colormap = std::vector<glm::u8vec3>;

} // namespace Vorlanex

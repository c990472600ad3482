#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Vorlanex {

// What the program was built from, logged first at start-up, in key order.
const std::vector<std::pair<std::string, std::string>>& buildInformation();

} // namespace Vorlanex

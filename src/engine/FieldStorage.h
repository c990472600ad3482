#pragma once

#include "engine/DataBucket.h"

#include <map>
#include <string>

namespace Vorlanex {

// Every loaded field of one data key, by field name.
using FieldStorage = std::map<std::string, DataBucket>;

} // namespace Vorlanex

#pragma once

#include "data/CollectionId.h"

namespace Vorlanex {

// One collection of a granule search.
struct CollectionRequest {
    CollectionId collection;
    bool mustBeCurrent = false; // only granules whose span contains the current datetime
};

} // namespace Vorlanex

#pragma once

#include "data/Image.h"
#include "engine/BucketInfo.h"

namespace Vorlanex {

// One stored field: its description and its values, row after row, the
// channels of a pixel adjacent.
struct DataBucket {
    BucketInfo info;
    Image image;
};

} // namespace Vorlanex

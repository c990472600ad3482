#pragma once

#include "runtime/Job.h"

#include <cstdint>
#include <set>
#include <string>

namespace Vorlanex {

// A job that loads the fields of one granule resolution. For "downloadData"
// the four fields below identify the download, so that a repeated request is
// recognised.
class DataLoadingJob : public Job {
public:
    using Job::Job;

    uint32_t granuleSourceId = 0;
    uint64_t granuleId = 0;
    std::string uri;              // the resolution's uri, also the data-store key
    std::set<std::string> fields; // field names still to be loaded
};

} // namespace Vorlanex

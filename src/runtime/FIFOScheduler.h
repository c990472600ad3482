#pragma once

#include "runtime/QueueScheduler.h"

namespace Vorlanex {

// Accepts every job, first in first out, each under a new GUID.
class FIFOScheduler : public QueueScheduler {
public:
    bool addJob(Job& job, std::string& outId) override;
};

} // namespace Vorlanex

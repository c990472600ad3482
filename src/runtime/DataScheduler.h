#pragma once

#include "runtime/QueueScheduler.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Vorlanex {

// Accepts data-loading jobs only, first in first out. A download is refused
// while one for the same granule, uri and missing fields is queued or
// running; once it has run, its fields are in the data store, and should the
// store drop them later the same download is accepted again.
class DataScheduler : public QueueScheduler {
public:
    bool addJob(Job& job, std::string& outId) override;

    static std::string downloadKey(uint32_t granuleSourceId, uint64_t granuleId, const std::string& uri,
                                   const std::set<std::string>& fields);

private:
    // The keys of the downloads under way. Shared with the job bodies, which
    // release their key when they end, on the worker, however long the
    // scheduler lives.
    struct Downloads {
        std::mutex mutex;
        std::set<std::string> keys;
    };
    std::shared_ptr<Downloads> _downloads = std::make_shared<Downloads>();
};

} // namespace Vorlanex

/*
 * Gives each job a new GUID as its id and queues it; when no GUID can be had the job is refused
 * and not queued.
 */
#include "runtime/FIFOScheduler.h"

#include "runtime/IGUIDImplementation.h"
#include "runtime/Log.h"

namespace Vorlanex {

bool FIFOScheduler::addJob(Job& job, std::string& outId)
{
    if (guidGenerator == nullptr || !guidGenerator->generate(outId)) {
        logMessage(LogLevel::error, "FIFOScheduler", "Could not generate GUID for new job");
        return false;
    }
    job.id = outId;
    enqueue(job);
    return true;
}

} // namespace Vorlanex

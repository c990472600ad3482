/*
 * Admits data-loading jobs to the queue: a download gets a key built from what it fetches and is
 * refused while that key is taken, and every other job gets a GUID.
 */
#include "runtime/DataScheduler.h"

#include "runtime/DataLoadingJob.h"
#include "runtime/IGUIDImplementation.h"
#include "runtime/Log.h"


namespace Vorlanex {

std::string DataScheduler::downloadKey(uint32_t granuleSourceId, uint64_t granuleId, const std::string& uri,
                                       const std::set<std::string>& fields)
{
    // The fields come from a sorted set, so the same fields give the same key in any order: source
    // 3, granule 42, uri a and fields {v, u} give 3/42_a_u+v+.
    std::string key = fmt::format("{}/{}_{}_", granuleSourceId, granuleId, uri);
    for (const auto& field : fields) {
        key += field;
        key += '+';
    }
    return key;
}

bool DataScheduler::addJob(Job& job, std::string& outId)
{
    auto* dataJob = dynamic_cast<DataLoadingJob*>(&job);
    if (dataJob == nullptr) {
        logMessage(LogLevel::error, "DataScheduler", "The job is not a DataLoadingJob");
        return false;
    }
    if (job.name == "downloadData") {
        outId = downloadKey(dataJob->granuleSourceId, dataJob->granuleId, dataJob->uri, dataJob->fields);
        {
            std::lock_guard lock(_downloads->mutex);
            // A refused duplicate leaves outId holding the key of the download already under way.
            if (!_downloads->keys.insert(outId).second)
                return false;
        }
        // The key is released when the body ends (run, removed from the queue
        // or dropped unrun): the ticket lives exactly as long as its copies.
        struct Ticket {
            Ticket(std::shared_ptr<Downloads> inDownloads, std::string inKey)
                : downloads(std::move(inDownloads)), key(std::move(inKey))
            {
            }
            Ticket(const Ticket&) = delete;
            Ticket& operator=(const Ticket&) = delete;
            ~Ticket()
            {
                std::lock_guard lock(downloads->mutex);
                downloads->keys.erase(key);
            }
            std::shared_ptr<Downloads> downloads;
            std::string key;
        };
        // The ticket is shared by every copy of the wrapped body, so the key is erased only when
        // the last copy is destroyed.
        auto ticket = std::make_shared<const Ticket>(_downloads, outId);
        job.body = [ticket, body = std::move(job.body)](const std::string& argument) {
            if (body)
                body(argument);
        };
    } else if (guidGenerator == nullptr || !guidGenerator->generate(outId)) {
        logMessage(LogLevel::error, "DataScheduler", "Could not generate GUID for new job");
        return false;
    }
    logMessage(LogLevel::debug, "Data scheduler", "Add data job: {} => {}", job.name, outId);
    job.id = outId;
    enqueue(job);
    return true;
}

} // namespace Vorlanex

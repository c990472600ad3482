#include "runtime/DataScheduler.h"

#include "runtime/DataLoadingJob.h"
#include "runtime/IGUIDImplementation.h"
#include "runtime/Log.h"

#include <algorithm>

namespace Vorlanex {

std::string DataScheduler::downloadKey(uint32_t granuleSourceId, uint64_t granuleId, const std::string& uri,
                                       const std::set<std::string>& fields)
{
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
        if (std::find(_downloadKeys.begin(), _downloadKeys.end(), outId) != _downloadKeys.end())
            return false;
        _downloadKeys.push_back(outId);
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

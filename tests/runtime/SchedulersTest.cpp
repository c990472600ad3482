/*
 * Exercises three schedulers: a FIFO queue, a data scheduler that takes only data-loading jobs,
 * and a processing scheduler that takes nothing. The data scheduler also refuses a second copy of
 * a download while one is queued or not yet run. Two helpers build the jobs: one has a body that
 * does nothing, the other describes a download with a fixed granule source, granule and URI, so
 * ids derived from it can be compared as exact strings. Each test checks the boolean result of a
 * call and what the call leaves behind: the job's status, the id written out, the queue's contents
 * and any logged error.
 */
#include "runtime/DataLoadingJob.h"
#include "runtime/DataScheduler.h"
#include "runtime/FIFOScheduler.h"
#include "runtime/ProcessingScheduler.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Vorlanex;

namespace {

// Builds a plain job whose body does nothing, so taking it out of a scheduler has no side effect;
// only its name tells the jobs apart in the checks.
Job namedJob(const std::string& name)
{
    return Job(name, [](const std::string&) {});
}

// The fixed source id 3, granule 42 and URI are part of the download ids expected below, so
// changing any of them changes those strings; the name defaults to downloadData, the name of the
// jobs the data scheduler keys by content.
DataLoadingJob download(std::set<std::string> fields, const std::string& name = "downloadData")
{
    DataLoadingJob job;
    job.name = name;
    job.granuleSourceId = 3;
    job.granuleId = 42;
    job.uri = "embedded://sst/2024-01-01/0";
    job.fields = std::move(fields);
    return job;
}

} // namespace

TEST(SchedulersTest, FifoHandsJobsOutInOrderWithDistinctIds)
{
    FIFOScheduler scheduler;
    std::vector<std::string> ids;
    for (const char* name : {"A", "B", "C"}) {
        Job job = namedJob(name);
        std::string id;
        ASSERT_TRUE(scheduler.addJob(job, id));
        EXPECT_EQ(job.status, JobStatus::Queued);
        // Only the length of the id and its difference from the other ids are relied on, not its
        // content.
        EXPECT_EQ(id.size(), 36u);
        ids.push_back(id);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);

    std::vector<std::string> listed;
    scheduler.getJobIds(listed);
    EXPECT_EQ(listed, ids);

    for (const char* name : {"A", "B", "C"}) {
        Job out;
        // With the names A, B and C, name[0] - 'A' is 0, 1 and 2, so the pending count is expected
        // to fall 3, 2, 1 as jobs come out in insertion order.
        EXPECT_EQ(scheduler.pendingCount(), 3 - (name[0] - 'A'));
        ASSERT_TRUE(scheduler.takeNext(out));
        EXPECT_EQ(out.name, name);
    }
    EXPECT_EQ(scheduler.pendingCount(), 0);
    Job out;
    // On an empty queue takeNext reports false.
    EXPECT_FALSE(scheduler.takeNext(out));
}

TEST(SchedulersTest, RemoveAndStatusChangesWorkOnQueuedJobs)
{
    FIFOScheduler scheduler;
    std::vector<std::string> ids(3);
    for (int i = 0; i < 3; ++i) {
        Job job = namedJob(std::string(1, static_cast<char>('A' + i)));
        scheduler.addJob(job, ids[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(scheduler.setJobStatus(ids[0], JobStatus::Queued)); // already so
    // Marking a queued job Running takes it out of the pending count (3 to 2), but getJobs below
    // still lists it.
    EXPECT_TRUE(scheduler.setJobStatus(ids[0], JobStatus::Running));
    EXPECT_FALSE(scheduler.setJobStatus("no such id", JobStatus::Running));
    EXPECT_EQ(scheduler.pendingCount(), 2);

    EXPECT_TRUE(scheduler.removeJob(ids[1]));
    // Removing an unknown id is still expected to return true, so the result cannot tell a caller
    // whether the id existed.
    EXPECT_TRUE(scheduler.removeJob("no such id"));
    std::vector<Job> jobs;
    scheduler.getJobs(jobs);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].name, "A");
    EXPECT_EQ(jobs[1].name, "C");
}

TEST(SchedulersTest, DataSchedulerRefusesJobsThatDoNotLoadData)
{
    TestSupport::LogCapture log;
    DataScheduler scheduler;
    Job plain = namedJob("loadData");
    std::string id;
    EXPECT_FALSE(scheduler.addJob(plain, id));
    // A refused job keeps its New status: the scheduler sets Queued only when it accepts.
    EXPECT_EQ(plain.status, JobStatus::New);
    EXPECT_TRUE(log.contains("The job is not a DataLoadingJob", "error"));
}

TEST(SchedulersTest, DataSchedulerAcceptsEveryLoadAndEachDownloadOnceAtATime)
{
    DataScheduler scheduler;
    std::string first, second;
    DataLoadingJob load1 = download({"sst"}, "loadData");
    DataLoadingJob load2 = download({"sst"}, "loadData");
    EXPECT_TRUE(scheduler.addJob(load1, first));
    EXPECT_TRUE(scheduler.addJob(load2, second));
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 36u);

    DataLoadingJob fetch1 = download({"v", "u"});
    DataLoadingJob fetch2 = download({"u", "v"});
    EXPECT_TRUE(scheduler.addJob(fetch1, first));
    // The key is source/granule, then '_' and the URI, then each field followed by '+'. Fields
    // come out sorted because they are held in a std::set, so {v, u} and {u, v} give the same key
    // and the second download is refused.
    EXPECT_EQ(first, "3/42_embedded://sst/2024-01-01/0_u+v+");
    EXPECT_FALSE(scheduler.addJob(fetch2, second));
    // On refusal the id of the job already held is written out, so a caller can find the
    // duplicate.
    EXPECT_EQ(second, first);
    EXPECT_EQ(fetch2.status, JobStatus::New);

    // Taken out to run, the download stays refused until its body has ended,
    // whatever the caller does with its own copy of the job...
    Job out;
    // Drains the queue, so out ends up holding the last job taken, fetch1's download, with its
    // body not yet run.
    while (scheduler.takeNext(out)) {
    }
    fetch1 = DataLoadingJob();
    DataLoadingJob fetch3 = download({"u", "v"});
    EXPECT_FALSE(scheduler.addJob(fetch3, second));
    // Another field set is another key, so {u} is accepted while {u, v} is still held.
    DataLoadingJob other = download({"u"});
    EXPECT_TRUE(scheduler.addJob(other, second));
    EXPECT_EQ(second, "3/42_embedded://sst/2024-01-01/0_u+");

    // ...then it is accepted again: its fields may have left the store since.
    out.body(out.argument);
    out.body = nullptr;
    DataLoadingJob fetch4 = download({"u", "v"});
    // Running the body released the {u, v} key, so the same download is accepted again.
    EXPECT_TRUE(scheduler.addJob(fetch4, second));

    // A download removed from the queue unrun is released too.
    fetch4 = DataLoadingJob();
    // removeJob releases the key of a download that is still queued, so the same fields can be
    // queued at once.
    EXPECT_TRUE(scheduler.removeJob(second));
    DataLoadingJob fetch5 = download({"u", "v"});
    EXPECT_TRUE(scheduler.addJob(fetch5, second));
}

TEST(SchedulersTest, ProcessingSchedulerAcceptsNothing)
{
    ProcessingScheduler scheduler;
    Job job = namedJob("anything");
    std::string id;
    EXPECT_FALSE(scheduler.addJob(job, id));
    EXPECT_EQ(scheduler.pendingCount(), 0);
    Job out = namedJob("untouched");
    // takeNext on an empty scheduler leaves its argument as it was, as the name check shows.
    EXPECT_FALSE(scheduler.takeNext(out));
    EXPECT_EQ(out.name, "untouched");
}

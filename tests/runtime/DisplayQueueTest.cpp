/*
 * Checks the DisplayQueue's job rules: a SetData job for a renderable that already has one waiting
 * replaces it and moves to the back, while other kinds and other renderables are kept as queued.
 * contains() reports only waiting SetData jobs at a given resolution, and pop() blocks on an empty
 * queue until a job is added. Jobs that are replaced or drained give up their data set. The
 * helpers build jobs with only kind, id and resolution set, and empty a queue in pop order.
 */
#include "runtime/DisplayQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

// R and S differ only in their fifth constructor argument, so the queue treats them as different
// renderables.
const RenderableId R(true, 2, 1, 2, 10, 0);
const RenderableId S(true, 2, 1, 2, 11, 0);

// Fills only the three fields these tests compare; kinds that target no renderable keep the
// default id and a resolution of 0.
DisplayJob job(DisplayJobKind kind, const RenderableId& id = {}, float resolution = 0.f)
{
    DisplayJob out;
    out.kind = kind;
    out.renderableId = id;
    out.resolution = resolution;
    return out;
}

// Single-threaded, so pop() never blocks here: empty() was false just before and no other consumer
// takes the job.
std::vector<DisplayJob> drainAll(DisplayQueue& queue)
{
    std::vector<DisplayJob> out;
    DisplayJob next;
    while (!queue.empty()) {
        queue.pop(next);
        out.push_back(next);
    }
    return out;
}

} // namespace

TEST(DisplayQueueTest, NewerSetDataReplacesTheWaitingOneAndGoesToTheBack)
{
    DisplayQueue queue;
    DisplayJob first = job(DisplayJobKind::SetData, R, 1000.f);
    first.polylineValues = {1.f};
    DisplayJob newest = job(DisplayJobKind::SetData, R, 1000.f);
    newest.polylineValues = {2.f};
    queue.addJob(first);
    // S is a different renderable, so it is never merged and ends up ahead of the replacing R job.
    queue.addJob(job(DisplayJobKind::SetData, S));
    queue.addJob(newest);

    // R, then S, then the newer R: the newer R replaces the first and goes behind S, so the order
    // is S then R, with values {2}.
    auto jobs = drainAll(queue);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].renderableId, S);
    EXPECT_EQ(jobs[1].renderableId, R);
    EXPECT_EQ(jobs[1].polylineValues, std::vector<float>{2.f});
}

TEST(DisplayQueueTest, ReplacementNeedsTheSameKindAndAllSixFields)
{
    DisplayQueue queue;
    RenderableId otherCollection = R;
    otherCollection.collectionId = 9; // same key in a set, yet not the same renderable here
    queue.addJob(job(DisplayJobKind::SetData, R));
    queue.addJob(job(DisplayJobKind::SetConfig, R));
    // Differs from R only in collectionId, so it is not merged with the first SetData.
    queue.addJob(job(DisplayJobKind::SetData, otherCollection));
    queue.addJob(job(DisplayJobKind::SetRenderSet));
    // Two identical SetRenderSet jobs both stay, so equal kind and equal id alone do not cause a
    // merge.
    queue.addJob(job(DisplayJobKind::SetRenderSet));
    queue.addJob(job(DisplayJobKind::Prune));

    auto jobs = drainAll(queue);
    ASSERT_EQ(jobs.size(), 6u);
    EXPECT_EQ(jobs[0].kind, DisplayJobKind::SetData);
    EXPECT_EQ(jobs[1].kind, DisplayJobKind::SetConfig);
    EXPECT_EQ(jobs[2].renderableId, otherCollection);
    EXPECT_EQ(jobs[3].kind, DisplayJobKind::SetRenderSet);
    EXPECT_EQ(jobs[4].kind, DisplayJobKind::SetRenderSet);
    EXPECT_EQ(jobs[5].kind, DisplayJobKind::Prune);
}

TEST(DisplayQueueTest, ContainsSeesOnlyWaitingSetDataAtThatResolution)
{
    DisplayQueue queue;
    queue.addJob(job(DisplayJobKind::SetConfig, R, 500.f));
    // A SetConfig job never counts, even at the asked resolution.
    EXPECT_FALSE(queue.contains(R, 500.f));
    queue.addJob(job(DisplayJobKind::SetData, R, 1000.f));
    EXPECT_TRUE(queue.contains(R, 1000.f));
    EXPECT_FALSE(queue.contains(R, 2000.f));
    EXPECT_FALSE(queue.contains(S, 1000.f));
    drainAll(queue);
    // Popped jobs no longer count as waiting.
    EXPECT_FALSE(queue.contains(R, 1000.f));
}

TEST(DisplayQueueTest, PopWaitsForAJob)
{
    DisplayQueue queue;
    auto popped = std::async(std::launch::async, [&queue] {
        DisplayJob out;
        queue.pop(out);
        return out.renderableId;
    });
    // The 50 ms timeout shows that pop() is still blocked on the empty queue.
    EXPECT_EQ(popped.wait_for(50ms), std::future_status::timeout);
    queue.addJob(job(DisplayJobKind::SetData, S));
    EXPECT_EQ(popped.get(), S);
}

TEST(DisplayQueueTest, ReplacedAndDrainedJobsReleaseTheirData)
{
    DisplayQueue queue;
    // The data set type stays opaque here; a shared_ptr with its own deleter stands in.
    int released = 0;
    auto makeData = [&released] {
        // The custom deleter frees the int and counts each release, so the test can see when the
        // queue drops its last reference.
        return std::shared_ptr<DataSet>(reinterpret_cast<DataSet*>(new int(0)), [&released](DataSet* p) {
            delete reinterpret_cast<int*>(p);
            ++released;
        });
    };
    DisplayJob data = job(DisplayJobKind::SetData, R);
    data.dataSet = makeData();
    queue.addJob(data);
    // From here the first data set is held only by the queued job, so the replacement at the next
    // addJob releases it.
    data.dataSet = makeData();
    queue.addJob(data);
    // Dropping the test's own reference leaves the second data set held only by the queue, which
    // drain() then releases.
    data.dataSet.reset();
    EXPECT_EQ(released, 1);
    queue.drain();
    EXPECT_EQ(released, 2);
    EXPECT_TRUE(queue.empty());
    DisplayJob out;
    // tryPop() on an empty queue returns false instead of waiting.
    EXPECT_FALSE(queue.tryPop(out));
}

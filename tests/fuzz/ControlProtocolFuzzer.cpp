// libFuzzer target of the control protocol: the bytes of one connection are
// cut into reads (the first input byte picks the sizes), offered to the
// connection's handler as the sockets monitor offers them, and every request
// they hold is verified and executed against an engine with nothing attached.
// A stream the handler cuts differently from the wire format aborts.

#include "engine/Engine.h"
#include "protocol/CommandGrunt.h"
#include "protocol/ControlProtocolHandler.h"
#include "protocol/MemoryGiveBack.h"
#include "protocol/RequestVerifier.h"
#include "runtime/FIFOScheduler.h"
#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"
#include "runtime/ThreadsPool.h"

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Vorlanex;

namespace {

constexpr int64_t kFd = -1; // replies have nowhere to go

// The requests of a stream as the wire format cuts it: an 8-byte big-endian
// length, then that many bytes. Stops at a truncated message or at a length
// over the handler's cap (the connection is closed there).
std::vector<std::vector<uint8_t>> requestsOf(const uint8_t* data, size_t size, bool& overCap)
{
    std::vector<std::vector<uint8_t>> out;
    overCap = false;
    size_t at = 0;
    while (size - at >= 8) {
        uint64_t length = 0;
        for (int k = 0; k < 8; ++k)
            length = (length << 8) | data[at + static_cast<size_t>(k)];
        at += 8;
        if (length > ControlProtocolHandler::maxMessageSize) {
            overCap = true;
            break;
        }
        if (length > size - at)
            break;
        out.emplace_back(data + at, data + at + length);
        at += length;
    }
    return out;
}

// How long the k-th read is: 0 in the first byte delivers everything at once.
size_t readSize(uint8_t pattern, size_t k, size_t left)
{
    if (pattern == 0)
        return left;
    size_t size = 1 + (pattern * (k + 3) * 2654435761u >> 7) % (pattern % 61 + 1);
    return size < left ? size : left;
}

// Runs the jobs the handler submitted, here on the fuzzing thread. With the
// main-thread queue closed they verify their requests and fail them.
void runJobs(FIFOScheduler& scheduler)
{
    Job job;
    while (scheduler.pendingCount() > 0 && scheduler.takeNext(job)) {
        if (job.body)
            job.body(job.argument);
        job = Job();
    }
}

} // namespace

// The process-wide services, as main creates them (jobs get GUIDs).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "UTC", 1);
    pathHandler = new PathImpl();
    guidGenerator = new GUIDImpl();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t pattern = data[0];
    const uint8_t* stream = data + 1;
    const size_t streamSize = size - 1;

    Engine engine;
    engine.mainThreadQueue.close();
    FIFOScheduler scheduler;
    ThreadsPool workers;
    workers.init(0, &scheduler);

    // The framing, fed read by read as the monitor does: what a read leaves
    // unconsumed (the start of a header) is offered again with the next one.
    size_t completed = 0;
    {
        ControlProtocolHandler handler(&workers, &engine);
        std::vector<uint8_t> kept;
        size_t at = 0;
        for (size_t k = 0; at < streamSize && !handler.broken(); ++k) {
            size_t read = readSize(pattern, k, streamSize - at);
            kept.insert(kept.end(), stream + at, stream + at + read);
            at += read;
            uint64_t done = 0;
            while (done < kept.size()) {
                uint64_t consumed = 0;
                if (handler.parseStream(kFd, kept.data(), done, kept.size() - done, consumed))
                    ++completed;
                if (consumed > kept.size() - done)
                    std::abort();
                done += consumed;
                runJobs(scheduler);
                if (consumed == 0)
                    break;
            }
            if (kept.size() - done >= 8 && !handler.broken())
                std::abort(); // a whole header was left unread
            kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(done));
        }
        runJobs(scheduler);
    }
    // What the connection held is freed on the give-back's thread: by the
    // input's end, as the fuzzer's leak check expects (otherwise it looks
    // for leaks after every input, at a hundred times the input's cost).
    const MemoryGiveBack& giveBack = MemoryGiveBack::shared();
    while (giveBack.freed() != giveBack.dropped())
        std::this_thread::yield();

    bool overCap = false;
    std::vector<std::vector<uint8_t>> requests = requestsOf(stream, streamSize, overCap);
    if (completed != requests.size())
        std::abort();

    // The executor on each request the verifier lets through, in order, on
    // one engine, as the main thread runs them.
    CommandGrunt grunt(&engine);
    for (const auto& request : requests) {
        if (!RequestVerifier::verify(request.data(), request.size()))
            continue;
        flatbuffers::FlatBufferBuilder builder(1024);
        uint64_t replySize = 0;
        bool ok = false;
        const uint8_t* reply = grunt.execute(builder, request.data(), replySize, ok);
        if ((reply == nullptr) != (replySize == 0) || (!ok && replySize != 0))
            std::abort();
        if (replySize > 0 && (reply < builder.GetBufferPointer() || replySize > builder.GetSize()))
            std::abort();
    }
    workers.stop();
    return 0;
}

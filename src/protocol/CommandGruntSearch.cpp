/*
 * Runs granule searches as long commands. prepareSearch runs on the calling thread: it checks the
 * payload and reads each requested collection's configuration into CollectionRequest values, which
 * GranuleSearch carries to the thread that runs work. work asks the metadata mediator for the
 * matching granules, refuses results whose estimated size is too large, and serialises every
 * granule into the command's own builder. finish then swaps that builder with the caller's, so the
 * buffer changes hands without being copied. searchGranules builds the same command and runs it at
 * once through runWhole.
 */
#include "protocol/CommandGrunt.h"

#include "engine/CollectionRequest.h"
#include "engine/Engine.h"
#include "protocol/ApiConversions.h"
#include "protocol/ILongCommand.h"
#include "protocol/ReplyBuffer.h"
#include "runtime/Log.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"Command grunt"};

// Replies are kept well inside the 2 GiB a flatbuffer can hold.
constexpr uint64_t kMaxReplyBytes = uint64_t{1} << 30;

// An upper bound of what a granule takes in the reply, tables and padding included.
uint64_t replyBytes(const GranuleMetadata& granule)
{
    // For example, a granule whose ten strings total 300 bytes, with one resolution that has a
    // 40-byte uri and 10 GCPs, is estimated at 512 + 300 + 128 + 40 + 10 * sizeof(API::GCP) bytes.
    uint64_t bytes = 512 + granule.dataId.size() + granule.title.size() + granule.institution.size() +
                     granule.comment.size() + granule.fileId.size() + granule.productVersion.size() +
                     granule.creatorEmail.size() + granule.station.size() + granule.platform.size() +
                     granule.sensor.size();
    for (const auto& resolution : granule.resolutions)
        bytes += 128 + resolution.uri.size() + sizeof(API::GCP) * uint64_t{resolution.grid.gcps.size()};
    return bytes;
}

flatbuffers::Offset<API::IDFDescriptor> toApi(flatbuffers::FlatBufferBuilder& builder, const IDFDescriptor& resolution)
{
    std::vector<API::GCP> gcps;
    gcps.reserve(resolution.grid.gcps.size());
    for (const GCP& point : resolution.grid.gcps)
        gcps.push_back(toApiGcp(point));
    // The GCP vector, grid and uri are finished before the descriptor table is started, because a
    // flatbuffer table cannot be open while the objects it points to are still being built.
    auto points = builder.CreateVectorOfStructs(gcps);
    auto grid = API::CreateGrid(builder, resolution.grid.nx, resolution.grid.ny, points);
    auto uri = builder.CreateString(resolution.uri);
    return API::CreateIDFDescriptor(builder, uri, resolution.resolution, resolution.width, resolution.height, grid,
                                    resolution.extraValue);
}

flatbuffers::Offset<API::GranuleMetadata> toApi(flatbuffers::FlatBufferBuilder& builder,
                                                const GranuleMetadata& granule)
{
    std::vector<flatbuffers::Offset<API::IDFDescriptor>> resolutions;
    resolutions.reserve(granule.resolutions.size());
    for (const auto& resolution : granule.resolutions)
        resolutions.push_back(toApi(builder, resolution));
    // For the same reason, every string and vector is created before GranuleMetadataBuilder opens
    // the granule's table.
    auto resolutionsVector = builder.CreateVector(resolutions);
    auto dataId = builder.CreateString(granule.dataId);
    auto title = builder.CreateString(granule.title);
    auto institution = builder.CreateString(granule.institution);
    auto comment = builder.CreateString(granule.comment);
    auto fileId = builder.CreateString(granule.fileId);
    auto productVersion = builder.CreateString(granule.productVersion);
    auto creatorEmail = builder.CreateString(granule.creatorEmail);
    auto station = builder.CreateString(granule.station);
    auto platform = builder.CreateString(granule.platform);
    auto sensor = builder.CreateString(granule.sensor);

    // dataModel is read as its raw byte so that it can be checked against the range the wire
    // knows.
    auto model = static_cast<uint8_t>(granule.dataModel);
    API::GranuleMetadataBuilder out(builder);
    out.add_sourceId(granule.sourceId);
    out.add_collectionId(granule.collectionId);
    out.add_granuleId(granule.granuleId);
    out.add_dataId(dataId);
    // Values the wire does not know stay 0, like the layout the viewer assumes for them.
    if (model >= 1 && model <= 5)
        out.add_dataModel(static_cast<API::DataModel>(model));
    out.add_start(granule.start);
    out.add_stop(granule.stop);
    out.add_resolutions(resolutionsVector);
    // Presence bit k is the flag in slot 8 + k, hasTitle to hasSensor.
    static_assert(API::GranuleMetadata::VT_HASSENSOR == API::GranuleMetadata::VT_HASTITLE + 2 * 12);
    // Vtable slots are two bytes apart, so k = 0 writes bit 0 to VT_HASTITLE and k = 12 writes bit
    // 12 to VT_HASSENSOR. With a default of 0, a cleared flag is not stored at all and reads back
    // as false.
    for (int k = 0; k < 13; ++k) {
        auto slot = static_cast<flatbuffers::voffset_t>(API::GranuleMetadata::VT_HASTITLE + 2 * k);
        builder.AddElement<uint8_t>(slot, static_cast<uint8_t>((granule.presence >> k) & 1), 0);
    }
    out.add_title(title);
    out.add_institution(institution);
    out.add_comment(comment);
    out.add_fileId(fileId);
    out.add_productVersion(productVersion);
    out.add_latMin(granule.latMin);
    out.add_latMax(granule.latMax);
    out.add_lonMin(granule.lonMin);
    out.add_lonMax(granule.lonMax);
    out.add_creatorEmail(creatorEmail);
    out.add_station(station);
    out.add_platform(platform);
    out.add_sensor(sensor);
    return out.Finish();
}

// The search and the reply it makes, on whichever thread runs work: the
// collections' configurations were read when it was made, and the mediator
// reads the local index under its lock and asks the index plug-ins, which
// guard themselves against calls from several threads.
class GranuleSearch : public ILongCommand {
public:
    // The requests are moved in, and the mediator is held by reference, so it must outlive the
    // command.
    GranuleSearch(MetadataMediator& mediator, uint64_t current, uint64_t start, uint64_t stop,
                  float spatialConstraint, std::vector<CollectionRequest> requests)
        : _mediator(mediator), _current(current), _start(start), _stop(stop), _spatialConstraint(spatialConstraint),
          _requests(std::move(requests))
    {
    }

    // Marked heavy and not changing what is shown: the command only reads metadata and produces a
    // reply.
    bool heavy() const override { return true; }
    bool changesWhatIsShown() const override { return false; }

    void work() override
    {
        // Any std::exception from the search or from the builder is caught here and leaves _built
        // false, so finish reports failure instead of the exception leaving the worker.
        try {
            build();
        } catch (const std::exception& error) {
            // A reply too large for memory, for one.
            logMessage(LogLevel::error, kSource, "Command {} failed: {}",
                       static_cast<unsigned>(API::OpCode::SearchGranules), std::string(error.what()));
            _built = false;
        }
    }

    const uint8_t* finish(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok) override
    {
        // size and ok are cleared first, so a failed search returns null with a size of zero.
        size = 0;
        ok = false;
        if (!_built)
            return nullptr;
        // After the swap, the reply lives in the caller's builder and _builder holds the caller's
        // old buffer. The returned pointer therefore lasts as long as the caller's builder, and it
        // is only filled if work ran first.
        builder.Swap(_builder);
        size = builder.GetSize();
        ok = true;
        return builder.GetBufferPointer();
    }

private:
    void build()
    {
        // The reply lists whatever was found, even when some source could not answer.
        MetadataMediator::GranulesByCollection found;
        _mediator.searchGranules(_current, _start, _stop, _requests, _spatialConstraint, found);

        // Sizes are summed before anything is built, so an oversized result is refused without
        // growing _builder. For example, 3 million granules at about 400 bytes each come to 1.2e9
        // bytes, which is over the 1073741824 of 1 << 30.
        uint64_t bytes = 0;
        for (const auto& [collection, list] : found) {
            for (const auto& granule : list)
                bytes += replyBytes(granule);
        }
        if (bytes > kMaxReplyBytes) {
            logMessage(LogLevel::error, kSource, "Search result too large to send: {} bytes", bytes);
            // Returning here leaves _built false, so finish reports failure.
            return;
        }

        std::vector<flatbuffers::Offset<API::GranuleMetadata>> granules;
        // Granules go out in the iteration order of found's collections, and in list order within
        // each collection.
        for (const auto& [collection, list] : found) {
            for (const auto& granule : list)
                granules.push_back(toApi(_builder, granule));
        }
        auto vector = _builder.CreateVector(granules);
        uint64_t size = 0;
        // finishReply sets _built. The size it fills is not kept, because finish reads the size
        // from the builder after the swap.
        finishReply(_builder, API::CreateGranuleListResult(_builder, vector), size, _built);
        logMessage(LogLevel::debug, kSource, "Result built");
    }

    MetadataMediator& _mediator;
    const uint64_t _current;
    const uint64_t _start;
    const uint64_t _stop;
    const float _spatialConstraint;
    const std::vector<CollectionRequest> _requests;
    // 1024 is only the initial capacity; the builder grows as granules are added.
    flatbuffers::FlatBufferBuilder _builder{1024};
    bool _built = false;
};

} // namespace

std::unique_ptr<ILongCommand> CommandGrunt::prepareSearch(const API::SearchGranules* payload)
{
    logMessage(LogLevel::debug, kSource, "Parsing searchGranules command");
    // A search with no collections list is refused. An empty list passes and gives an empty
    // request list.
    if (payload == nullptr || payload->collections() == nullptr)
        return nullptr;
    uint64_t current = payload->current();
    uint64_t start = payload->start();
    uint64_t stop = payload->stop();
    float spatialConstraint = payload->spatialConstraint();
    logMessage(LogLevel::debug, kSource, "Search with time constraints: [{} < {}\u00a0< {}]", start, current, stop);
    logMessage(LogLevel::debug, kSource, "Search with spatial constraints: @{}", spatialConstraint);

    // Read here, on the main thread: a catalogue plug-in may be asked.
    MetadataMediator& mediator = _engine->metadataMediator;
    std::vector<CollectionRequest> requests;
    requests.reserve(payload->collections()->size());
    for (const API::CollectionId* requested : *payload->collections()) {
        CollectionId id(requested->sourceId(), requested->collectionId());
        CollectionCfg cfg;
        // If one collection's configuration cannot be read, the whole command fails, not just that
        // collection.
        if (!mediator.getCollectionCfg(id, cfg)) {
            logMessage(LogLevel::error, kSource, "Failed to retrieve collection configuration for {}/{}",
                       id.sourceId, id.collectionId);
            return nullptr;
        }
        // Only the id and the mustBeCurrent flag are carried to the worker.
        requests.push_back({id, cfg.mustBeCurrent});
    }
    return std::make_unique<GranuleSearch>(mediator, current, start, stop, spatialConstraint, std::move(requests));
}

const uint8_t* CommandGrunt::searchGranules(flatbuffers::FlatBufferBuilder& builder,
                                            const API::SearchGranules* payload, uint64_t& size, bool& ok)
{
    // When preparation fails, runWhole receives a null command.
    return runWhole(prepareSearch(payload), builder, size, ok);
}

} // namespace Vorlanex

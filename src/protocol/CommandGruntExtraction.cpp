/*
 * Builds the reply that lists every extraction the engine holds. Each bucket becomes one
 * API::Extraction: its shape and GCP points, its id, URI, field names, time range and fill values,
 * plus the image's floats copied as raw bytes. Values go in only when the image is filled, its
 * channels are at least 4 bytes wide and its counts do not overflow. Across the whole reply, value
 * bytes are capped at 1 GiB; past the cap an extraction still goes out, with an empty values
 * vector. With no engine the list is empty.
 */
#include "protocol/CommandGrunt.h"

#include "engine/Engine.h"
#include "protocol/ApiConversions.h"
#include "protocol/ReplyBuffer.h"
#include "runtime/Log.h"

#include <cstring>
#include <string>
#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"Command grunt"};
const std::string kOutSource{"APIout"};

// Room kept for everything but the values: a reply must stay well below the
// 2 GiB a flatbuffer can hold.
constexpr uint64_t kMaxValuesBytes = uint64_t{1} << 30;

// The number of floats the image announces, when its block holds them all as
// 4-byte values and a producer has filled it; 0 otherwise.
uint64_t readableValues(const Image& image)
{
    uint64_t count = 0;
    // __builtin_mul_overflow returns true when the product does not fit, so a huge announced size
    // gives 0 rather than a wrapped count; 1000x1000x3 gives 3,000,000.
    if (!image.filled || image.data() == nullptr || image.bytesPerChannel < sizeof(float) ||
        __builtin_mul_overflow(uint64_t{image.width}, uint64_t{image.height}, &count) ||
        __builtin_mul_overflow(count, uint64_t{image.channels}, &count))
        return 0;
    return count;
}

flatbuffers::Offset<flatbuffers::Vector<const API::GCP*>> toApiPoints(flatbuffers::FlatBufferBuilder& builder,
                                                                      const std::vector<GCP>& points)
{
    std::vector<API::GCP> out;
    out.reserve(points.size());
    for (const auto& point : points)
        out.push_back(toApiGcp(point));
    return builder.CreateVectorOfStructs(out);
}

flatbuffers::Offset<API::Extraction> toApiExtraction(flatbuffers::FlatBufferBuilder& builder, const RenderableId& key,
                                                     const ExtractionBucket& bucket, uint64_t& valuesBytes)
{
    const Image& image = bucket.image;
    logMessage(LogLevel::debug, kOutSource, "meta extract: {}x{}x{}", image.width, image.height, image.channels);
    auto shape = toApiPoints(builder, bucket.shape);
    logMessage(LogLevel::debug, kOutSource, "Shape built");
    auto gcps = toApiPoints(builder, bucket.gcps);
    logMessage(LogLevel::debug, kOutSource, "GCPs built");
    const API::RenderableId id = toApiRenderableId(key);
    logMessage(LogLevel::debug, kOutSource, "rId built");
    auto uri = builder.CreateString(bucket.uri);
    logMessage(LogLevel::debug, kOutSource, "URI built");
    // These products only feed the debug lines below, so they are computed only when a log handler
    // is set.
    if (logHandler != nullptr) {
        const uint64_t announced = uint64_t{image.width} * image.height * image.channels;
        const uint64_t bytes = announced * image.bytesPerChannel;
        // For 4-byte channels the two numbers match: 10x10x1 gives 400 bytes, and 400 / 4 = 100
        // values.
        logMessage(LogLevel::debug, kOutSource, "Data size / type size: {} =?= Values count: {}", bytes / 4,
                   announced);
        logMessage(LogLevel::debug, kOutSource, "Valid buffer {} [{}]", image.filled, bytes);
    }
    logMessage(LogLevel::debug, kOutSource, "Time range: [{}, {}]", bucket.start, bucket.stop);
    auto fields = builder.CreateVectorOfStrings(bucket.fields);

    // An image that cannot be read whole goes out without values.
    uint64_t count = readableValues(image);
    // Dividing the remaining room avoids overflowing the product. With 900 MiB already used, 124
    // MiB is left, room for 32,505,856 floats, so an image of 40 million floats is sent without
    // values.
    if (count > (kMaxValuesBytes - valuesBytes) / sizeof(float)) {
        logMessage(LogLevel::error, kSource, "Extraction of {} too large for the reply: sent without values", key);
        count = 0;
    }
    // valuesBytes is shared by every extraction in the reply, so earlier ones use up the room
    // first.
    valuesBytes += count * sizeof(float);
    float* target = nullptr;
    // With count 0 this makes an empty vector and the copy is skipped; values are copied raw, in
    // the image's own layout.
    auto values = builder.CreateUninitializedVector(static_cast<size_t>(count), &target);
    if (count > 0)
        std::memcpy(target, image.data(), static_cast<size_t>(count) * sizeof(float));
    auto extraValues = builder.CreateVector(bucket.fillValues);

    // Every child object is created before this call, because a flatbuffer table cannot be started
    // while a string or vector is in progress.
    auto extraction = API::CreateExtraction(builder, &id, image.width, image.height, image.channels, values, shape,
                                            gcps, extraValues, uri, fields, bucket.start, bucket.stop);
    logMessage(LogLevel::debug, kOutSource, "Extraction built");
    return extraction;
}

} // namespace

const uint8_t* CommandGrunt::getExtraction(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok)
{
    logMessage(LogLevel::debug, kSource, "getExtraction...");
    logMessage(LogLevel::debug, kSource, "has engine: {}", _engine != nullptr);
    std::vector<flatbuffers::Offset<API::Extraction>> extractions;
    if (_engine != nullptr) {
        // The cap counts from zero for each reply.
        uint64_t valuesBytes = 0;
        for (const auto& [key, bucket] : _engine->extractions) {
            logMessage(LogLevel::debug, kSource, "extracting layer {}/{}/{}:{}...", key.collectionSourceId,
                       key.collectionId, key.granuleId, key.variableId);
            extractions.push_back(toApiExtraction(builder, key, bucket, valuesBytes));
        }
    }
    // The list vector is made after every extraction, which keeps the builder's no-nesting rule;
    // with no engine the list is empty and the reply still builds.
    auto reply = API::CreateExtractionListResult(builder, builder.CreateVector(extractions));
    // finishReply sets size and ok, so ok follows the builder, not whether any extraction was
    // found.
    return finishReply(builder, reply, size, ok);
}

} // namespace Vorlanex

/*
 * Builds FlatBuffers messages, each an AddGranule, AddCollection or AddVariable command framed by
 * FramingTest::command, in which one child object is written once but referenced from many
 * offsets. Repeating an Offset in a std::vector makes every serialized entry point at the same
 * table, vector or string. The encoded size then grows by one offset per alias, while a reader
 * following every entry sees the object that many times. collectionSharingItsNames shows the
 * ordinary sharing from CreateSharedString, for comparison.
 */
#pragma once

// Requests whose offsets point many times at one table, vector or string: a
// small message that reads as a huge one.

#include "WireRequests.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AliasedRequests {

using namespace Vorlanex;
using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;

inline std::vector<API::GCP> gcps(uint32_t count)
{
    std::vector<API::GCP> points;
    points.reserve(count);
    for (uint32_t k = 0; k < count; ++k)
        points.emplace_back(static_cast<float>(k % 360), 0.f, static_cast<int32_t>(k), 0);
    return points;
}

// The bucket of one float field of 2 x 2 values.
inline Offset<API::DataBucket> smallBucket(FlatBufferBuilder& builder)
{
    std::vector<float> values{1.f, 2.f, 3.f, 4.f};
    std::vector<float> zero{0.f}, one{1.f}, fill{-999.f};
    auto info = API::CreateBucketInfo(builder, 1, 2, 2, 4, builder.CreateVector(zero), builder.CreateVector(one),
                                      builder.CreateVector(fill));
    // The four floats go in as their 16 raw bytes.
    auto data = builder.CreateVector(reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(float));
    return API::CreateDataBucket(builder, info, data);
}

inline std::vector<uint8_t> addGranule(FlatBufferBuilder& builder,
                                       const std::vector<Offset<API::IDFDescriptor>>& resolutions,
                                       Offset<API::GranuleData> data)
{
    // The resolution list is copied into the message offset by offset, so repeated offsets stay
    // references to one descriptor.
    auto metadata = API::CreateGranuleMetadata(builder, 1, 40, 1, builder.CreateString("aliased"),
                                               API::DataModel::LatLon, 0, 1000, builder.CreateVector(resolutions));
    // Metadata and data must both exist before CreateAddGranule, since FlatBufferBuilder needs
    // children built before the table that refers to them.
    auto payload = API::CreateAddGranule(builder, metadata, data).Union();
    return FramingTest::command(builder, API::OpCode::AddGranule, payload, API::Payload::AddGranule);
}

inline Offset<API::GranuleData> oneField(FlatBufferBuilder& builder)
{
    std::vector<Offset<API::DataBucket>> buckets{smallBucket(builder)};
    return API::CreateGranuleData(builder, builder.CreateVectorOfStrings({"field"}), builder.CreateVector(buckets));
}

// One resolution listed `aliases` times, its grid of `points` points.
inline std::vector<uint8_t> granuleResolutionsAliased(uint32_t aliases, uint32_t points)
{
    FlatBufferBuilder builder;
    auto grid = API::CreateGrid(builder, points, 1, builder.CreateVectorOfStructs(gcps(points)));
    auto resolution = API::CreateIDFDescriptor(builder, builder.CreateString("mem://aliased"), 1.f, points, 1, grid);
    // aliases copies of one offset. With 1000 aliases and a 10000-point grid, the message stores
    // the points once but lists 10 million through its resolutions.
    std::vector<Offset<API::IDFDescriptor>> resolutions(aliases, resolution);
    auto data = oneField(builder);
    return addGranule(builder, resolutions, data);
}

// `resolutions` resolutions of their own, all on one grid of `points` points.
inline std::vector<uint8_t> granuleGridsAliased(uint32_t resolutions, uint32_t points)
{
    FlatBufferBuilder builder;
    auto grid = API::CreateGrid(builder, points, 1, builder.CreateVectorOfStructs(gcps(points)));
    // One URI string serves every descriptor.
    auto uri = builder.CreateString("mem://aliased");
    std::vector<Offset<API::IDFDescriptor>> list;
    for (uint32_t k = 0; k < resolutions; ++k)
        list.push_back(API::CreateIDFDescriptor(builder, uri, static_cast<float>(k), points, 1, grid));
    auto data = oneField(builder);
    return addGranule(builder, list, data);
}

// `grids` grids of their own, all on one vector of `points` points.
inline std::vector<uint8_t> granulePointsAliased(uint32_t grids, uint32_t points)
{
    FlatBufferBuilder builder;
    auto shared = builder.CreateVectorOfStructs(gcps(points));
    auto uri = builder.CreateString("mem://aliased");
    std::vector<Offset<API::IDFDescriptor>> list;
    for (uint32_t k = 0; k < grids; ++k) {
        // A new grid table on each pass, all on the same GCP vector.
        auto grid = API::CreateGrid(builder, points, 1, shared);
        list.push_back(API::CreateIDFDescriptor(builder, uri, static_cast<float>(k), points, 1, grid));
    }
    auto data = oneField(builder);
    return addGranule(builder, list, data);
}

// `fields` field names, each given the same bucket of `bytes` data bytes.
inline std::vector<uint8_t> granuleBucketsAliased(uint32_t fields, uint32_t bytes)
{
    FlatBufferBuilder builder;
    std::vector<float> zero{0.f}, one{1.f}, fill{-999.f};
    auto info = API::CreateBucketInfo(builder, 1, bytes, 1, 0, builder.CreateVector(zero), builder.CreateVector(one),
                                      builder.CreateVector(fill));
    // One bucket of `bytes` bytes, each of value 7, written once.
    auto bucket = API::CreateDataBucket(builder, info, builder.CreateVector(std::vector<uint8_t>(bytes, 7)));
    std::vector<std::string> names;
    for (uint32_t k = 0; k < fields; ++k)
        names.push_back("f" + std::to_string(k));
    // Names are distinct, but every field gets the same bucket offset, so a reader sees fields ×
    // bytes data bytes.
    std::vector<Offset<API::DataBucket>> buckets(fields, bucket);
    auto data = API::CreateGranuleData(builder, builder.CreateVectorOfStrings(names), builder.CreateVector(buckets));
    // A single one-point grid keeps the rest of the granule small, so the buckets carry the size.
    auto grid = API::CreateGrid(builder, 1, 1, builder.CreateVectorOfStructs(gcps(1)));
    std::vector<Offset<API::IDFDescriptor>> resolutions{
        API::CreateIDFDescriptor(builder, builder.CreateString("mem://aliased"), 1.f, 1, 1, grid)};
    return addGranule(builder, resolutions, data);
}

inline std::vector<uint8_t> addCollection(FlatBufferBuilder& builder,
                                          const std::vector<Offset<API::Variable>>& variables,
                                          const std::vector<Offset<API::Tag>>& tags = {})
{
    // The collection's id; variableFieldsAliased uses the same CollectionId(1, 40).
    API::RenderableId id(false, API::CollectionId(1, 40), 0, 0);
    auto collection = API::CreateCollection(builder, &id, false, false, false, false, builder.CreateString("aliased"),
                                            builder.CreateVector(tags), builder.CreateVector(variables));
    auto payload = API::CreateAddCollection(builder, collection).Union();
    return FramingTest::command(builder, API::OpCode::AddCollection, payload, API::Payload::AddCollection);
}

inline Offset<API::Variable> variable(FlatBufferBuilder& builder, uint32_t id,
                                      const std::vector<Offset<flatbuffers::String>>& fields)
{
    std::vector<Offset<API::Tag>> none;
    // CreateSharedString stores "var" and "K" once per builder, however many variables are made.
    return API::CreateVariable(builder, id, builder.CreateSharedString("var"), builder.CreateSharedString("K"),
                               builder.CreateVector(fields), builder.CreateVector(none));
}

// One variable listed `aliases` times, its field list `fieldAliases` times
// one name of `nameLength` characters.
inline std::vector<uint8_t> collectionVariablesAliased(uint32_t aliases, uint32_t fieldAliases,
                                                       uint32_t nameLength = 1)
{
    FlatBufferBuilder builder;
    auto name = builder.CreateString(std::string(nameLength, 'u'));
    // fieldAliases copies of one name offset in one variable's field list.
    auto shared = variable(builder, 1, std::vector<Offset<flatbuffers::String>>(fieldAliases, name));
    // The variable is then listed aliases times: with 1000 each way and nameLength 1000, one
    // 1000-character string reads as a billion characters.
    return addCollection(builder, std::vector<Offset<API::Variable>>(aliases, shared));
}

// One tag of a `valueLength`-character value, listed `aliases` times.
inline std::vector<uint8_t> collectionTagsAliased(uint32_t aliases, uint32_t valueLength)
{
    FlatBufferBuilder builder;
    // The tag is one table; the collection's tag vector lists it aliases times, with no variables.
    auto tag = API::CreateTag(builder, builder.CreateString("kind"), builder.CreateString(std::string(valueLength, 'v')));
    return addCollection(builder, {}, std::vector<Offset<API::Tag>>(aliases, tag));
}

// `variables` variables of their own, whose field names and tags builders
// share as they usually do (one string per distinct text).
inline std::vector<uint8_t> collectionSharingItsNames(uint32_t variables)
{
    FlatBufferBuilder builder;
    std::vector<Offset<API::Variable>> list;
    for (uint32_t k = 0; k < variables; ++k) {
        // Within one builder, CreateSharedString returns the same offset for "u", and for "v", on
        // each pass. Every variable therefore shares two name strings while keeping its own table.
        std::vector<Offset<flatbuffers::String>> fields{builder.CreateSharedString("u"),
                                                        builder.CreateSharedString("v")};
        list.push_back(variable(builder, k, fields));
    }
    return addCollection(builder, list);
}

// An AddVariable whose field list names one long string `aliases` times.
inline std::vector<uint8_t> variableFieldsAliased(uint32_t aliases, uint32_t nameLength)
{
    FlatBufferBuilder builder;
    auto name = builder.CreateString(std::string(nameLength, 'w'));
    auto shared = variable(builder, 3, std::vector<Offset<flatbuffers::String>>(aliases, name));
    API::RenderableId id(false, API::CollectionId(1, 40), 0, 3);
    // The variable's id 3 matches the last field of the RenderableId.
    auto payload = API::CreateAddVariable(builder, &id, shared).Union();
    return FramingTest::command(builder, API::OpCode::AddVariable, payload, API::Payload::AddVariable);
}

} // namespace AliasedRequests

/*
 * Holds one granule's identity, grid model, loadable resolutions, time span and optional
 * descriptive attributes, whose presence is kept as bits in presence and tested through has().
 */
#pragma once

#include "data/DataModel.h"
#include "data/GranuleId.h"
#include "data/IDFDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vorlanex {

// The metadata of one granule; resolutions are listed finest first.
struct GranuleMetadata {
    // Presence bits of the optional attributes.
    enum Attribute : uint16_t {
        // Thirteen single-bit flags, bits 0 to 12, all fitting the 16-bit presence field.
        Title = 1 << 0,
        Institution = 1 << 1,
        Comment = 1 << 2,
        FileId = 1 << 3,
        ProductVersion = 1 << 4,
        LatMin = 1 << 5,
        LatMax = 1 << 6,
        LonMin = 1 << 7,
        LonMax = 1 << 8,
        CreatorEmail = 1 << 9,
        Station = 1 << 10,
        Platform = 1 << 11,
        Sensor = 1 << 12,
    };

    uint32_t sourceId = 0;
    uint64_t granuleId = 0;
    uint32_t collectionId = 0;
    DataModel dataModel = DataModel::LatLon;
    std::vector<IDFDescriptor> resolutions;
    std::string dataId;
    uint64_t start = 0; // milliseconds since 1970-01-01 UTC
    uint64_t stop = 0;  // milliseconds since 1970-01-01 UTC
    // OR of Attribute bits; has() tells an absent latMin from a real latitude of 0.
    uint16_t presence = 0;

    std::string title;
    std::string institution;
    std::string comment;
    std::string fileId;
    std::string productVersion;
    float latMin = 0.f;
    float latMax = 0.f;
    float lonMin = 0.f;
    float lonMax = 0.f;
    std::string creatorEmail;
    std::string station;
    std::string platform;
    std::string sensor;

    // Rebuilds the key from sourceId and granuleId; collectionId is not part of it.
    GranuleId id() const { return {sourceId, granuleId}; }
    bool has(Attribute attribute) const { return (presence & attribute) != 0; }
};

} // namespace Vorlanex

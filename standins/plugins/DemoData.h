#pragma once

#include "data/CollectionCfg.h"
#include "data/GranuleMetadata.h"
#include "data/Grid.h"
#include "data/RenderingCfg.h"
#include "engine/DataBucket.h"

#include <cstdint>
#include <string>
#include <vector>

// The analytic data our demo plug-ins serve for the source "embedded": every
// value is a closed formula of position and time, so that it is generated in
// milliseconds and a test can recompute it.
namespace Vorlanex::Demo {

inline const std::string sourceUri{"embedded"};

enum Collection : uint32_t {
    SeaSurfaceTemperature = 1, // daily Lat/Lon field, fill values over synthetic land
    SurfaceWind = 2,           // u and v on Lat/Lon, every 6 hours
    Drifters = 3,              // trajectories, one point an hour
    Swath = 4,                 // curvilinear swaths along a polar orbit
};

// 2025-01-01 00:00:00 UTC and the two years after it, with gap days.
constexpr uint64_t periodStart = 1735689600;
constexpr uint32_t periodDays = 730;
constexpr uint64_t daySeconds = 86400;

const std::vector<uint32_t>& collections();

// One resolution of a collection's granules.
struct Level {
    uint32_t width = 0;
    uint32_t height = 0;
    float resolution = 0.f; // metres per pixel
};
// Finest first.
const std::vector<Level>& levels(uint32_t collection);

// One granule: its place in its collection's schedule and its span (ms).
struct Slot {
    uint32_t collection = 0;
    uint32_t index = 0;
    uint64_t start = 0;
    uint64_t stop = 0;
};
// Every granule of the collection, in time order.
const std::vector<Slot>& schedule(uint32_t collection);
bool findSlot(uint32_t collection, uint32_t index, Slot& out);
bool slotOf(const GranuleMetadata& granule, Slot& out);

uint64_t granuleId(const Slot& slot);
// "embedded/<collection>/<index>/<width>x<height>"
std::string uri(const Slot& slot, const Level& level);
bool parseUri(const std::string& text, Slot& slot, Level& level);

// The granule's metadata; grids only when asked, as they are the bulk of it.
GranuleMetadata describe(const Slot& slot, bool withGrids);
Grid grid(const Slot& slot, const Level& level);

bool collectionCfg(uint32_t collection, CollectionCfg& cfg);
// The default rendering configurations of the collection's variables, new each call.
std::vector<RenderingCfg*> renderingCfgs(uint32_t collection);

bool hasField(uint32_t collection, const std::string& field);
// Fills out with the field's values at that resolution; false for an unknown field.
bool generate(const Slot& slot, const Level& level, const std::string& field, DataBucket& out);

// Where a point of a swath lies: across (0 left edge, 1 right edge) and along
// (0 first scan line, 1 last) the pass of that slot. Degrees.
void swathPoint(const Slot& slot, double across, double along, double& lat, double& lon);
// Point p (an hour each) of the drifter of that slot. Degrees.
void drifterPoint(const Slot& slot, uint32_t p, double& lat, double& lon);

} // namespace Vorlanex::Demo

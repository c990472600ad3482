/*
 * Lays out the demo catalogue: which collections exist, their levels, every time slot of the
 * period, and how a slot maps to a granule id, a data URI, a footprint on the globe and its full
 * metadata. The slot lists are built once on first use and held in a static map, so a slot's index
 * is its position in its collection's list. granuleId and slotOf, like uri and parseUri, form
 * inverse pairs used to get from a granule or a URI back to its slot and level. grid places ground
 * control points through spread, with swathPoint, drifterPoint or a plain latitude and longitude
 * mapping.
 */
#include "DemoData.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

namespace Vorlanex::Demo {

namespace {

constexpr double kEquator = 40075016.686; // metres
constexpr uint64_t kMs = 1000;
// Slot times are milliseconds, while daySeconds and periodStart are in seconds.
constexpr uint64_t kDayMs = daySeconds * kMs;
constexpr uint64_t kPeriodMs = periodStart * kMs;
constexpr double kDegree = std::numbers::pi / 180.0;

float perPixel(uint32_t width)
{
    // Metres per pixel along the equator: width 720 gives about 55660 m.
    return static_cast<float>(kEquator / width);
}

bool within(uint32_t day, uint32_t first, uint32_t last)
{
    return day >= first && day <= last;
}

void addSlot(std::vector<Slot>& slots, uint32_t collection, uint64_t start, uint64_t stop)
{
    // The new slot's index is its position in this collection's list, which findSlot and granuleId
    // count on.
    slots.push_back({collection, static_cast<uint32_t>(slots.size()), start, stop});
}

// Gap days differ between collections, so that the timeline shows each one's.
std::map<uint32_t, std::vector<Slot>> buildSchedules()
{
    std::map<uint32_t, std::vector<Slot>> all;
    for (uint32_t d = 0; d < periodDays; ++d) {
        uint64_t day = kPeriodMs + d * kDayMs;
        // Sea surface temperature covers each whole day, skipping every eleventh day (days 5, 16,
        // 27, ...) and two longer runs of days.
        if (d % 11 != 5 && !within(d, 100, 113) && !within(d, 480, 489))
            addSlot(all[SeaSurfaceTemperature], SeaSurfaceTemperature, day, day + kDayMs);
        if (d % 9 != 4 && !within(d, 200, 206) && !within(d, 600, 620)) {
            // Four six-hour wind slots a day: 0 to 6, 6 to 12, 12 to 18 and 18 to 24 hours.
            for (uint64_t h = 0; h < 24; h += 6)
                addSlot(all[SurfaceWind], SurfaceWind, day + h * 3600 * kMs, day + (h + 6) * 3600 * kMs);
        }
        if (d % 6 != 2 && !within(d, 300, 330)) {
            // Two 50-minute passes a day, starting at minute 90 and at minute 810 after the start
            // of the day.
            for (uint64_t minute : {90u, 810u})
                addSlot(all[Swath], Swath, day + minute * 60 * kMs, day + (minute + 50) * 60 * kMs);
        }
    }
    // A drifter every four days, followed for three: every fourth day is empty.
    for (uint32_t k = 0; 4 * k + 3 <= periodDays; ++k) {
        // Drifters k = 7, 17, 27 and so on are left out, leaving longer gaps.
        if (k % 10 == 7)
            continue;
        uint64_t start = kPeriodMs + 4 * k * kDayMs;
        addSlot(all[Drifters], Drifters, start, start + 3 * kDayMs);
    }
    return all;
}

} // namespace

const std::vector<uint32_t>& collections()
{
    // Index construction walks the collections in this order.
    static const std::vector<uint32_t> ids{SeaSurfaceTemperature, SurfaceWind, Drifters, Swath};
    return ids;
}

const std::vector<Level>& levels(uint32_t collection)
{
    // Each list starts with its finest level; granule resolutions are paired with these by
    // position. The drifter's 11132 m is a tenth of a degree at the equator, the same step
    // drifterPoint uses between points.
    static const std::map<uint32_t, std::vector<Level>> all{
        {SeaSurfaceTemperature, {{2048, 1024, perPixel(2048)}, {720, 360, perPixel(720)}, {360, 180, perPixel(360)}}},
        {SurfaceWind, {{720, 360, perPixel(720)}, {360, 180, perPixel(360)}, {180, 90, perPixel(180)}}},
        {Drifters, {{73, 1, 11132.f}}},
        {Swath, {{256, 1024, 8687.f}, {128, 512, 17374.f}}},
    };
    static const std::vector<Level> none;
    auto found = all.find(collection);
    // An unknown collection gets an empty list rather than an error.
    return found != all.end() ? found->second : none;
}

const std::vector<Slot>& schedule(uint32_t collection)
{
    // Built on the first call and shared by all later calls.
    static const std::map<uint32_t, std::vector<Slot>> all = buildSchedules();
    static const std::vector<Slot> none;
    auto found = all.find(collection);
    return found != all.end() ? found->second : none;
}

bool findSlot(uint32_t collection, uint32_t index, Slot& out)
{
    const auto& slots = schedule(collection);
    if (index >= slots.size())
        return false;
    out = slots[index];
    return true;
}

uint64_t granuleId(const Slot& slot)
{
    // Five decimal digits hold index + 1, so an id is never 0, and the round trip through slotOf
    // holds while index stays below 99999: collection 3, index 41 gives 300042.
    return uint64_t{slot.collection} * 100000 + slot.index + 1;
}

bool slotOf(const GranuleMetadata& granule, Slot& out)
{
    uint64_t id = granule.granuleId;
    // Rejects 0 and any id whose upper digits name another collection; a remainder of 0 wraps the
    // index to a value that findSlot turns down.
    if (id == 0 || id / 100000 != granule.collectionId)
        return false;
    return findSlot(granule.collectionId, static_cast<uint32_t>(id % 100000 - 1), out);
}

std::string uri(const Slot& slot, const Level& level)
{
    // For example sourceUri/3/41/720x360, which parseUri reads back.
    return fmt::format("{}/{}/{}/{}x{}", sourceUri, slot.collection, slot.index, level.width, level.height);
}

bool parseUri(const std::string& text, Slot& slot, Level& level)
{
    unsigned collection = 0, index = 0, width = 0, height = 0;
    int used = 0;
    // %n records how many characters were consumed, so text with anything after the height is
    // refused.
    if (std::sscanf(text.c_str(), "embedded/%u/%u/%ux%u%n", &collection, &index, &width, &height, &used) != 4 ||
        static_cast<size_t>(used) != text.size())
        return false;
    if (!findSlot(collection, index, slot))
        return false;
    // The size must match one of the collection's levels exactly.
    for (const auto& candidate : levels(collection)) {
        if (candidate.width == width && candidate.height == height) {
            level = candidate;
            return true;
        }
    }
    return false;
}

void swathPoint(const Slot& slot, double across, double along, double& lat, double& lon)
{
    // A descending half orbit (north to south) of a sun-synchronous satellite,
    // 50 minutes long, 20 degrees of arc wide, under a turning earth.
    const double inclination = 98.7 * kDegree;
    // Each slot moves its crossing longitude on by 137.5 degrees, wrapped into -180..180.
    const double node = (-180.0 + std::fmod(slot.index * 137.5, 360.0)) * kDegree;
    // along = 0 gives u = 90 degrees, the orbit's northernmost point, and along = 1 gives 270
    // degrees, the southernmost point, so the pass runs north to south.
    const double u = std::numbers::pi * (0.5 + along);
    // The cross-track angle runs from -10 degrees at across = 0 to +10 degrees at across = 1.
    const double c = (across - 0.5) * 20.0 * kDegree;
    const double s[3] = {std::cos(node) * std::cos(u) - std::sin(node) * std::sin(u) * std::cos(inclination),
                         std::sin(node) * std::cos(u) + std::cos(node) * std::sin(u) * std::cos(inclination),
                         std::sin(u) * std::sin(inclination)};
    // Unit normal of the orbit plane; tilting s towards it by c moves the point off the ground
    // track.
    const double n[3] = {std::sin(node) * std::sin(inclination), -std::cos(node) * std::sin(inclination),
                         std::cos(inclination)};
    double p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = std::cos(c) * s[k] + std::sin(c) * n[k];
    // The angle the earth turns in 3000 s, the pass's 50 minutes, scaled by how far along the pass
    // the point lies; it is then taken off the longitude.
    const double earthTurn = 2.0 * std::numbers::pi / 86164.0 * 3000.0 * along;
    // The clamp keeps rounding error just past ±1 out of asin.
    lat = std::asin(std::clamp(p[2], -1.0, 1.0)) / kDegree;
    // Longitude is brought back into -180..180.
    lon = std::remainder((std::atan2(p[1], p[0]) - earthTurn) / kDegree, 360.0);
}

void drifterPoint(const Slot& slot, uint32_t p, double& lat, double& lon)
{
    // Starting points spread with the index: longitude falls in -150..150 and latitude in -50..50.
    const double lon0 = -150.0 + std::fmod(37.0 * slot.index, 300.0);
    const double lat0 = -50.0 + std::fmod(23.0 * slot.index, 100.0);
    // Point p lies 0.1 p degrees east of the start, with latitude wobbling by up to 2 degrees.
    lon = lon0 + 0.1 * p;
    lat = lat0 + 2.0 * std::sin(p / 12.0);
}

// nx x ny points spread evenly over the pixels, each placed by locate(i, j).
// With edges set, the points are the pixels' corners, from (0, 0) to
// (width, height), so that the grid covers the image's whole area; otherwise
// they are pixels, from (0, 0) to (width - 1, height - 1).
template <typename Locate>
Grid spread(uint16_t nx, uint16_t ny, const Level& level, bool edges, Locate locate)
{
    Grid out{nx, ny, {}};
    const double last = edges ? 0.0 : 1.0;
    for (uint32_t l = 0; l < ny; ++l) {
        for (uint32_t k = 0; k < nx; ++k) {
            // Without edges, 13 points over 256 columns give i = round(k × 255 / 12), from 0 to
            // 255. With edges, 91 points over 720 columns give i = 8k, from 0 to 720.
            auto i = static_cast<uint16_t>(std::lround(k * (level.width - last) / (nx - 1)));
            // A single row is placed at j = 0, which avoids dividing by ny - 1 = 0.
            auto j = static_cast<uint16_t>(ny > 1 ? std::lround(l * (level.height - last) / (ny - 1)) : 0);
            double lat = 0, lon = 0;
            locate(i, j, lat, lon);
            out.gcps.push_back({static_cast<float>(lat), static_cast<float>(lon), i, j});
        }
    }
    return out;
}

Grid grid(const Slot& slot, const Level& level)
{
    const double w = level.width;
    const double h = level.height;
    if (slot.collection == Drifters) {
        // One point per drifter position along the single row.
        return spread(static_cast<uint16_t>(level.width), 1, level, false,
                      [&](uint16_t i, uint16_t, double& lat, double& lon) { drifterPoint(slot, i, lat, lon); });
    }
    if (slot.collection == Swath) {
        // Points at most 2 degrees apart across (20 degrees) and along (half an
        // orbit), at each resolution's whole pixels.
        return spread(13, 121, level, false, [&](uint16_t i, uint16_t j, double& lat, double& lon) {
            swathPoint(slot, i / (w - 1), j / (h - 1), lat, lon);
        });
    }
    // Global fields from pole to pole and all round. The sea surface temperature
    // is meshed at most 2 degrees apart at every resolution, so that it hugs
    // the globe; the wind has one arrow every 8 pixels of its resolution,
    // every 4 degrees at the finest, which the engine picks for a whole-globe
    // view: about 35 screen pixels apart at the middle of a 1280 x 800 window.
    const bool wind = slot.collection == SurfaceWind;
    // Wind at 720 × 360 gets 91 × 46 points, 8 pixels apart. Sea surface temperature always gets
    // 257 × 129 points, which at width 360 is one point every 1.4 degrees.
    const auto nx = static_cast<uint16_t>(wind ? level.width / 8 + 1 : 257);
    const auto ny = static_cast<uint16_t>(wind ? level.height / 8 + 1 : 129);
    return spread(nx, ny, level, true, [&](uint16_t i, uint16_t j, double& lat, double& lon) {
        // These are pixel corners, not centres: j = h maps to -90 degrees and i = w maps to 180
        // degrees.
        lat = 90.0 - j * 180.0 / h;
        lon = -180.0 + i * 360.0 / w;
    });
}

GranuleMetadata describe(const Slot& slot, bool withGrids)
{
    GranuleMetadata granule;
    // Without grids, as the index plugin requests for every slot, each resolution gets an empty
    // Grid.
    granule.granuleId = granuleId(slot);
    granule.collectionId = slot.collection;
    granule.dataId = fmt::format("{}/{}/{}", sourceUri, slot.collection, slot.index);
    granule.start = slot.start;
    granule.stop = slot.stop;
    for (const auto& level : levels(slot.collection)) {
        // Resolutions are pushed in level order, finest first.
        granule.resolutions.push_back(
            {uri(slot, level), level.width, level.height, withGrids ? grid(slot, level) : Grid{}, level.resolution, 0});
    }
    CollectionCfg cfg;
    collectionCfg(slot.collection, cfg);
    granule.title = cfg.label;
    granule.institution = "Vorlanex demo";
    // presence flags which optional fields are filled; the switch below adds flags for each data
    // model.
    granule.presence = GranuleMetadata::Title | GranuleMetadata::Institution;
    switch (slot.collection) {
    case Drifters:
        granule.dataModel = DataModel::TimeAxis;
        granule.station = fmt::format("drifter-{}", slot.index);
        granule.presence |= GranuleMetadata::Station;
        break;
    case Swath:
        granule.dataModel = DataModel::YX;
        granule.platform = "DemoSat-1";
        granule.sensor = "DemoRad";
        granule.presence |= GranuleMetadata::Platform | GranuleMetadata::Sensor;
        break;
    default:
        granule.dataModel = DataModel::LatLon;
        granule.latMin = -90.f;
        granule.latMax = 90.f;
        granule.lonMin = -180.f;
        granule.lonMax = 180.f;
        granule.presence |= GranuleMetadata::LatMin | GranuleMetadata::LatMax | GranuleMetadata::LonMin |
                            GranuleMetadata::LonMax;
        break;
    }
    return granule;
}

} // namespace Vorlanex::Demo

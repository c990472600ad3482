/*
 * Fills the pixel buffers of the demo collections with analytic values. generate checks the field
 * and level, describes the bucket's type, offset, scale and fill, allocates the image, and hands
 * its memory to the writer for that collection. Time enters through secondsSincePeriod, so each
 * slot gets values that depend on its start time. The global grids sample pixel centres from
 * latitudeOf and longitudeOf, with rows running north to south, while the swath asks swathPoint
 * for each pixel's position.
 */
#include "DemoData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vorlanex::Demo {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

double secondsSincePeriod(const Slot& slot)
{
    // slot.start is in milliseconds; it is cut to whole seconds before periodStart, which is in
    // seconds, is taken off.
    return static_cast<double>(slot.start / 1000) - static_cast<double>(periodStart);
}

double latitudeOf(uint32_t j, uint32_t height)
{
    // Pixel centres, north first: with height 180, row 0 is 89.5 degrees and row 179 is -89.5,
    // returned in radians.
    return (90.0 - (j + 0.5) * 180.0 / height) * kDegree;
}

double longitudeOf(uint32_t i, uint32_t width)
{
    // Pixel centres from the west: with width 360, column 0 is -179.5 degrees and column 359 is
    // 179.5.
    return (-180.0 + (i + 0.5) * 360.0 / width) * kDegree;
}

// Kelvin; -999 over land, where sin(3 lon) cos(2 lat) > 0.6.
void seaSurfaceTemperature(const Slot& slot, uint32_t w, uint32_t h, float* out)
{
    // Plus or minus 2 K over a year of 365.25 days; multiplied by sin(lat) below, it warms one
    // hemisphere while it cools the other.
    const double season = 2.0 * std::sin(2.0 * std::numbers::pi * secondsSincePeriod(slot) / 86400.0 / 365.25);
    // Per-column terms are worked out once and reused by every row.
    std::vector<double> sin3(w), cos2(w);
    for (uint32_t i = 0; i < w; ++i) {
        double lon = longitudeOf(i, w);
        sin3[i] = std::sin(3.0 * lon);
        cos2[i] = std::cos(2.0 * lon);
    }
    for (uint32_t j = 0; j < h; ++j) {
        const double lat = latitudeOf(j, h);
        // The 30 cos² lat term gives 301.15 K at the equator, falling to 271.15 K at the poles,
        // before the seasonal term is added.
        const double base = 271.15 + 30.0 * std::cos(lat) * std::cos(lat) + season * std::sin(lat);
        const double landRow = std::cos(2.0 * lat);
        float* row = out + size_t{j} * w;
        for (uint32_t i = 0; i < w; ++i)
            row[i] = sin3[i] * landRow > 0.6 ? -999.f : static_cast<float>(base + 0.5 * cos2[i]);
    }
}

// m/s; the pattern turns once every 240 hours.
void wind(const Slot& slot, uint32_t w, uint32_t h, bool eastward, float* out)
{
    // One full turn of 2π after 240 hours from the period start.
    const double phase = 2.0 * std::numbers::pi * secondsSincePeriod(slot) / 3600.0 / 240.0;
    std::vector<double> column(w);
    for (uint32_t i = 0; i < w; ++i) {
        double lon = longitudeOf(i, w);
        column[i] = eastward ? std::cos(lon + phase) : std::sin(2.0 * lon - phase);
    }
    for (uint32_t j = 0; j < h; ++j) {
        const double lat = latitudeOf(j, h);
        float* row = out + size_t{j} * w;
        for (uint32_t i = 0; i < w; ++i) {
            // The eastward component adds a steady 4 cos(lat) to a moving pattern that is
            // strongest at 45 degrees; the northward one fades to zero at the poles.
            double value = eastward ? 8.0 * std::sin(2.0 * lat) * column[i] + 4.0 * std::cos(lat)
                                    : 6.0 * std::cos(lat) * column[i];
            row[i] = static_cast<float>(value);
        }
    }
}

// Raw bytes of 0.5 K above 180 K; every 64th scan line is missing (255).
void brightness(const Slot& slot, uint32_t w, uint32_t h, uint8_t* out)
{
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            uint8_t raw = 255;
            // Rows 63, 127, 191 and so on keep 255.
            if (r % 64 != 63) {
                double lat = 0, lon = 0;
                // Column and row are scaled to 0..1, so the first and last pixels land on the
                // swath's edges.
                swathPoint(slot, c / double(w - 1), r / double(h - 1), lat, lon);
                double t = 200.0 + 100.0 * std::pow(std::cos(lat * kDegree), 2) + 5.0 * std::sin(4.0 * lon * kDegree);
                // Steps of 0.5 K from 180 K: 250 K gives (250 - 180) / 0.5 = 140. The clamp to 254
                // keeps 255 free for missing lines, and anything below 180 K reads 0.
                raw = static_cast<uint8_t>(std::clamp(std::floor((t - 180.0) / 0.5), 0.0, 254.0));
            }
            out[size_t{r} * w + c] = raw;
        }
    }
}

} // namespace

bool generate(const Slot& slot, const Level& level, const std::string& field, DataBucket& out)
{
    if (!hasField(slot.collection, field) || level.width == 0 || level.height == 0)
        return false;
    const uint32_t w = level.width;
    const uint32_t h = level.height;
    // Only the swath is stored as bytes; its offset and scale turn a raw value back into kelvin as
    // 180 + 0.5 × raw, matching brightness.
    const bool bytes = slot.collection == Swath;
    float offset = 0.f, scale = 1.f, fill = -9999.f;
    if (slot.collection == SeaSurfaceTemperature)
        fill = -999.f;
    else if (slot.collection == Drifters)
        fill = -1.f;
    else if (bytes) {
        offset = 180.f;
        scale = 0.5f;
        fill = 255.f;
    }
    // The size is narrowed to 16 bits; every level that levels lists fits.
    out.info = BucketInfo{1, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                          bytes ? BucketInfo::UInt8 : BucketInfo::Float32, {offset}, {scale}, {fill}};
    // One band of 1 or 4 bytes per pixel; generate fails if no memory came back.
    out.image.allocate(w, h, 1, bytes ? 1 : 4, nullptr);
    if (out.image.data() == nullptr)
        return false;
    out.image.dataType = bytes ? Image::UInt8 : Image::Float32;
    out.image.filled = true;

    auto* floats = reinterpret_cast<float*>(out.image.data());
    switch (slot.collection) {
    case SeaSurfaceTemperature:
        seaSurfaceTemperature(slot, w, h, floats);
        break;
    case SurfaceWind:
        // Field "u" selects the eastward component, and any other wind field selects the northward
        // one.
        wind(slot, w, h, field == "u", floats);
        break;
    case Drifters:
        // A drifter level is one row of points; each gets a value in 0.2..0.8 that shifts with the
        // slot's index.
        for (uint32_t p = 0; p < w; ++p)
            floats[p] = static_cast<float>(0.5 + 0.3 * std::sin(p / 6.0 + slot.index));
        break;
    case Swath:
        brightness(slot, w, h, out.image.data());
        break;
    }
    return true;
}

} // namespace Vorlanex::Demo

#include "renderers/GPUDataBuilder.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "data/Image.h"
#include "engine/BucketInfo.h"
#include "globe/DataSet.h"
#include "globe/Ellipsoid.h"
#include "runtime/BlockPool.h"
#include "runtime/Log.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

using Vorlanex::LogLevel::debug;
using Vorlanex::logMessage;

namespace {

const std::string kBuilder{"GPU Builder"};
const std::string kHandler{"DataHandler"};
const std::string kHandlerBox{"Data handler"};

// The data and masks of a few data sets of the largest fields (a 4096 x 4096
// float field makes 80 MiB), kept while loads follow each other, given back
// after half a minute without one. Small images are left to the allocator.
const Vorlanex::BlockPool::Limits kBlockLimits{size_t{256} << 20, size_t{64} << 10, std::chrono::seconds(30)};

// Single-precision degrees to radians, as the scene's other conversions do.
constexpr float kDegToRad = 0.017453292f;

glm::vec4 spherePoint(float lon, float lat)
{
    return {lonLatToCartesian(static_cast<double>(lon * kDegToRad), static_cast<double>(lat * kDegToRad)), 1.f};
}

// A zero or non-finite vector stays zero instead of turning into NaNs.
glm::vec3 safeNormalize(const glm::vec3& v)
{
    float length = glm::length(v);
    if (!(length > 0.f) || !std::isfinite(length))
        return glm::vec3(0.f);
    return v / length;
}

int stepSign(float difference)
{
    return static_cast<int>(std::copysign(1.f, difference));
}

int stepSign(int difference)
{
    return difference >= 0 ? 1 : -1;
}

struct Bounds {
    float lonMin = 999999.f;
    float latMin = 999999.f;
    float lonMax = -999999.f;
    float latMax = -999999.f;

    void widen(float lon, float lat)
    {
        lonMin = std::min(lonMin, lon);
        latMin = std::min(latMin, lat);
        lonMax = std::max(lonMax, lon);
        latMax = std::max(latMax, lat);
    }
};

struct Trend {
    int geo = 0;   // sum of the signs of the latitude or longitude steps
    int pixel = 0; // sum of the signs of the matching pixel steps
};

// One border line of the grid: count GCPs from first, stride apart. The first
// quarter of the line (all of it when shorter than 4) feeds the trend.
void scanBorder(const DataSet& dataSet, uint32_t first, uint32_t stride, uint32_t count, bool alongRow,
                Bounds& bounds, Trend& trend)
{
    uint32_t quarter = count / 4 == 0 ? count : count / 4;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t k = first + n * stride;
        float lon = dataSet.lons[k];
        float lat = dataSet.lats[k];
        bounds.widen(lon, lat);
        if (n < quarter && n + 1 < count) {
            uint32_t next = k + stride;
            if (alongRow) {
                trend.geo += stepSign(dataSet.lons[next] - lon);
                trend.pixel += stepSign(int{dataSet.gcpI[next]} - int{dataSet.gcpI[k]});
            } else {
                trend.geo += stepSign(dataSet.lats[next] - lat);
                trend.pixel += stepSign(int{dataSet.gcpJ[next]} - int{dataSet.gcpJ[k]});
            }
        }
    }
}

// GCP arrays, corners, centre and normal. A grid whose list is shorter than
// nx x ny is dropped as a whole so that nothing downstream indexes past it.
void storeGrid(DataSet& dataSet, const Vorlanex::Grid& grid)
{
    logMessage(debug, kBuilder, "Number of GCPs: {} {}x{}", grid.gcps.size(), grid.nx, grid.ny);
    const size_t count = size_t{grid.nx} * grid.ny;
    if (grid.gcps.size() < count) {
        logMessage(Vorlanex::LogLevel::error, kBuilder, "The grid lists {} GCPs for {}x{}: no geolocation",
                   grid.gcps.size(), grid.nx, grid.ny);
        return;
    }
    if (count == 0)
        return;
    dataSet.lats.resize(count);
    dataSet.lons.resize(count);
    dataSet.gcpI.resize(count);
    dataSet.gcpJ.resize(count);
    // One line for the whole grid: a line per point costs more than the build.
    Bounds span;
    for (size_t k = 0; k < count; ++k) {
        const Vorlanex::GCP& gcp = grid.gcps[k];
        dataSet.lats[k] = gcp.lat;
        dataSet.lons[k] = gcp.lon;
        dataSet.gcpI[k] = gcp.i;
        dataSet.gcpJ[k] = gcp.j;
        span.widen(gcp.lon, gcp.lat);
    }
    logMessage(debug, kBuilder, "GCPs of {}: latitudes {} to {}, longitudes {} to {}, last at pixel {} {}",
               dataSet.id, span.latMin, span.latMax, span.lonMin, span.lonMax, grid.gcps[count - 1].i,
               grid.gcps[count - 1].j);
    dataSet.gcpCols = grid.nx;
    dataSet.gcpRows = grid.ny;

    const uint32_t nx = grid.nx;
    const uint32_t ny = grid.ny;
    const uint32_t cornerIndex[4] = {0, nx - 1, nx * ny - 1, (ny - 1) * nx};
    for (int c = 0; c < 4; ++c)
        dataSet.corners[c] = spherePoint(dataSet.lons[cornerIndex[c]], dataSet.lats[cornerIndex[c]]);
    // The row before the middle one; a single row has none, so it takes row 0.
    uint32_t centerRow = ny / 2 >= 1 ? ny / 2 - 1 : 0;
    uint32_t centerIndex = nx / 2 + centerRow * nx;
    dataSet.center = spherePoint(dataSet.lons[centerIndex], dataSet.lats[centerIndex]);

    glm::vec3 u = safeNormalize(glm::vec3(dataSet.corners[1] - dataSet.corners[0]));
    glm::vec3 v = safeNormalize(glm::vec3(dataSet.corners[3] - dataSet.corners[0]));
    glm::vec3 n = safeNormalize(glm::cross(u, v));
    if (n == glm::vec3(0.f)) {
        // A single row or column, or coincident corners: no plane, so the
        // patch faces straight out from the globe's centre.
        n = safeNormalize(glm::vec3(dataSet.center));
    } else {
        glm::vec3 d = safeNormalize(glm::vec3(dataSet.center - dataSet.corners[0]));
        if (glm::dot(n, d) < 0.f)
            n = -n;
    }
    dataSet.normal = n;
    dataSet.diagonalMidpoint = dataSet.corners[0] + (dataSet.corners[2] - dataSet.corners[0]) * 0.5f;
}

// Bounds from the border GCPs, orientation from the first quarter of each border
// line, and the box of a local grid that crosses the 180th meridian.
void placeGrid(DataSet& dataSet, const Vorlanex::CollectionCfg& collection)
{
    const uint32_t nx = dataSet.gcpCols;
    const uint32_t ny = dataSet.gcpRows;
    logMessage(debug, kHandler, "lon_size {} / lat_size {}", nx, ny);
    Bounds bounds;
    Trend latTrend;
    Trend lonTrend;
    if (nx > 0 && ny > 0) {
        scanBorder(dataSet, 0, nx, ny, false, bounds, latTrend);
        logMessage(debug, kHandler, "First column lat trend: {}", latTrend.geo);
        scanBorder(dataSet, nx - 1, nx, ny, false, bounds, latTrend);
        logMessage(debug, kHandler, "Last column lat trend: {}", latTrend.geo);
        scanBorder(dataSet, 0, 1, nx, true, bounds, lonTrend);
        logMessage(debug, kHandler, "First row lon trend: {}", lonTrend.geo);
        scanBorder(dataSet, (ny - 1) * nx, 1, nx, true, bounds, lonTrend);
        logMessage(debug, kHandler, "Last row lon trend: {}", lonTrend.geo);
    } else {
        bounds = {0.f, 0.f, 0.f, 0.f}; // nothing to place
    }
    dataSet.yInverted = latTrend.geo * latTrend.pixel < 0;
    dataSet.xInverted = lonTrend.geo * lonTrend.pixel < 0;
    logMessage(debug, kHandlerBox, "Bbox: {} {}, {} {} [Y-inverted: {}, X-inverted: {}]", bounds.latMin,
               bounds.lonMin, bounds.latMax, bounds.lonMax, dataSet.yInverted, dataSet.xInverted);

    if (collection.local && !collection.xSeamless && nx > 0 && ny > 0) {
        const float l0 = dataSet.lons[0];
        const float l1 = dataSet.lons[nx - 1];
        const bool increasing = lonTrend.geo >= 0;
        if ((l0 > l1 && increasing) || (l0 < l1 && !increasing)) {
            logMessage(debug, kBuilder, "Longitudes are supposed to {} between these two corners but that is not the case",
                       increasing ? "increase" : "decrease");
            float w = increasing ? std::fmod(l1 + 360.f - l0, 360.f) : std::fmod(l1 - 360.f - l0, 360.f);
            logMessage(debug, kBuilder, "corner0 = {} {}, corner1 = {} {}", l0, dataSet.lats[0], l1,
                       dataSet.lats[nx - 1]);
            bounds.lonMin = increasing ? l0 : l0 + w;
            bounds.lonMax = increasing ? l0 + w : l0;
            logMessage(debug, kBuilder, "BBOX: {} {} {} {}", bounds.latMin, bounds.lonMin, bounds.latMax,
                       bounds.lonMax);
        }
    }
    dataSet.bbox[0] = bounds.lonMin;
    dataSet.bbox[1] = bounds.latMin;
    dataSet.bbox[2] = bounds.lonMax;
    dataSet.bbox[3] = bounds.latMax;
    auto* tile = new Tile;
    tile->west = bounds.lonMin * kDegToRad;
    tile->north = bounds.latMax * kDegToRad;
    tile->east = bounds.lonMax * kDegToRad;
    tile->south = bounds.latMin * kDegToRad;
    dataSet.appendTile(tile);
}

// A float equals the fill value within 0.001 of the larger of both magnitudes
// (at least 1); NaN never does. Bytes compare exactly.
template <typename Sample>
struct FillTest {
    explicit FillTest(float inFill) : fill(inFill), floor(std::max(std::fabs(inFill), 1.f)) {}

    bool operator()(Sample raw) const
    {
        const float v = static_cast<float>(raw);
        if constexpr (sizeof(Sample) == 1)
            return v == fill;
        const float magnitude = std::fabs(v);
        // Written as comparisons rather than std::max so that the loop vectorises.
        const float scale = magnitude > floor ? magnitude : floor;
        return std::fabs(v - fill) <= 0.001f * scale;
    }

    float fill;
    float floor;
};

// 255 where no channel holds the fill value, else 0.
template <typename Sample>
void computeMask(const Vorlanex::Image& data, uint8_t* mask, size_t pixels, uint32_t channels, float fill)
{
    const FillTest<Sample> equalsFill(fill);
    const auto* samples = reinterpret_cast<const Sample*>(data.data());
    if (channels == 1) {
        for (size_t p = 0; p < pixels; ++p)
            mask[p] = equalsFill(samples[p]) ? 0 : 255;
        return;
    }
    for (size_t p = 0; p < pixels; ++p) {
        bool valid = true;
        for (uint32_t c = 0; c < channels; ++c)
            valid &= !equalsFill(samples[p * channels + c]);
        mask[p] = valid ? 255 : 0;
    }
}

// Each invalid interior pixel takes the mean physical value of its valid
// neighbours. Reads touch only valid pixels and writes only invalid ones, so
// working in place never feeds the pass its own results.
template <typename Sample>
void fillHoles(Vorlanex::Image& data, const uint8_t* mask, const DataSet& dataSet)
{
    const uint32_t width = data.width;
    const uint32_t height = data.height;
    const uint32_t channels = data.channels;
    auto* samples = reinterpret_cast<Sample*>(data.data());
    const long w = width;
    const long neighbours[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
    std::vector<float> sums(channels);
    for (uint32_t row = 1; row + 1 < height; ++row) {
        for (uint32_t col = 1; col + 1 < width; ++col) {
            const size_t p = size_t{row} * width + col;
            if (mask[p] != 0)
                continue;
            std::fill(sums.begin(), sums.end(), 0.f);
            int found = 0;
            for (long offset : neighbours) {
                const size_t q = static_cast<size_t>(static_cast<long>(p) + offset);
                if (mask[q] != 255)
                    continue;
                ++found;
                for (uint32_t c = 0; c < channels; ++c)
                    sums[c] += static_cast<float>(samples[q * channels + c]) *
                                   dataSet.scaleFactors[c] +
                               dataSet.offsets[c];
            }
            if (found == 0)
                continue;
            for (uint32_t c = 0; c < channels; ++c) {
                float raw = (sums[c] / static_cast<float>(found) - dataSet.offsets[c]) / dataSet.scaleFactors[c];
                if (!std::isfinite(raw))
                    continue; // a zero scale factor: leave the hidden pixel as it was
                if constexpr (sizeof(Sample) == 1)
                    raw = std::clamp(raw, 0.f, 255.f); // truncated toward zero below
                samples[p * channels + c] = static_cast<Sample>(raw);
            }
        }
    }
}

} // namespace

GPUDataBuilder::GPUDataBuilder() : GPUDataBuilder(std::make_shared<Vorlanex::BlockPool>(kBlockLimits)) {}

GPUDataBuilder::GPUDataBuilder(std::shared_ptr<Vorlanex::BlockPool> blocks) : _blocks(std::move(blocks)) {}

DataSet* GPUDataBuilder::build(const void* values, const Vorlanex::BucketInfo& info,
                               const Vorlanex::CollectionCfg& collection, const Vorlanex::RenderableId& id,
                               const Vorlanex::Grid& grid, float resolution)
{
    logMessage(debug, "Vorlpoc", "Create new dataset");
    auto* dataSet = new DataSet;
    dataSet->id = id;
    dataSet->width = info.width;
    dataSet->height = info.height;
    dataSet->resolution = resolution;
    dataSet->channels = info.channels;
    // One entry per channel whatever the lists hold: a missing offset is 0 and a
    // missing scale factor 1.
    dataSet->offsets.assign(info.channels, 0.f);
    dataSet->scaleFactors.assign(info.channels, 1.f);
    std::copy_n(info.offsets.begin(), std::min<size_t>(info.offsets.size(), info.channels), dataSet->offsets.begin());
    std::copy_n(info.scaleFactors.begin(), std::min<size_t>(info.scaleFactors.size(), info.channels),
                dataSet->scaleFactors.begin());
    dataSet->glFactor = info.dataType == Vorlanex::BucketInfo::UInt8 ? 255.f : 1.f;

    storeGrid(*dataSet, grid);
    dataSet->local = collection.local;
    dataSet->xSeamless = collection.xSeamless;
    dataSet->ySeamless = collection.ySeamless;
    placeGrid(*dataSet, collection);

    const bool isFloat = info.dataType == Vorlanex::BucketInfo::Float32;
    const bool isByte = info.dataType == Vorlanex::BucketInfo::UInt8;
    logMessage(debug, "vorlpoc", "Copy data from void*");
    auto data = std::make_unique<Vorlanex::Image>();
    data->drawBlocksFrom(_blocks);
    data->allocate(info.width, info.height, info.channels, isFloat ? 4 : 1, values);
    data->dataType = info.dataType;
    data->filled = true;

    logMessage(debug, "vorlpoc", "Compute mask");
    auto mask = std::make_unique<Vorlanex::Image>();
    mask->drawBlocksFrom(_blocks);
    mask->allocate(info.width, info.height, 1, 1, nullptr);
    mask->dataType = Vorlanex::Image::UInt8;
    mask->filled = true;

    const size_t pixels = size_t{info.width} * info.height;
    // Without a fill value nothing equals it (NaN never compares equal).
    const float fill = info.fillValues.empty() ? std::nanf("") : info.fillValues.front();
    const bool haveSamples = data->data() != nullptr && values != nullptr;
    if (pixels > 0 && mask->data() != nullptr && (isFloat || isByte)) {
        if (info.channels == 0) {
            std::memset(mask->data(), 255, pixels); // nothing can equal the fill value
        } else if (!haveSamples) {
            logMessage(Vorlanex::LogLevel::error, kBuilder, "No values for {}: nothing of it is shown", id);
        } else {
            if (isFloat)
                computeMask<float>(*data, mask->data(), pixels, info.channels, fill);
            else
                computeMask<uint8_t>(*data, mask->data(), pixels, info.channels, fill);
            if (std::memchr(mask->data(), 0, pixels) != nullptr) {
                if (isFloat)
                    fillHoles<float>(*data, mask->data(), *dataSet);
                else
                    fillHoles<uint8_t>(*data, mask->data(), *dataSet);
            }
        }
    }

    dataSet->data = std::move(data);
    dataSet->mask = std::move(mask);
    return dataSet;
}

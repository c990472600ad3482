/*
 * Extracts values along a polyline drawn on the globe. resamplePath spreads points along the
 * great-circle arcs between the vertices, at about one point per screen pixel.
 * extractAlongPolyline then draws each other renderable's raw values into the off-screen frame
 * buffer and reads each one back into images. It projects every sample to the window and copies
 * the pixel under it into a one-row image per bucket, while the polyline's own bucket gets a row
 * marking which samples were valid. images lives only for one extraction and is emptied at its end
 * and in the destructor; points keeps the last resampled path.
 */
#include "globe/TransectTarget.h"

#include "data/Image.h"
#include "gl/Context.h"
#include "gl/FrameBuffer.h"
#include "globe/EditablePolyline.h"
#include "globe/ExtractionSupport.h"
#include "globe/IScene.h"
#include "runtime/Log.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Support = ExtractionSupport;
namespace LogLevel = Vorlanex::LogLevel;
using Vorlanex::logMessage;

namespace {

const std::string kSource{"Transect target"};
// Turns an arc's angle in radians into metres on the ground, and from there into screen pixels.
constexpr double kEarthRadius = 6371009.0;
constexpr double kDegreesToRadians = 0.017453292519943295;

// One point of the path on screen.
struct Sample {
    bool visible = false;
    bool inViewport = false;
    int x = 0; // window column
    int y = 0; // window row, upwards
    glm::vec3 point{0.f};
    double longitude = 0.0; // radians
    double latitude = 0.0;  // radians

    // Only a valid sample is read from the read-backs; x and y are set only when the point is
    // inside the viewport.
    bool valid() const { return visible && inViewport; }
};

// Interpolates along the great circle between a and b; cosine is the dot product of their
// normalised directions, passed in so it is not computed again. When the ends nearly coincide or
// are nearly opposite, sin(omega) nears zero, so the nearer end is returned instead. Example: with
// omega at 90° and t at 0.5, both weights are sin(45°)/sin(90°), about 0.707, and the sum is
// normalised to unit length.
glm::vec3 slerp(const glm::vec3& a, const glm::vec3& b, float t, float cosine)
{
    if (cosine > 0.9999f || cosine < -0.9999f)
        return t <= 0.5f ? a : b;
    const float omega = std::acos(cosine);
    return glm::normalize((std::sin((1.f - t) * omega) * a + std::sin(t * omega) * b) / std::sin(omega));
}

void setPixel(Vorlanex::Image& image, size_t index, const float values[4])
{
    // Pixel index n starts at byte n*16 of a 4-channel float image, so the image must already hold
    // at least index+1 pixels.
    std::memcpy(image.data() + index * 4 * sizeof(float), values, 4 * sizeof(float));
}

void allocateRow(Vorlanex::Image& image, size_t count)
{
    // Makes a row one pixel high and count pixels wide, with 4 channels of 4 bytes each; filled
    // stays false when no memory came back, and callers check it before writing.
    image.allocate(static_cast<unsigned>(count), 1, 4, 4, nullptr);
    image.dataType = Vorlanex::Image::Float32;
    image.filled = image.data() != nullptr;
}

} // namespace

TransectTarget::TransectTarget(OGL::Context* context, int width, int height)
{
    // makeTarget may return null; every method checks frameBuffer before using it.
    frameBuffer = Support::makeTarget(context, width, height);
}

TransectTarget::~TransectTarget()
{
    // The read-backs are freed first, then the frame buffer is destroyed before it is deleted.
    clearImages();
    if (frameBuffer != nullptr) {
        frameBuffer->destroy();
        delete frameBuffer;
    }
}

void TransectTarget::resize(int width, int height)
{
    if (frameBuffer != nullptr)
        frameBuffer->resize(width, height);
}

void TransectTarget::clearImages()
{
    for (auto& [id, image] : images)
        delete image;
    images.clear();
}

void TransectTarget::resamplePath(const std::vector<glm::vec3>& vertices, float metresPerPixel)
{
    // An empty vertex list leaves points empty; a single vertex gives a path of that one point.
    points.clear();
    if (vertices.empty())
        return;
    const size_t segments = vertices.size() - 1;
    // k: the number of screen pixels along each arc, which takes k - 1
    // points between its ends.
    std::vector<unsigned> k(segments, 0);
    std::vector<float> cosines(segments, 1.f);
    uint64_t between = 0;
    for (size_t s = 0; s < segments; ++s) {
        cosines[s] = std::clamp(glm::dot(glm::normalize(vertices[s]), glm::normalize(vertices[s + 1])), -1.f, 1.f);
        // Example: vertices 1° apart span 0.01745 rad × 6371009 m, about 111195 m; at 100 m per
        // pixel that is about 1111 pixels, so k is 1111 and the arc gets 1110 points between its
        // ends. A zero scale gives a non-finite value and coincident vertices give 0, so k stays
        // 0.
        const double pixels = std::acos(static_cast<double>(cosines[s])) * kEarthRadius / metresPerPixel;
        if (std::isfinite(pixels) && pixels > 0.0)
            k[s] = pixels >= kMaxSamples ? kMaxSamples : static_cast<unsigned>(pixels);
        // An arc under two pixels long keeps only its ends.
        between += k[s] >= 2 ? k[s] - 1 : 0;
    }
    // The vertices always stay; the points between them share what is left.
    const uint64_t wanted = vertices.size() + between;
    // Each arc's in-between count is scaled by share and floored, so the total stays within room.
    // Example: 3 vertices with k at 1000000 per arc want 2000001 points; room is 1048573 and share
    // about 0.524287, so each k becomes 524287 and the path gets 1048575 points.
    if (wanted > kMaxSamples) {
        const uint64_t room = kMaxSamples > vertices.size() ? kMaxSamples - vertices.size() : 0;
        const double share = static_cast<double>(room) / static_cast<double>(between);
        for (unsigned& pixels : k) {
            if (pixels >= 2)
                pixels = static_cast<unsigned>(static_cast<double>(pixels - 1) * share) + 1;
        }
        logMessage(LogLevel::warn, kSource,
                   "The path is {} pixels long on screen: it is sampled at {} points at most, one every {:.1f} pixels",
                   wanted, std::max<uint64_t>(kMaxSamples, vertices.size()), 1.0 / share);
    }
    points.reserve(std::min<uint64_t>(wanted, std::max<uint64_t>(kMaxSamples, vertices.size())));
    points.push_back(vertices.front());
    for (size_t s = 0; s < segments; ++s) {
        const glm::vec3& a = vertices[s];
        const glm::vec3& b = vertices[s + 1];
        // The fraction t = j/k runs strictly between 0 and 1, so neither end is repeated: the
        // front is pushed once and each b once.
        for (unsigned j = 1; k[s] >= 2 && j < k[s]; ++j)
            points.push_back(slerp(a, b, static_cast<float>(j) / static_cast<float>(k[s]), cosines[s]));
        points.push_back(b);
    }
}

void TransectTarget::extractAlongPolyline(OGL::Context* context, IScene& scene, EditablePolyline& polyline,
                                          const glm::ivec2& viewport, Buckets& buckets)
{
    // Returning here leaves buckets and points as they were.
    if (frameBuffer == nullptr || viewport.x <= 0 || viewport.y <= 0)
        return;
    const Vorlanex::RenderableId own = polyline.id;
    // operator[] creates the polyline's bucket when it is missing.
    Vorlanex::ExtractionBucket& mask = buckets[own];

    const int rect[4] = {0, 0, viewport.x, viewport.y};
    context->setCapability(OGL::Context::FaceCulling, true);
    frameBuffer->bind();
    const glm::mat4 m = Support::cameraMatrix(context, scene);
    context->setCapability(OGL::Context::Blending, true);
    context->setViewport(rect);
    context->setCapability(OGL::Context::DepthTest, true);
    context->setDepthMask(true);
    context->setStencilMask(true);
    // Depth and stencil are cleared once for the whole pass. With depth writes then off, every
    // draw tests against the cleared depth, so one renderable never hides the next.
    context->clear(OGL::Context::ClearDepth | OGL::Context::ClearStencil);
    context->setColorMask(true, true, true, true);
    context->setCapability(OGL::Context::StencilTest, false);
    context->setDepthMask(false);

    resamplePath(polyline.points, scene.metersPerPixel(viewport));

    for (const auto& [id, bucket] : buckets) {
        // The polyline's bucket is filled with the mask below, not from a read-back.
        if (id == own)
            continue;
        const glm::vec4 fill = Support::fillColour(bucket.fillValues);
        const float clearColour[4] = {fill.r, fill.g, fill.b, fill.a};
        // Pixels the renderable does not cover read back as its fill value, which the test further
        // down counts as no value.
        context->setClearColor(clearColour);
        context->clear(OGL::Context::ClearColor);
        scene.drawRawOf(context, id);
        auto* image = new Vorlanex::Image;
        frameBuffer->readColorAttachment(*image);
        // A previous read-back of this id is freed; a slot just created by operator[] holds null,
        // and deleting null does nothing.
        delete images[id];
        images[id] = image;
    }
    context->setCapability(OGL::Context::StencilTest, false);
    context->setDepthMask(true);
    frameBuffer->unbind();

    std::vector<Sample> samples(points.size());
    for (size_t s = 0; s < points.size(); ++s) {
        Sample& sample = samples[s];
        sample.point = points[s];
        sample.visible = scene.isVisible(points[s]);
        glm::vec2 window{-1.f, -1.f};
        bool inFront = Support::windowPosition(m, viewport, points[s], window);
        sample.inViewport = inFront && window.x >= 0.f && window.x < static_cast<float>(viewport.x) &&
                            window.y >= 0.f && window.y < static_cast<float>(viewport.y);
        if (sample.inViewport) {
            // The window coordinates are non-negative here, so the cast truncates to the pixel
            // column and row.
            sample.x = static_cast<int>(window.x);
            sample.y = static_cast<int>(window.y);
        }
        glm::dvec2 lonLat = Support::lonLatDegrees(points[s]) * kDegreesToRadians;
        sample.longitude = lonLat.x;
        sample.latitude = lonLat.y;
    }

    // The shape holds the projected polyline vertices, not the samples.
    std::vector<Vorlanex::GCP> shape;
    shape.reserve(polyline.points.size());
    for (const glm::vec3& vertex : polyline.points)
        shape.push_back(Support::shapePoint(m, viewport, vertex));
    std::vector<Vorlanex::GCP> gcps;
    gcps.reserve(samples.size());
    for (const Sample& sample : samples) {
        Vorlanex::GCP gcp;
        gcp.lat = static_cast<float>(sample.latitude / kDegreesToRadians);
        gcp.lon = static_cast<float>(sample.longitude / kDegreesToRadians);
        // Invalid samples keep the default i and j of a GCP.
        if (sample.valid()) {
            gcp.i = Support::gcpIndex(sample.x);
            gcp.j = Support::gcpIndex(sample.y);
        }
        gcps.push_back(gcp);
    }

    allocateRow(mask.image, samples.size());
    if (mask.image.filled) {
        for (size_t s = 0; s < samples.size(); ++s) {
            const float on = samples[s].valid() ? 1.f : 0.f;
            const float pixel[4] = {on, on, on, on};
            setPixel(mask.image, s, pixel);
        }
    }
    mask.shape = shape;
    mask.fillValues.push_back(-1.f);
    mask.uri = "mask";
    mask.gcps = gcps;

    const size_t width = static_cast<size_t>(viewport.x);
    // Gives the 4 floats at row y, column x of a read-back whose row stride is the viewport width.
    // It is only called for valid samples of a readable image, so the index lies inside it.
    auto valueAt = [width](const Vorlanex::Image& image, const Sample& sample) {
        const size_t index = width * static_cast<size_t>(sample.y) + static_cast<size_t>(sample.x);
        return reinterpret_cast<const float*>(image.data()) + index * 4;
    };
    for (auto& [id, image] : images) {
        auto found = buckets.find(id);
        if (found == buckets.end())
            continue;
        Vorlanex::ExtractionBucket& bucket = found->second;
        // A read-back without data, or of another size than the viewport, is treated as having no
        // value, and its bucket is removed.
        const bool readable = image->data() != nullptr && image->width == width &&
                              image->height == static_cast<uint32_t>(viewport.y);
        // Only the first channel is compared with the fill. With no fill values the fill is NaN,
        // so any valid sample counts as a value.
        const float fill = bucket.fillValues.empty() ? std::nanf("") : bucket.fillValues.front();
        bool hasValue = false;
        for (size_t s = 0; readable && s < samples.size() && !hasValue; ++s) {
            // A NaN differs from everything, a NaN fill value included.
            hasValue = samples[s].valid() && !(valueAt(*image, samples[s])[0] == fill);
        }
        if (!hasValue) {
            // Erasing through found leaves the loop over images unaffected, since map erasure
            // invalidates no other iterator.
            buckets.erase(found);
            continue;
        }
        // Invalid samples get the bucket's fill values, and any channel beyond them is 0.
        float fills[4] = {0.f, 0.f, 0.f, 0.f};
        for (size_t c = 0; c < 4 && c < bucket.fillValues.size(); ++c)
            fills[c] = bucket.fillValues[c];
        allocateRow(bucket.image, samples.size());
        if (bucket.image.filled) {
            for (size_t s = 0; s < samples.size(); ++s)
                setPixel(bucket.image, s, samples[s].valid() ? valueAt(*image, samples[s]) : fills);
        }
        bucket.shape = shape;
        bucket.gcps = gcps;
    }
    // The read-backs are freed here; only the rows written into the buckets remain.
    clearImages();
}

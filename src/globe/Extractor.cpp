/*
 * Renders each bucket's renderable into an off-screen float target, limited by a stencil mask of
 * the polygon. The bounding rectangle of the polygon's pixels is then read back into the bucket. A
 * first pass leaves the sphere point of every globe pixel in the target. A 4 x 4 grid of those
 * pixels gives the ground control points, and the polygon's outline gives the shape. A sample
 * query per bucket finds renderables with nothing inside the mask, and these buckets are erased.
 */
#include "globe/Extractor.h"

#include "data/Image.h"
#include "gl/Context.h"
#include "gl/FrameBuffer.h"
#include "gl/Query.h"
#include "globe/EditablePolygon.h"
#include "globe/ExtractionSupport.h"
#include "globe/IScene.h"
#include "globe/Node.h"
#include "runtime/Log.h"

#include <algorithm>
#include <climits>

namespace LogLevel = Vorlanex::LogLevel;
using Vorlanex::logMessage;
namespace Support = ExtractionSupport;

namespace {

const std::string kSource{"Extractor"};

// The rectangle of pixels around the polygon on screen, inclusive, columns
// from the left and rows from the top; empty when it lies off screen.
struct PixelBox {
    // Sentinel bounds: the first add sets all four, and a box that never gets a point stays empty
    // because its minimum exceeds its maximum.
    int minX = INT_MAX;
    int minRow = INT_MAX;
    int maxX = INT_MIN;
    int maxRow = INT_MIN;

    void add(const glm::vec2& window, int height)
    {
        // Clamping before the cast keeps far-off projected points within int range.
        auto column = static_cast<int>(std::clamp(std::floor(window.x), -1e9f, 1e9f));
        auto row = static_cast<int>(std::clamp(std::floor(static_cast<float>(height) - window.y), -1e9f, 1e9f));
        minX = std::min(minX, column);
        maxX = std::max(maxX, column);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
    }
    // Clamped on both ends to the frame buffer.
    void clampTo(const glm::ivec2& viewport)
    {
        // A box wholly off one side stays empty after clamping: a maxX of -5 keeps -5 while minX
        // rises to 0.
        minX = std::max(minX, 0);
        minRow = std::max(minRow, 0);
        maxX = std::min(maxX, viewport.x - 1);
        maxRow = std::min(maxRow, viewport.y - 1);
    }
    bool empty() const { return minX > maxX || minRow > maxRow; }
    int width() const { return maxX - minX + 1; }
    int height() const { return maxRow - minRow + 1; }
};

} // namespace

Extractor::Extractor(OGL::Context* context, int width, int height)
{
    // May be null when GL cannot make the target; extractInPolygon then does nothing.
    frameBuffer = Support::makeTarget(context, width, height);
    // When the program cannot be built, the locations stay -1 and extraction is refused by the
    // validity check.
    if (_maskProgram.create(context, "vertex_pos_mvp.vs", "fragment_uni_color.fs", false)) {
        _mvpLocation = _maskProgram.location("mvp");
        _colorLocation = _maskProgram.location("color");
    }
}

Extractor::~Extractor()
{
    logMessage(LogLevel::debug, kSource, "CLEAR");
    // Nodes are owned here and deleted with the extractor.
    for (Node* node : nodes)
        delete node;
    if (frameBuffer != nullptr) {
        frameBuffer->destroy();
        delete frameBuffer;
    }
}

void Extractor::resize(int width, int height)
{
    if (frameBuffer != nullptr)
        frameBuffer->resize(width, height);
}

void Extractor::drawMask(OGL::Context* context, EditablePolygon& polygon, const glm::mat4& m)
{
    // The stencil is cleared and written while colour and depth writes are off, so drawing the
    // polygon changes only the stencil, still tested against the globe's depth.
    context->setStencilMask(true);
    context->clear(OGL::Context::ClearStencil);
    context->setCapability(OGL::Context::StencilTest, true);
    context->setStencilFunc(0, 1, 0xff);
    context->setStencilOp(1, 1, 2);
    context->setDepthMask(false);
    context->setColorMask(false, false, false, false);
    _maskProgram.use();
    _maskProgram.set(_mvpLocation, m);
    _maskProgram.set(_colorLocation, glm::vec4(1.f));
    polygon.draw(context);
    _maskProgram.unuse();
    // From here on stencil writes are off and the test compares against 1, so later draws land
    // only inside the mask; the depth mask is left off until the end of extractInPolygon.
    context->setStencilMask(false);
    context->setStencilFunc(1, 1, 0xff);
    context->setColorMask(true, true, true, true);
}

void Extractor::extractInPolygon(OGL::Context* context, IScene& scene, EditablePolygon& polygon,
                                 const glm::ivec2& viewport, Buckets& buckets)
{
    // Without a target, a mask program or a positive viewport, the buckets are left untouched.
    if (frameBuffer == nullptr || !_maskProgram.valid() || viewport.x <= 0 || viewport.y <= 0)
        return;
    const int rect[4] = {0, 0, viewport.x, viewport.y};
    const float transparent[4] = {0.f, 0.f, 0.f, 0.f};
    // The target is cleared to transparent zero, so an alpha of 0 later marks a pixel where no
    // globe was drawn.
    context->setCapability(OGL::Context::FaceCulling, false);
    frameBuffer->bind();
    context->setCapability(OGL::Context::Blending, false);
    context->setViewport(rect);
    context->setCapability(OGL::Context::DepthTest, true);
    context->setDepthMask(true);
    context->setCapability(OGL::Context::StencilTest, false);
    context->setColorMask(true, true, true, true);
    context->setStencilMask(true);
    context->setClearColor(transparent);
    context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth | OGL::Context::ClearStencil);

    // Every globe pixel gets its point of the sphere, and its depth.
    scene.updateTransforms(context, nullptr, 1);
    // This one matrix serves the mask and every projection below, so the shape, the box and the
    // mask all agree.
    const glm::mat4 m = Support::cameraMatrix(context, scene);
    drawMask(context, polygon, m);

    // One ground control point per outline vertex, with its geographic position and, when in front
    // of the camera, its window pixel.
    std::vector<Vorlanex::GCP> shape;
    shape.reserve(polygon.outline.size());
    // The box spans both the outline and the mesh vertices, skipping those behind the camera.
    PixelBox box;
    for (const glm::vec3& point : polygon.outline) {
        shape.push_back(Support::shapePoint(m, viewport, point));
        glm::vec2 window;
        if (Support::windowPosition(m, viewport, point, window))
            box.add(window, viewport.y);
    }
    for (const glm::vec3& point : polygon.meshVertices) {
        glm::vec2 window;
        if (Support::windowPosition(m, viewport, point, window))
            box.add(window, viewport.y);
    }
    box.clampTo(viewport);

    // Ids to erase are gathered and erased only after the loops, since erasing during the range
    // loops over buckets would invalidate them.
    std::vector<Vorlanex::RenderableId> empty;
    // Image rows go upwards, as GL reads them.
    const glm::ivec2 origin{box.minX, viewport.y - 1 - box.maxRow};
    const glm::ivec2 size{box.width(), box.height()};
    Vorlanex::Image crop;
    // The sphere points from the first pass are read before any bucket overwrites the colour
    // buffer.
    if (!box.empty())
        frameBuffer->readColorRegion(origin.x, origin.y, size.x, size.y, crop);
    if (box.empty() || crop.data() == nullptr) {
        // Nothing of the polygon is on screen: no bucket gets a value.
        for (const auto& entry : buckets)
            empty.push_back(entry.first);
    } else {
        std::vector<Vorlanex::GCP> gcps;
        const auto* points = reinterpret_cast<const float*>(crop.data());
        // A 4 x 4 grid of samples including the crop's edges: a width of 10 gives columns 0, 3, 6
        // and 9.
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const int column = c * (size.x - 1) / 3;
                const int row = r * (size.y - 1) / 3;
                // Four floats per pixel, with rows crop.width pixels apart.
                const float* pixel = points + (static_cast<size_t>(row) * crop.width + column) * 4;
                // A transparent pixel holds no globe point, so it is logged and skipped; gcps may
                // then have fewer than 16 points.
                if (pixel[3] == 0.f) {
                    logMessage(LogLevel::error, kSource, "Error no longitude/latitude found for this gcp");
                    continue;
                }
                glm::dvec2 lonLat = Support::lonLatDegrees({pixel[0], pixel[1], pixel[2]});
                // Fields in the order latitude, longitude, column, row within the crop.
                gcps.push_back({static_cast<float>(lonLat.y), static_cast<float>(lonLat.x),
                                static_cast<uint16_t>(column), static_cast<uint16_t>(row)});
            }
        }

        // One query object, reused for every bucket and destroyed afterwards.
        OGL::Query* query = context->createQuery();
        query->create();
        for (auto& [id, bucket] : buckets) {
            // Every bucket gets its own copy of the same shape and grid.
            bucket.shape = shape;
            bucket.gcps = gcps;
            const glm::vec4 fill = Support::fillColour(bucket.fillValues);
            const float clearColour[4] = {fill.r, fill.g, fill.b, fill.a};
            // The colour clear is not limited by the stencil test, so the whole target takes the
            // fill colour and only pixels inside the mask are overwritten by the renderable.
            context->setClearColor(clearColour);
            context->clear(OGL::Context::ClearColor);
            query->begin(OGL::QueryKind::SamplesPassed);
            scene.drawRawOf(context, id);
            query->end();
            // No sample passed the stencil and depth tests, so the renderable has no value inside
            // the polygon on screen.
            if (query->result() == 0) {
                empty.push_back(id);
                continue;
            }
            // Same rectangle as the grid, so the GCP columns and rows index this image.
            frameBuffer->readColorRegion(origin.x, origin.y, size.x, size.y, bucket.image);
        }
        query->destroy();
        delete query;
    }
    for (const auto& id : empty)
        buckets.erase(id);
    // Restores the stencil and depth writes that drawMask left off, before the default target is
    // bound again.
    context->setCapability(OGL::Context::StencilTest, false);
    context->setStencilMask(true);
    context->setDepthMask(true);
    frameBuffer->unbind();
}

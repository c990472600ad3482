/*
 * Wraps one MapMain and adapts the window's input and the application's camera calls to it.
 * initialize builds the map and picks its GL context type from a name. It then gives the map a
 * texture per colormap, the ids of user shapes and logging callbacks, and loads the world map.
 * Input passes through the keysEnabled and mouseEnabled gates before reaching the map. After each
 * step that may move the camera, checkResolution recomputes metres per pixel, stores it on the
 * context and fires cameraChangedCallback when it changed. The event handlers and render use the
 * map without checking it, so they need a successful initialize.
 */
#include "globe/MapRenderer.h"

#include "engine/ColormapManager.h"
#include "gl/Context.h"
#include "globe/IScene.h"
#include "gl/RendererResources.h"
#include "globe/MapMain.h"
#include "globe/PickingTarget.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "renderers/ColormapTextures.h"
#include "runtime/FrameRequests.h"
#include "runtime/Log.h"

#include <cmath>

namespace LogLevel = Vorlanex::LogLevel;
using Vorlanex::logMessage;
using Vorlanex::RenderableId;

namespace {

const std::string kSource{"MapRenderer"};
// Key, button and action codes as the window layer numbers them.
constexpr int kKeyE = 69;
constexpr int kMiddleButton = 2;
constexpr int kRelease = 0;

} // namespace

MapRenderer::MapRenderer() = default;

MapRenderer::~MapRenderer() = default;

bool MapRenderer::initialize(const std::string& rendererName, int width, int height,
                             Vorlanex::ColormapManager* colormaps, const RendererResources* resources, float ratio)
{
    // Any previous map goes first, so a failed initialize leaves no map rather than the old one.
    map.reset();
    pixelRatio = ratio;
    colormapManager = colormaps;

    OGL::ContextType type = OGL::ContextType::OpenGL3;
    // Any name other than the two known ones falls back to OpenGL3 with a log line.
    if (rendererName == "OpenGLES2")
        type = OGL::ContextType::OpenGLES2;
    else if (rendererName != "OpenGL3")
        logMessage(LogLevel::info, kSource, "Unknown renderer name:  {}, default renderer used.",
                   Vorlanex::shownValue(rendererName));

    map = std::make_unique<MapMain>();
    if (!map->initialize(type, width, height, resources)) {
        map.reset();
        return false;
    }

    // The manager pointer is stored even when null; each named colormap then gets a texture in the
    // map's context.
    map->colormapTextures->colormaps = colormaps;
    if (colormaps != nullptr) {
        for (const auto& [name, colormap] : colormaps->colormaps())
            map->colormapTextures->add(map->context.get(), name);
    }

    ShapeDrawing& shapes = *map->shapeDrawing;
    // All four share one collection. Granule id 0 marks the variables and 1 the templates;
    // variable 1 is polylines and 0 polygons. The granule fields 0 match the collection-level
    // group that finishPolygon builds from polygonVariable.
    shapes.polylineVariable = RenderableId(false, 42, 42, 0, 0, 1);
    shapes.polygonVariable = RenderableId(false, 42, 42, 0, 0, 0);
    shapes.polylineTemplate = RenderableId(false, 42, 42, 0, 1, 1);
    shapes.polygonTemplate = RenderableId(false, 42, 42, 0, 1, 0);

    map->setPickingCallback([](const RenderableId& id, const bool& selected) {
        logMessage(LogLevel::debug, kSource,
                   "Picking event : {}         \tCollection : {} {}        \tGranule : {} {}        \tGranuleLevel : "
                   "{}        \tVariable : {}",
                   selected, id.collectionSourceId, id.collectionId, id.granuleSourceId, id.granuleId,
                   id.granuleLevel, id.variableId);
    });
    map->setUserShapeAddedCallback([](const RenderableId& id) {
        logMessage(LogLevel::debug, kSource,
                   "Add user shape event :         \tCollection : {} {}        \tGranule : {} {}        \tGranuleLevel "
                   ": {}        \tVariable : {}",
                   id.collectionSourceId, id.collectionId, id.granuleSourceId, id.granuleId, id.granuleLevel,
                   id.variableId);
    });
    map->setUserShapeRemovedCallback([](const RenderableId& id) {
        logMessage(LogLevel::debug, kSource,
                   "Remove user shape event :         \tCollection : {} {}        \tGranule : {} {}        "
                   "\tGranuleLevel : {}        \tVariable : {}",
                   id.collectionSourceId, id.collectionId, id.granuleSourceId, id.granuleId, id.granuleLevel,
                   id.variableId);
    });

    map->loadScene(resources->worldMapPath);
    // Sizes the view only once the scene exists; the Z-rotation lock is set last.
    onResize(width, height);
    map->scene->lockZRotation(true);
    return true;
}

bool MapRenderer::onKey(int key, int scancode, int action, int mods)
{
    // While a window holds the globe its keys are dead: taken here, so that
    // they are not reported as keys nobody wanted.
    if (!keysEnabled) {
        if (action != kRelease)
            logMessage(LogLevel::debug, kSource, "Key {} ignored: a picked object's window holds the globe", key);
        return true;
    }
    // Only a press of E (action 1) with a callback set asks for an extraction; its release and
    // repeats, or any E without a callback, go to the map.
    if (key == kKeyE && action == 1 && extractionRequestCallback)
        extractionRequestCallback();
    else
        map->onKey(key, scancode, action, mods);
    // Runs after every key, since keys reaching the map can move the camera.
    checkResolution(); // Page Up, Page Down
    return true;
}

bool MapRenderer::onMouseButton(int button, int action, int mods)
{
    // The other buttons still pick, so that a click elsewhere selects
    // another object or none.
    if (button == kMiddleButton && !mouseEnabled) {
        if (action != kRelease)
            logMessage(LogLevel::debug, kSource, "Mouse button {} ignored: a picked object's window holds the globe",
                       button);
        return true;
    }
    map->onMouseButton(button, action, mods);
    return true;
}

bool MapRenderer::onCursorPos(double x, double y)
{
    auto scaled = [this](double value) {
        // Truncated to a whole pixel, scaled by the pixel ratio, then truncated again: x = 10.7 at
        // ratio 2 gives 20.
        return static_cast<int>(static_cast<float>(static_cast<int>(value)) * pixelRatio);
    };
    // Taken without a line: no link of the chain logs pointer moves. The
    // camera stays still, but a click still picks what is under the pointer.
    if (!mouseEnabled) {
        map->hoverAt(scaled(x), scaled(y));
        return true;
    }
    map->onCursorPos(scaled(x), scaled(y));
    checkResolution();
    return true;
}

bool MapRenderer::onScroll(double dx, double dy)
{
    if (!mouseEnabled) {
        logMessage(LogLevel::debug, kSource, "Wheel step ignored: a picked object's window holds the globe");
        return true;
    }
    map->onScroll(dx, dy);
    checkResolution();
    return true;
}

void MapRenderer::checkResolution()
{
    float value = map->scene->metersPerPixel(map->viewport);
    map->context->metresPerPixel = value;
    // A resolution that cannot be measured is reported once, not at every frame.
    const bool same = value == lastMetersPerPixel || (std::isnan(value) && std::isnan(lastMetersPerPixel));
    if (!same) {
        lastMetersPerPixel = value;
        if (cameraChangedCallback)
            cameraChangedCallback();
    }
}

bool MapRenderer::onResize(int width, int height)
{
    // Non-positive sizes, such as 0 by 0, are ignored and the viewport keeps its last size.
    if (map != nullptr && width > 0 && height > 0)
        map->resize(width, height);
    return true;
}

bool MapRenderer::init(Vorlanex::IWindow& /*window*/)
{
    return true;
}

bool MapRenderer::render()
{
    // A resize, or a move made on the scene directly, is reported before the
    // frame that shows it.
    checkResolution();
    map->draw();
    // The pixel under the cursor is read back over the next frames; what it
    // hovers is shown once it is in.
    if (map->pickingTarget && map->pickingTarget->pending)
        Vorlanex::FrameRequests::instance().request();
    return true;
}

int MapRenderer::viewportWidth() const
{
    return map ? map->viewport.x : 0;
}

int MapRenderer::viewportHeight() const
{
    return map ? map->viewport.y : 0;
}

float MapRenderer::metersPerPixel() const
{
    if (!map)
        return 0.f;
    // Refreshes the context's value like checkResolution, but leaves lastMetersPerPixel alone and
    // fires no callback.
    float value = map->scene->metersPerPixel(map->viewport);
    map->context->metresPerPixel = value;
    return value;
}

uint32_t MapRenderer::maxTextureSize() const
{
    if (!map)
        return 0;
    int size = map->context->getInteger(0);
    // A non-positive answer is reported as 0.
    return size > 0 ? static_cast<uint32_t>(size) : 0;
}

bool MapRenderer::shownResolution(const RenderableId& id, bool& isDataSet, float& resolution) const
{
    if (!map || !map->sceneContext)
        return false;
    // False without a map or scene context; otherwise the scene graph looks the id up in the scene
    // index.
    return SceneGraph::shownResolution(map->sceneContext->index, id, isDataSet, resolution);
}

void MapRenderer::resetCamera()
{
    if (!map)
        return;
    map->resetCamera();
    checkResolution();
}

void MapRenderer::zoomIn()
{
    if (!map)
        return;
    map->zoomIn();
    checkResolution();
}

void MapRenderer::zoomOut()
{
    if (!map)
        return;
    map->zoomOut();
    checkResolution();
}

void MapRenderer::setAltitude(float metres)
{
    if (!map)
        return;
    map->setAltitude(metres);
    checkResolution();
}

void MapRenderer::lookAtLonLat(float longitude, float latitude)
{
    if (!map)
        return;
    // Always mode 0.
    map->lookAtLonLat(0, longitude, latitude);
    checkResolution();
}

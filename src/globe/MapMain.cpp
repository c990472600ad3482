/*
 * Owns the GL context and everything drawn with it: the scene graph, picking, extraction and
 * transect targets, the mouse modes, shapes and loaded data sets. initialize must succeed first,
 * then loadScene, before draw or any input. Input handlers and camera commands set cameraMoved and
 * pickingPassRequested; draw reads them each frame, collects the mode's pending pick, redraws the
 * picking buffer when asked, then draws the colour pass and the shapes. Window positions are kept
 * with y downwards and flipped for the event managers. The destructor frees entities and nodes
 * while the context is still alive, then releases the members in a fixed order, with the context
 * last.
 */
#include "globe/MapMain.h"

#include "globe/GlobeManipulator.h"

#include "data/RenderingCfg.h"
#include "gl/FrameBuffer.h"
#include "gl/MemoryManager.h"
#include "gl/Mesh.h"
#include "gl/Texture.h"
#include "gl/ogl3/ContextGL3.h"
#include "globe/AnchorPoolNode.h"
#include "globe/DataSet.h"
#include "globe/EditablePolygon.h"
#include "globe/EditablePolyline.h"
#include "globe/EditionManager.h"
#include "globe/Extractor.h"
#include "globe/GlobeManipulator.h"
#include "globe/GlobeScene.h"
#include "globe/GlobeVisibility.h"
#include "globe/GranuleNode.h"
#include "globe/PickingTarget.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "globe/SelectionManager.h"
#include "globe/TransectTarget.h"
#include "renderers/ColormapTextures.h"
#include "renderers/GlobeRendererFactory.h"
#include "renderers/ParticleGrid.h"
#include "renderers/StreamlinesData.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace LogLevel = Vorlanex::LogLevel;
using Vorlanex::logMessage;
using Vorlanex::RenderableId;
using Vorlanex::RenderingCfg;

namespace {

// Equal to pi/180; for example 90 degrees becomes about 1.5708 rad.
constexpr float kDegreesToRadians = 0.017453292f;
// The earth radius in metres; setAltitude divides by it to turn an altitude into globe radii.
constexpr float kEarthRadius = 6371009.f;
constexpr int kShiftBit = 1;
constexpr int kControlBit = 2;

enum Key : int {
    KeyB = 66, KeyC = 67, KeyF = 70, KeyI = 73, KeyL = 76, KeyO = 79, KeyP = 80, KeyU = 85,
    KeyEscape = 256, KeyEnter = 257, KeyDelete = 261, KeyPageUp = 266, KeyPageDown = 267,
};

// Streamlines choose between two kinds by dataSet.local; any method not listed falls back to
// Raster, the same as RenderRaster.
RendererKind kindOf(const RenderingCfg& cfg, const DataSet& dataSet)
{
    switch (cfg.renderMethod) {
    case Vorlanex::RenderRaster:
        return RendererKind::Raster;
    case Vorlanex::RenderArrows:
        return RendererKind::Arrows;
    case Vorlanex::RenderWindBarbs:
        return RendererKind::Barbs;
    case Vorlanex::RenderTrajectory:
        return RendererKind::Trajectory;
    case Vorlanex::RenderNothing:
        return RendererKind::NoRenderer;
    case Vorlanex::RenderStreamlines:
        return dataSet.local ? RendererKind::LocalStreamlines : RendererKind::UVStreamlines;
    case Vorlanex::RenderRGB:
        return RendererKind::RasterRGB;
    default:
        return RendererKind::Raster;
    }
}

// Only the filter of texture unit 0 changes; a data set without a mesh or without unit 0 is left
// alone.
void setDataFilter(DataSet& dataSet, bool bilinear)
{
    if (!dataSet.mesh)
        return;
    auto unit0 = dataSet.mesh->textures.find(0);
    if (unit0 != dataSet.mesh->textures.end())
        unit0->second->setFilter(bilinear ? OGL::FilterMode::Linear : OGL::FilterMode::Nearest);
}

} // namespace

MapMain::MapMain() : shapeDrawing(std::make_unique<ShapeDrawing>()) {}

MapMain::~MapMain()
{
    // A null context means initialize never succeeded, so nothing else was built beyond
    // shapeDrawing, which its unique_ptr frees.
    if (context == nullptr)
        return;
    // Every entity goes below, each once: none takes another with it.
    editedPolygon = nullptr;
    editionCopy = nullptr;
    // Every GL object goes while the context still exists.
    if (sceneContext != nullptr) {
        // The entities are copied out first because destroyEntity removes each one from the index
        // being walked.
        std::vector<Pickable*> entities;
        sceneContext->index.forEach([&entities](Pickable* const& entity) { entities.push_back(entity); });
        for (Pickable* entity : entities)
            destroyEntity(entity);
    }
    if (sceneGraph != nullptr) {
        std::vector<Node*> nodes;
        // Each node is unlinked from its parent before deletion, so no parent keeps a pointer to a
        // freed child.
        sceneGraph->nodeIndex.forEach([&nodes](Node* const& node) { nodes.push_back(node); });
        for (Node* node : nodes) {
            if (node->parent != nullptr)
                node->parent->removeChild(node);
            delete node;
        }
        // The anchor node was added to the root without entering nodeIndex, so it is removed
        // separately.
        if (sceneContext != nullptr && sceneContext->anchorNode != nullptr) {
            sceneGraph->root->removeChild(sceneContext->anchorNode);
            delete sceneContext->anchorNode;
        }
    }
    // The scene goes before sceneContext and sceneGraph, which it points into, and the context
    // goes last so every GL object is released while it still exists.
    scene.reset();
    selectionManager.reset();
    editionManager.reset();
    transectTarget.reset();
    extractor.reset();
    shapeDrawing.reset();
    sceneContext.reset();
    sceneGraph.reset();
    pickingTarget.reset();
    colormapTextures.reset();
    context.reset();
}

bool MapMain::initialize(OGL::ContextType type, int width, int height, const RendererResources* resources)
{
    if (type != OGL::ContextType::OpenGL3) {
        logMessage(LogLevel::error, "MapMain", "No renderer for OpenGL ES 2; use the OpenGL3 renderer");
        return false;
    }
    logMessage(LogLevel::info, "OGL3::Context", "Create OpenGL 3.3 renderer.");
    context = std::make_unique<OGL3::ContextGL3>();
    // Dropping the failed context makes the destructor return early.
    if (!context->initialize(resources)) {
        context.reset();
        return false;
    }
    viewport = {width, height};
    sceneGraph = std::make_unique<SceneGraph>();
    // These targets are built at the window size, and resize keeps them matched to it.
    pickingTarget = std::make_unique<PickingTarget>(context.get(), width, height);
    colormapTextures = std::make_unique<ColormapTextures>();
    selectionManager = std::make_unique<SelectionManager>(pickingTarget.get(), sceneGraph.get());
    selectionManager->selectionCallback = [this](const RenderableId& id, const bool& selected) {
        if (pickingCallback)
            pickingCallback(id, selected);
    };
    // Shapes the selection deletes go through destroyEntity, so their node, their index entry and
    // their ownership are all cleared.
    selectionManager->destroyShape = [this](Pickable* shape) { destroyEntity(shape); };
    editionManager = std::make_unique<EditionManager>(pickingTarget.get());
    shapeDrawing->init(context.get());
    extractor = std::make_unique<Extractor>(context.get(), width, height);
    transectTarget = std::make_unique<TransectTarget>(context.get(), width, height);
    // Selection is the starting mouse mode.
    activeEventManager = selectionManager.get();
    return true;
}

void MapMain::loadScene(const std::string& worldMapPath)
{
    // The typed pointer is kept to reach GlobeScene members; scene owns the object.
    auto* globeScene = new GlobeScene;
    scene.reset(globeScene);
    // Any camera change asks for a new picking pass, because what lies under each pixel changes.
    scene->cameraChangedCallback = [this] { pickingPassRequested = true; };
    scene->create(context.get());
    // The factory reads the globe visibility, which exists only after create.
    GlobeRendererFactory factory(globeScene->globeVisibility.get());
    sceneGraph->createRenderers(context.get(), factory);

    sceneContext = std::make_unique<SceneContext>();
    sceneContext->pickingTarget = pickingTarget.get();
    sceneContext->sceneGraph = sceneGraph.get();
    sceneContext->colormapTextures = colormapTextures.get();
    // The anchor pool hangs off the root with screen-quad renderers; sceneContext keeps it so the
    // destructor can free it.
    auto* anchors = new AnchorPoolNode;
    sceneGraph->assignRenderers(*anchors, RendererKind::ScreenQuad, ColorMode::UniformColor);
    sceneGraph->root->addChild(anchors);
    sceneContext->anchorNode = anchors;
    // Must happen before load, which reads the scene graph and sets globeNode through this
    // context.
    scene->sceneContext = sceneContext.get();
    scene->load(context.get(), worldMapPath);
}

void MapMain::draw()
{
    const int rect[4] = {0, 0, viewport.x, viewport.y};
    context->setCapability(OGL::Context::FaceCulling, true);
    // Runs before the picking buffer is redrawn in this frame.
    activeEventManager->update();
    // Set by scroll and resize; it is cleared once the scene has been told.
    if (cameraMoved) {
        scene->updateVisibility(context.get(), glm::uvec2(viewport));
        cameraMoved = false;
    }
    // The picking buffer is cleared to all-zero colour and depth before the scene draws its ids
    // into it.
    if (pickingPassRequested) {
        const float transparent[4] = {0.f, 0.f, 0.f, 0.f};
        pickingTarget->frameBuffer->bind();
        context->setBlendFunc(2, 3);
        context->setCapability(OGL::Context::Blending, false);
        context->setCapability(OGL::Context::DepthTest, true);
        context->setDepthMask(true);
        context->setClearColor(transparent);
        context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
        context->setViewport(rect);
        scene->drawPicking(context.get());
        pickingTarget->frameBuffer->unbind();
    }
    // The O key swaps in this debug view, which copies the picking buffer to the screen and skips
    // the colour pass.
    if (showPickingBuffer) {
        pickingTarget->frameBuffer->blit(viewport.x, viewport.y);
        return;
    }
    const float background[4] = {0.2f, 0.2f, 0.2f, 0.f};
    // The colour pass sets all of its own state again instead of relying on what the picking pass
    // left.
    context->setCapability(OGL::Context::FaceCulling, true);
    context->setClearColor(background);
    context->setBlendFunc(2, 3);
    context->setCapability(OGL::Context::Blending, false);
    context->setCapability(OGL::Context::DepthTest, true);
    context->setDepthMask(true);
    context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
    context->setViewport(rect);
    // The polygon mode changes only when a key has set a nonzero mode, and it is set back after
    // the shapes are drawn.
    if (dataPolygonMode != 0)
        context->setPolygonMode(2, dataPolygonMode);
    scene->drawColor(context.get());
    shapeDrawing->draw(context.get());
    // The user interface is drawn next, filled.
    if (dataPolygonMode != 0)
        context->setPolygonMode(2, 0);
}

bool MapMain::onKey(int key, int scancode, int action, int mods)
{
    // The scene sees every key first, and what it returns is ignored.
    scene->onKey(key, scancode, action, mods);
    // Only events with action 1 reach the bindings; every other event is still reported as
    // handled.
    if (action != 1)
        return true;
    switch (key) {
    case KeyB:
        // Looks at a fixed point given in degrees, with mode 0 so that the scene acts on it.
        lookAtLonLat(0, -4.48333f, 48.4f);
        break;
    case KeyC: {
        const MemoryManager& memory = MemoryManager::instance();
        logMessage(LogLevel::info, "Vorlpoc", "Memory info:");
        // Shifting right by 20 gives whole MiB and drops the rest; 3,500,000 bytes shows as 3.
        logMessage(LogLevel::info, "Vorlpoc", "Buffer : {}MB", memory.bufferBytes >> 20);
        logMessage(LogLevel::info, "Vorlpoc", "Texture : {}MB", memory.textureBytes >> 20);
        logMessage(LogLevel::info, "Vorlpoc", "Total: {}MB", (memory.bufferBytes + memory.textureBytes) >> 20);
        break;
    }
    case KeyF:
        dataPolygonMode = 0;
        break;
    case KeyL:
        dataPolygonMode = 1;
        break;
    case KeyP:
        dataPolygonMode = 2;
        break;
    case KeyI:
        sceneGraph->increaseLineThickness();
        break;
    case KeyU:
        sceneGraph->decreaseLineThickness();
        break;
    case KeyO:
        showPickingBuffer = !showPickingBuffer;
        break;
    case KeyEscape:
        shapeDrawing->clear();
        break;
    // Shift with Enter closes the shape as a polygon; Enter alone finishes a polyline.
    case KeyEnter:
        if ((mods & kShiftBit) != 0)
            finishPolygon();
        else
            finishPolyline();
        break;
    case KeyDelete: {
        // A shape deleted with the key leaves the local index as one deleted
        // from its dialog does.
        RenderableId removed;
        if (activeEventManager->deleteSelected(removed)) {
            if (userShapeRemovedCallback)
                userShapeRemovedCallback(removed);
            pickingPassRequested = true;
        }
        break;
    }
    // Page Up zooms out and Page Down zooms in.
    case KeyPageUp:
        zoomOut();
        break;
    case KeyPageDown:
        zoomIn();
        break;
    default:
        break;
    }
    return true;
}

bool MapMain::onMouseButton(int button, int action, int mods)
{
    // Event managers take y upwards, so row y from the top becomes viewport.y - 1 - y; in a window
    // 600 high, y = 0 becomes 599.
    bool taken = activeEventManager->onMouseButton(button, action, mods, {cursor.x, viewport.y - 1 - cursor.y});
    const bool drawingButton = button == 2 || (button == 1 && (mods & kControlBit) != 0);
    // A shape point is added on release, only when the mode did not take the event and the
    // cursor's ray meets the globe.
    if (!taken && drawingButton && action == 0) {
        glm::vec3 point(0.f);
        if (scene->screenToGlobe(viewport, cursor, point))
            shapeDrawing->addPoint(point);
    }
    // The camera sees the button whether or not the mode took it.
    return scene->onMouseButton(button, action, mods);
}

bool MapMain::onCursorPos(int x, int y)
{
    // Kept in window coordinates; the buttons, the cursor report and hoverAt all read it.
    cursor = {x, y};
    glm::vec3 point(0.f);
    bool hit = scene->screenToGlobe(viewport, cursor, point);
    bool taken = activeEventManager->onCursorPos({x, viewport.y - 1 - y}, hit, point);
    // The camera moves only when the mode leaves the move to it.
    if (!taken)
        scene->onCursorPos(x, y);
    if (hit)
        shapeDrawing->followCursor(point);
    reportCursor();
    return true;
}

// Updates the hover alone, with no camera move, no shape following and no cursor report.
void MapMain::hoverAt(int x, int y)
{
    cursor = {x, y};
    glm::vec3 point(0.f);
    const bool hit = scene->screenToGlobe(viewport, cursor, point);
    activeEventManager->onCursorPos({x, viewport.y - 1 - y}, hit, point);
}

bool MapMain::onScroll(double dx, double dy)
{
    bool taken = scene->onScroll(dx, dy);
    // Marked even when the scene did not take the scroll.
    cameraMoved = true;
    reportCursor();
    return taken;
}

void MapMain::reportCursor()
{
    if (!cursorCallback)
        return;
    float longitude = 0.f;
    float latitude = 0.f;
    bool valid = false;
    glm::vec3 point(0.f);
    // A cursor outside the window is reported as invalid at (0, 0) without casting a ray.
    if (cursor.x >= 0 && cursor.y >= 0 && cursor.x < viewport.x && cursor.y < viewport.y &&
        scene->screenToGlobe(viewport, cursor, point)) {
        glm::vec2 lonLat = scene->globeToLonLat(point);
        longitude = lonLat.x;
        latitude = lonLat.y;
        valid = true;
    }
    cursorCallback(longitude, latitude, valid);
}

void MapMain::destroyEntity(Pickable* entity)
{
    Node* node = nullptr;
    // The node is freed only when the graph had one for this id; the index entry and the other
    // references go either way.
    if (sceneGraph->removeNode(entity->id, node))
        delete node;
    Pickable* removed = nullptr;
    SceneGraph::removeEntity(sceneContext->index, entity->id, removed);
    forgetEntity(entity);
    // A data set is held through _dataSets, so erasing it drops that shared reference instead of
    // deleting it here; every other entity is deleted directly.
    if (_dataSets.erase(entity) == 0)
        delete entity;
}

void MapMain::addDataSet(std::shared_ptr<DataSet> dataSet, const RenderingCfg& cfg)
{
    if (!dataSet)
        return;
    Pickable* shown = nullptr;
    // A set already shown at the same resolution is left as it is; at another resolution the old
    // one is destroyed and rebuilt.
    if (SceneGraph::findNode(sceneContext->index, dataSet->id, shown)) {
        auto* shownData = dynamic_cast<DataSet*>(shown);
        if (shownData != nullptr && shownData->resolution == dataSet->resolution)
            return;
        destroyEntity(shown);
    }
    dataSet->buildMesh(context.get());
    setDataFilter(*dataSet, cfg.interpolation == 1);
    if (cfg.renderMethod == Vorlanex::RenderArrows || cfg.renderMethod == Vorlanex::RenderWindBarbs) {
        ParticleGrid::buildVectorFieldData(context.get(), *dataSet);
    } else if (cfg.renderMethod == Vorlanex::RenderStreamlines) {
        dataSet->streamlinesData = std::make_unique<StreamlinesData>();
        dataSet->streamlinesData->init(context.get(), cfg.particlesTTL, cfg.particlesCount, cfg.streamlineLength,
                                       dataSet.get(), cfg.streamlineSpring);
    }
    RendererKind kind = kindOf(cfg, *dataSet);
    // Registered before addGranule, so destroyEntity can find and release it later.
    _dataSets[dataSet.get()] = dataSet;
    sceneGraph->addGranule(*sceneContext, context.get(), cfg, kind, dataSet.get());
    if (cfg.renderMethod == Vorlanex::RenderStreamlines)
        scene->dataSetVisibility(dataSet.get());
    pickingPassRequested = true;
}

void MapMain::removeRenderable(const std::set<RenderableId>& keep)
{
    // Copied so the changes below do not touch the caller's set.
    std::set<RenderableId> shown = keep;
    // The outline under edition stays shown, its polygon stays hidden.
    if (editionCopy != nullptr)
        shown.insert(editionCopy->id);
    if (editedPolygon != nullptr)
        shown.erase(editedPolygon->id);
    std::vector<Pickable*> entities;
    sceneContext->index.forEach([&entities](Pickable* const& entity) { entities.push_back(entity); });
    // Kept entities are shown, loaded data not kept is destroyed, and anything else not kept is
    // hidden.
    for (Pickable* entity : entities) {
        if (shown.count(entity->id) > 0)
            sceneGraph->setNodeVisible(entity->id, true);
        else if (entity->hasFlag(Pickable::LoadedData))
            destroyEntity(entity);
        else
            sceneGraph->setNodeVisible(entity->id, false);
    }
    pickingPassRequested = true;
}

void MapMain::updateRenderingCfg(const RenderingCfg& cfg)
{
    // Only group nodes are configured here; an id at granule level is ignored.
    if (cfg.id.granuleLevel)
        return;
    auto found = sceneGraph->nodeIndex.find(cfg.id);
    if (!found)
        return;
    Node& node = **found;
    if (!node.rendering || !node.rendering->state)
        return;
    bool bilinear = cfg.interpolation == 1;
    // Compared with the stored state before applyRendering overwrites it; a change of filter goes
    // to the texture of each DataSet granule child.
    if (bilinear != node.rendering->state->bilinear && node.children) {
        for (Node* child : *node.children) {
            auto* granule = dynamic_cast<GranuleNode*>(child);
            if (auto* dataSet = granule ? dynamic_cast<DataSet*>(granule->entity) : nullptr)
                setDataFilter(*dataSet, bilinear);
        }
    }
    // Read before applyRendering, which takes the new zIndex from cfg.
    float previousZ = node.rendering->state->zIndex;
    sceneGraph->applyRendering(node, *sceneContext, context.get(), cfg, node.rendering->kind);
    // When the z index changed, the node is taken from its parent and added to it again.
    if (previousZ != cfg.zIndex && node.parent != nullptr) {
        Node* parent = node.parent;
        parent->removeChild(&node);
        parent->addChild(&node);
    }
}

void MapMain::deleteSelected()
{
    RenderableId removed;
    // The callback runs only when something was deleted, but a picking pass is asked for either
    // way.
    if (selectionManager->deleteSelected(removed) && userShapeRemovedCallback)
        userShapeRemovedCallback(removed);
    pickingPassRequested = true;
}

void MapMain::lookAtLonLat(int mode, float longitude, float latitude)
{
    scene->lookAtLonLat({longitude * kDegreesToRadians, latitude * kDegreesToRadians}, mode);
    reportCursor();
}

void MapMain::zoomIn()
{
    scene->zoomIn();
    reportCursor();
}

void MapMain::zoomOut()
{
    scene->zoomOut();
    reportCursor();
}

void MapMain::setAltitude(float metres)
{
    // An altitude outside the camera's range goes to the nearest end of it
    // instead of being ignored.
    float radii = metres / kEarthRadius + 1.f;
    // Clamped to one float step inside each limit, so the distance lies strictly between
    // minDistance and maxDistance.
    radii = std::clamp(radii, std::nextafter(GlobeManipulator::minDistance, GlobeManipulator::maxDistance),
                       std::nextafter(GlobeManipulator::maxDistance, GlobeManipulator::minDistance));
    scene->setDistance(radii);
    reportCursor();
}

void MapMain::resetCamera()
{
    scene->resetCamera();
    reportCursor();
}

void MapMain::resize(int width, int height)
{
    viewport = {width, height};
    scene->resize(viewport);
    pickingTarget->resize(width, height);
    // The extractor and the transect target are checked before use; the picking target is not.
    if (extractor)
        extractor->resize(width, height);
    if (transectTarget)
        transectTarget->resize(width, height);
    // The next draw then refreshes visibility and redraws the picking buffer at the new size.
    cameraMoved = true;
    pickingPassRequested = true;
}

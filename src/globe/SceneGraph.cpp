/*
 * Keeps the scene tree rooted at root, the renderer tables and the per-kind maps that turn a
 * node's kind and colour mode into one colour, one picking and one raw renderer. addGranule
 * registers an entity in the locked EntityIndex, gives it a picking id and hangs its GranuleNode
 * under root directly or under a group node shared by the same cfg id. nodeIndex finds nodes again
 * for removal, visibility and single-node drawing. Line thickness is one value pushed into every
 * line renderer of the three passes.
 */
#include "globe/SceneGraph.h"


#include "data/RenderingCfg.h"
#include "gl/Context.h"
#include "globe/DataSet.h"
#include "globe/EditablePolyline.h"
#include "globe/GranuleNode.h"
#include "globe/Node.h"
#include "globe/Pickable.h"
#include "globe/PickingTarget.h"
#include "globe/SceneContext.h"
#include "renderers/ColormapTextures.h"
#include "renderers/IPickingRenderer.h"
#include "renderers/IRawRenderer.h"
#include "renderers/IRenderer.h"
#include "renderers/Polyline.h"
#include "renderers/PolylineColor.h"
#include "renderers/PolylinePicking.h"
#include "renderers/RendererFactory.h"
#include "renderers/RenderingState.h"
#include "renderers/TrajectoryColor.h"
#include "renderers/TrajectoryFalseColors.h"
#include "renderers/TrajectoryPicking.h"
#include "renderers/TrajectoryRaw.h"
#include "runtime/Log.h"

#include <algorithm>
#include <mutex>

namespace {

// The source tag of every log line written here.
const std::string kSource{"SceneGraph"};

// Rasters and RGB rasters are picked through their mask; arrows, barbs,
// streamlines, kind 5 and the edit handles get the null picking entry.
constexpr std::array<int32_t, kRendererKinds> kPickingIndexOfKind{3, 6, 6, 6, 6, 6, 1, 2, 0, 4, 3, 6};
// Only rasters, trajectories, RGB rasters and the globe take part in the raw pass.
constexpr std::array<int32_t, kRendererKinds> kRawIndexOfKind{0, 4, 4, 4, 4, 4, 1, 4, 4, 3, 2, 4};

} // namespace

// The root exists from construction, so addGranule can always use root.get() as a parent.
SceneGraph::SceneGraph() : root(std::make_unique<Node>()) {}

SceneGraph::~SceneGraph()
{
    // This frees only the root node itself: Node does not own its children. The renderers in the
    // three tables are then deleted one by one.
    root.reset();
    for (auto& row : colourTable)
        for (IRenderer* renderer : row)
            delete renderer;
    for (IPickingRenderer* renderer : pickingList)
        delete renderer;
    for (IRawRenderer* renderer : rawList)
        delete renderer;
}

// Asks the factory for one colour renderer per (kind, mode) pair, then for picking and raw
// renderers by index. It then copies the kind-to-index maps that assignRenderers reads.
void SceneGraph::createRenderers(OGL::Context* context, RendererFactory& factory)
{
    for (uint32_t kind = 0; kind < kRendererKinds; ++kind)
        for (uint32_t mode = 0; mode < kColorModes; ++mode)
            colourTable[kind][mode] =
                factory.createRenderer(context, static_cast<RendererKind>(kind), static_cast<ColorMode>(mode));
    for (uint32_t i = 0; i < kPickingRenderers; ++i)
        pickingList[i] = factory.createPickingRenderer(context, i);
    for (uint32_t i = 0; i < kRawRenderers; ++i)
        rawList[i] = factory.createRawRenderer(context, i);
    pickingIndexOfKind = kPickingIndexOfKind;
    rawIndexOfKind = kRawIndexOfKind;
}

// kind and mode are recorded only when the node already has a rendering. The renderer pointers are
// set either way.
void SceneGraph::assignRenderers(Node& node, RendererKind kind, ColorMode mode)
{
    auto row = static_cast<uint32_t>(kind);
    auto column = static_cast<uint32_t>(mode);
    if (node.rendering) {
        node.rendering->kind = kind;
        node.rendering->mode = mode;
    }
    // A kind or mode outside the tables leaves the node with no renderer at all.
    if (row >= kRendererKinds || column >= kColorModes) {
        node.colourRenderer = nullptr;
        node.pickingRenderer = nullptr;
        node.rawRenderer = nullptr;
        return;
    }
    node.colourRenderer = colourTable[row][column];
    // For example, kind 0 maps to pickingList[3] and rawList[0]. Any index outside
    // 0..kPickingRenderers-1 or 0..kRawRenderers-1 yields a null renderer.
    int32_t picking = pickingIndexOfKind[row];
    node.pickingRenderer = picking >= 0 && picking < int32_t{kPickingRenderers} ? pickingList[picking] : nullptr;
    int32_t raw = rawIndexOfKind[row];
    node.rawRenderer = raw >= 0 && raw < int32_t{kRawRenderers} ? rawList[raw] : nullptr;
}

void SceneGraph::applyRendering(Node& node, SceneContext& sceneContext, OGL::Context* context,
                                const Vorlanex::RenderingCfg& cfg, RendererKind kind)
{
    if (!node.rendering)
        node.rendering = std::make_unique<NodeRendering>();
    // Renderers may keep the state pointer of their last bind: a node keeps
    // its one state for life and derives it again in place.
    if (!node.rendering->state)
        node.rendering->state = std::make_unique<RenderingState>();
    RenderingState& state = *node.rendering->state;
    // Without colormap textures the state is derived against an empty local set.
    if (sceneContext.colormapTextures != nullptr) {
        state.deriveFrom(cfg, *sceneContext.colormapTextures, context);
    } else {
        ColormapTextures none;
        state.deriveFrom(cfg, none, context);
    }
    // The colour mode follows from the derived state: a colormap texture selects FalseColors,
    // otherwise UniformColor.
    ColorMode mode = state.colormapTexture != nullptr ? ColorMode::FalseColors : ColorMode::UniformColor;
    assignRenderers(node, kind, mode);
}

Node* SceneGraph::addGranule(SceneContext& sceneContext, OGL::Context* context, const Vorlanex::RenderingCfg& cfg,
                             RendererKind kind, Pickable* entity)
{
    auto* granule = new GranuleNode(entity);
    {
        // The entity is indexed under its own id. An earlier entity with the same id is replaced
        // in the index.
        std::lock_guard lock(sceneContext.index.mutex);
        sceneContext.index.set(entity->id, entity);
    }
    if (entity->hasFlag(Pickable::PickableFlag) && sceneContext.pickingTarget != nullptr)
        sceneContext.pickingTarget->ids.assign(entity);

    Node* parent = root.get();
    // A granule-level cfg gives the granule its own state and hangs it straight under root,
    // indexed by cfg.id. Otherwise the granule has no state of its own, is indexed by entity->id,
    // and draws with the group node's renderer that cfg.id names.
    if (cfg.id.granuleLevel) {
        // The rendering is applied before addChild, so the z-ordering sees the new state's zIndex.
        applyRendering(*granule, sceneContext, context, cfg, kind);
        nodeIndex.set(cfg.id, granule);
    } else {
        std::optional<Node*> group = nodeIndex.find(cfg.id);
        // A null entry in nodeIndex counts as no group, and a new group replaces it.
        if (group && *group != nullptr) {
            parent = *group;
        } else {
            auto* created = new Node();
            applyRendering(*created, sceneContext, context, cfg, kind);
            root->addChild(created);
            nodeIndex.set(cfg.id, created);
            parent = created;
        }
        nodeIndex.set(entity->id, granule);
    }
    // A group's granule has no state, so it goes to the end of the group's child list.
    parent->addChild(granule);
    return granule;
}

Polyline* SceneGraph::addPolyline(SceneContext& sceneContext, OGL::Context* context,
                                  const std::vector<glm::dvec2>& points, std::vector<float> values,
                                  std::vector<bool> mask, const Vorlanex::RenderingCfg& cfg,
                                  const Vorlanex::RenderableId& id)
{
    Pickable* shown = nullptr;
    // An entity already shown under this id makes the call return null with nothing changed.
    if (findNode(sceneContext.index, id, shown))
        return nullptr;
    auto* polyline = new Polyline(id, Pickable::PickableFlag | Pickable::LoadedData, context);
    polyline->points = points;
    // Values and mask are taken only together and only when values is non-empty. Otherwise the
    // polyline keeps its defaults.
    if (!values.empty()) {
        polyline->values[0] = std::move(values);
        polyline->valid = std::move(mask);
    }
    // The geometry is built from the copied points before the polyline joins the scene.
    polyline->buildGeometry();
    addGranule(sceneContext, context, cfg, RendererKind::Trajectory, polyline);
    return polyline;
}

Node* SceneGraph::addUserPolyline(SceneContext& sceneContext, OGL::Context* context, uint32_t collectionSourceId,
                                  uint32_t collectionId, uint32_t variableId, EditablePolyline* shape)
{
    Vorlanex::RenderingCfg cfg;
    // With granuleLevel false and granule ids 0, every shape of the same collection and variable
    // shares one group node. The shape's node itself is indexed under shape->id.
    cfg.id = Vorlanex::RenderableId(false, collectionSourceId, collectionId, 0, 0, variableId);
    cfg.color = {30, 250, 75};
    cfg.opacity = 1.f;
    cfg.zIndex = 6.f;
    cfg.min = 0.f;
    cfg.max = 1.f;
    cfg.logScale = false;
    cfg.interpolation = 0;
    return addGranule(sceneContext, context, cfg, RendererKind::Polyline, shape);
}

// When false, out is left as it was.
bool SceneGraph::findNode(const EntityIndex& index, const Vorlanex::RenderableId& id, Pickable*& out)
{
    std::lock_guard lock(index.mutex);
    std::optional<Pickable*> found = index.find(id);
    if (!found)
        return false;
    out = *found;
    return true;
}

// Only the entity index entry goes. Its node, its picking registration and the object itself stay
// with the caller.
bool SceneGraph::removeEntity(EntityIndex& index, const Vorlanex::RenderableId& id, Pickable*& out)
{
    std::lock_guard lock(index.mutex);
    std::optional<Pickable*> found = index.find(id);
    if (!found)
        return false;
    index.remove(id);
    out = *found;
    return true;
}

// True whenever the entity is found. resolution is written only for a DataSet and is otherwise
// left untouched.
bool SceneGraph::shownResolution(const EntityIndex& index, const Vorlanex::RenderableId& id, bool& isDataSet,
                                 float& resolution)
{
    std::lock_guard lock(index.mutex);
    std::optional<Pickable*> found = index.find(id);
    if (!found)
        return false;
    const auto* dataSet = dynamic_cast<const DataSet*>(*found);
    isDataSet = dataSet != nullptr;
    if (dataSet != nullptr)
        resolution = dataSet->resolution;
    return true;
}

// The node is unlinked and returned, not deleted. Its own children stay attached to it.
bool SceneGraph::removeNode(const Vorlanex::RenderableId& id, Node*& out)
{
    std::optional<Node*> found = nodeIndex.find(id);
    if (!found || *found == nullptr) {
        Vorlanex::logMessage(Vorlanex::LogLevel::warn, kSource, "Node not found");
        return false;
    }
    nodeIndex.remove(id);
    out = *found;
    if (out->parent != nullptr)
        out->parent->removeChild(out);
    return true;
}

void SceneGraph::setNodeVisible(const Vorlanex::RenderableId& id, bool visible)
{
    std::optional<Node*> found = nodeIndex.find(id);
    if (!found || *found == nullptr) {
        Vorlanex::logMessage(Vorlanex::LogLevel::warn, kSource, "Node not found");
        return;
    }
    (*found)->visible = visible;
}

Node* SceneGraph::nodeToDrawAlone(OGL::Context* context, const Vorlanex::RenderableId& id)
{
    // Depth writes are switched off before the lookup, so they are off even when no node is found.
    context->setDepthMask(false);
    std::optional<Node*> found = nodeIndex.find(id);
    if (!found || *found == nullptr) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "RenderableId not found, nothing to draw");
        return nullptr;
    }
    return *found;
}

void SceneGraph::drawColorOf(OGL::Context* context, const Vorlanex::RenderableId& id, const glm::mat4* mvp)
{
    Node* node = nodeToDrawAlone(context, id);
    if (node == nullptr)
        return;
    // A granule of a group draws with its group's renderer, which the group
    // binds in a full pass; drawn alone, it must be bound here.
    Node* group = node->parent;
    // Only a node without a rendering of its own borrows its parent's renderer.
    if (!node->rendering && group != nullptr && group->colourRenderer != nullptr && group->rendering)
        group->colourRenderer->bind(context, mvp, group->rendering->state.get());
    node->drawColor(context, mvp);
}

void SceneGraph::drawRawOf(OGL::Context* context, const Vorlanex::RenderableId& id, const glm::mat4* mvp)
{
    // Unlike drawColorOf, no group renderer is bound for a granule drawn alone here.
    if (Node* node = nodeToDrawAlone(context, id))
        node->drawRaw(context, mvp);
}

// Looks only at direct children, and appends to out without clearing it.
void SceneGraph::collectNodesOfKind(const std::list<Node*>& children, RendererKind kind, std::vector<Node*>& out)
{
    for (Node* child : children)
        if (child->rendering && child->rendering->kind == kind)
            out.push_back(child);
}

namespace {

// Rows are scanned before columns. The first TrajectoryColor found serves as the current thickness
// for increase and decrease.
TrajectoryColor* firstTrajectoryColor(const SceneGraph& graph)
{
    for (const auto& row : graph.colourTable)
        for (IRenderer* renderer : row)
            if (auto* trajectory = dynamic_cast<TrajectoryColor*>(renderer))
                return trajectory;
    return nullptr;
}

// Every trajectory and user-polyline renderer of the three passes draws its lines alike.
void setLineThickness(SceneGraph& graph, float thickness)
{
    // Thickness never drops below 1: decreasing from 1 gives 0, which is clamped back to 1.
    thickness = std::max(thickness, 1.f);
    for (const auto& row : graph.colourTable) {
        for (IRenderer* renderer : row) {
            if (auto* colour = dynamic_cast<TrajectoryColor*>(renderer))
                colour->thickness = thickness;
            else if (auto* falseColors = dynamic_cast<TrajectoryFalseColors*>(renderer))
                falseColors->thickness = thickness;
            else if (auto* polylines = dynamic_cast<PolylineColor*>(renderer))
                polylines->thickness = thickness;
        }
    }
    for (IPickingRenderer* renderer : graph.pickingList) {
        if (auto* picking = dynamic_cast<TrajectoryPicking*>(renderer)) {
            picking->thickness = thickness;
            break;
        }
    }
    for (IPickingRenderer* renderer : graph.pickingList) {
        if (auto* polylines = dynamic_cast<PolylinePicking*>(renderer))
            polylines->thickness = thickness;
    }
    for (IRawRenderer* renderer : graph.rawList) {
        if (auto* raw = dynamic_cast<TrajectoryRaw*>(renderer)) {
            raw->thickness = thickness;
            break;
        }
    }
}

} // namespace

void SceneGraph::increaseLineThickness()
{
    // Without any TrajectoryColor renderer the thickness is left unchanged.
    if (TrajectoryColor* trajectory = firstTrajectoryColor(*this))
        setLineThickness(*this, trajectory->thickness + 1.f);
}

void SceneGraph::decreaseLineThickness()
{
    // For example, 3 becomes 2, and 1 stays at 1 after clamping.
    if (TrajectoryColor* trajectory = firstTrajectoryColor(*this))
        setLineThickness(*this, trajectory->thickness - 1.f);
}

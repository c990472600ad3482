#pragma once

#include "data/RenderableId.h"
#include "globe/RenderableIdIndex.h"
#include "renderers/RendererKind.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace OGL {
class Context;
}
namespace Vorlanex {
class RenderingCfg;
}
class IPickingRenderer;
class IRawRenderer;
class IRenderer;
class RendererFactory;
class Node;
class Pickable;
class EntityIndex;
class EditablePolyline;
class Polyline;
struct SceneContext;

using GranuleNodeIndex = RenderableIdIndex<Node*>;

// Everything the globe view draws, the order and renderer of each pass, and the
// renderer tables. Main thread only, but for shownResolution.
class SceneGraph {
public:
    static constexpr uint32_t kPickingRenderers = 7;
    static constexpr uint32_t kRawRenderers = 5;

    SceneGraph();
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // Fills the tables, cell by cell, from the factory (the scene's own family
    // is GlobeRendererFactory, which holds the world visibility).
    void createRenderers(OGL::Context* context, RendererFactory& factory);

    // Files entity under cfg: a node of its own for a granule-level cfg, else
    // a child of the variable's group node, made on first use.
    Node* addGranule(SceneContext& sceneContext, OGL::Context* context, const Vorlanex::RenderingCfg& cfg,
                     RendererKind kind, Pickable* entity);

    // A data polyline pushed by a display job: a Polyline (flags 17) of the
    // points (radians), with values and mask when values is not empty, drawn
    // as a trajectory under cfg. Nothing happens when id is already shown.
    Polyline* addPolyline(SceneContext& sceneContext, OGL::Context* context, const std::vector<glm::dvec2>& points,
                          std::vector<float> values, std::vector<bool> mask, const Vorlanex::RenderingCfg& cfg,
                          const Vorlanex::RenderableId& id);
    // A user polyline (kind Polyline) under the variable's group, made with
    // the user-shape configuration (colour (30, 250, 75), opacity 1, z-order 6)
    // when the group does not exist yet.
    Node* addUserPolyline(SceneContext& sceneContext, OGL::Context* context, uint32_t collectionSourceId,
                          uint32_t collectionId, uint32_t variableId, EditablePolyline* shape);

    static bool findNode(const EntityIndex& index, const Vorlanex::RenderableId& id, Pickable*& out);
    static bool removeEntity(EntityIndex& index, const Vorlanex::RenderableId& id, Pickable*& out);
    // Safe from any thread: whether id is shown, and when it is a data set, the
    // resolution it was loaded at (else resolution is left alone and isDataSet false).
    static bool shownResolution(const EntityIndex& index, const Vorlanex::RenderableId& id, bool& isDataSet,
                                float& resolution);

    bool removeNode(const Vorlanex::RenderableId& id, Node*& out);
    void setNodeVisible(const Vorlanex::RenderableId& id, bool visible);
    void drawColorOf(OGL::Context* context, const Vorlanex::RenderableId& id, const glm::mat4* mvp);
    void drawRawOf(OGL::Context* context, const Vorlanex::RenderableId& id, const glm::mat4* mvp);
    static void collectNodesOfKind(const std::list<Node*>& children, RendererKind kind, std::vector<Node*>& out);
    // Keys I and U: every trajectory and user-polyline renderer of the three
    // passes one pixel wider or thinner, never below one.
    void increaseLineThickness();
    void decreaseLineThickness();

    // Node rendering from cfg: the state, the mode it implies and the renderers
    // of the tables for that kind and mode.
    void applyRendering(Node& node, SceneContext& sceneContext, OGL::Context* context,
                        const Vorlanex::RenderingCfg& cfg, RendererKind kind);
    // The renderers of the tables for kind and mode.
    void assignRenderers(Node& node, RendererKind kind, ColorMode mode);

    std::array<std::array<IRenderer*, kColorModes>, kRendererKinds> colourTable{};
    std::array<IPickingRenderer*, kPickingRenderers> pickingList{};
    std::array<IRawRenderer*, kRawRenderers> rawList{};
    std::array<int32_t, kRendererKinds> pickingIndexOfKind{};
    std::array<int32_t, kRendererKinds> rawIndexOfKind{};
    GranuleNodeIndex nodeIndex;
    std::unique_ptr<Node> root;

private:
    // Depth writes off, and the node of id, or null with an error line.
    Node* nodeToDrawAlone(OGL::Context* context, const Vorlanex::RenderableId& id);
};

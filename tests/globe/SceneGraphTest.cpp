/*
 * Checks SceneGraph: how it fills its renderer tables from a factory, groups granules under their
 * variable's node, draws layers in z order, hides, removes and finds nodes, and switches renderers
 * when a configuration changes. SceneFakes::Factory makes journalling renderers, and the journal
 * is cleared after createRenderers so tests see only later calls. The SceneContext links the
 * picking target, graph and colormap textures that addGranule uses. The test keeps the entities,
 * and TearDown deletes the nodes itself because the graph does not.
 */
#include "GLFixture.h"
#include "SceneFakes.h"

#include "data/RenderingCfg.h"
#include "engine/ColormapManager.h"
#include "globe/AnchorPoolNode.h"
#include "globe/DataSet.h"
#include "globe/EditablePolyline.h"
#include "globe/GranuleNode.h"
#include "globe/PickingTarget.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "renderers/ColormapTextures.h"
#include "renderers/Polyline.h"
#include "support/LogCapture.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace Vorlanex;
using SceneFakes::Journal;

namespace {

// A granule-level id of collection 1/collection, granule 1/granule.
RenderableId granuleId(uint32_t collection, uint64_t granule, uint32_t variable = 0)
{
    return RenderableId(true, 1, collection, 1, granule, variable);
}

RenderableId collectionLevelId(uint32_t collection, uint32_t variable = 0)
{
    // A collection-level id has its granule fields zeroed; used as a configuration id, it becomes
    // the group node that the collection's granules hang under.
    return RenderableId(false, 1, collection, 0, 0, variable);
}

// With an empty colormap the node takes uniform-colour mode, as the colormap test below shows.
RenderingCfg cfgOf(const RenderableId& id, float zIndex, glm::u8vec3 colour = {0, 0, 0}, std::string colormap = {})
{
    RenderingCfg cfg;
    cfg.id = id;
    cfg.zIndex = zIndex;
    cfg.opacity = 1.f;
    cfg.color = colour;
    cfg.colormap = std::move(colormap);
    return cfg;
}

class SceneGraphTest : public GLTestSupport::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        colormaps.addColormap("gray", {{0, 0, 0}, {255, 255, 255}});
        textures = std::make_unique<ColormapTextures>(&colormaps);
        picking = std::make_unique<PickingTarget>(context.get(), 8, 8);
        graph = std::make_unique<SceneGraph>();
        // The factory lives only during SetUp; the renderers it makes belong to the graph, which
        // deletes them.
        SceneFakes::Factory factory(journal);
        graph->createRenderers(context.get(), factory);
        // Drops the init calls so each test starts from an empty journal.
        journal.calls.clear();
        scene.pickingTarget = picking.get();
        scene.sceneGraph = graph.get();
        scene.colormapTextures = textures.get();
    }

    void TearDown() override
    {
        if (graph) {
            // The nodes are the facade's to destroy; here every one is in the index.
            std::set<Node*> nodes(removed.begin(), removed.end());
            graph->nodeIndex.forEach([&nodes](Node* const& node) { nodes.insert(node); });
            for (Node* node : nodes)
                delete node;
            graph.reset();
        }
        // Entities are destroyed while the picking target they were registered with still exists.
        entities.clear();
        picking.reset();
        textures.reset();
        GLFixture::TearDown();
    }

    // The entity stays owned by the test; the graph gets only a raw pointer. The default flags of
    // 17 earn a picking id, while 16 does not (see OnlyPickableEntitiesGetAPickingId).
    Pickable* add(const RenderingCfg& cfg, RendererKind kind, const RenderableId& id, uint64_t flags = 17)
    {
        entities.push_back(std::make_unique<SceneFakes::Entity>(id, flags));
        graph->addGranule(scene, context.get(), cfg, kind, entities.back().get());
        return entities.back().get();
    }

    Node* nodeOf(const RenderableId& id) { return graph->nodeIndex.find(id).value_or(nullptr); }

    void drawColor() { graph->root->drawColor(context.get(), &mvp); }
    void drawPicking() { graph->root->drawPicking(context.get(), &mvp); }
    void drawRaw() { graph->root->drawRaw(context.get(), &mvp); }

    Journal journal;
    ColormapManager colormaps;
    std::unique_ptr<ColormapTextures> textures;
    std::unique_ptr<PickingTarget> picking;
    std::unique_ptr<SceneGraph> graph;
    SceneContext scene;
    std::vector<std::unique_ptr<Pickable>> entities;
    std::vector<Node*> removed;
    glm::mat4 mvp{1.f};
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(SceneGraphTest, CreateRenderersFillsEveryCellInOrderAndTheGraphDeletesThem)
{
    Strings expected;
    // Every one of the 12 kinds times 3 modes is requested, including cells the factory answers
    // with null, then 7 picking and 5 raw renderers.
    for (int kind = 0; kind < 12; ++kind)
        for (int mode = 0; mode < 3; ++mode)
            expected.push_back(fmt::format("c{}.{}", kind, mode));
    for (int i = 0; i < 7; ++i)
        expected.push_back(fmt::format("p{}", i));
    for (int i = 0; i < 5; ++i)
        expected.push_back(fmt::format("r{}", i));
    EXPECT_EQ(journal.created, expected);

    // These arrays tie each kind to a slot in pickingList and rawList: kind 0 uses p3 and r0, kind
    // 6 uses p1 and r1, and kind 11 uses p6 and r4, matching the draws named in later tests.
    EXPECT_EQ(graph->pickingIndexOfKind, (std::array<int32_t, 12>{3, 6, 6, 6, 6, 6, 1, 2, 0, 4, 3, 6}));
    EXPECT_EQ(graph->rawIndexOfKind, (std::array<int32_t, 12>{0, 4, 4, 4, 4, 4, 1, 4, 4, 3, 2, 4}));
    for (const IRenderer* cell : graph->colourTable[5])
        EXPECT_EQ(cell, nullptr);
    // Only kinds 9 and up answer the native mode, so cell 0,1 is empty and cell 9,1 is filled.
    EXPECT_EQ(graph->colourTable[0][1], nullptr);
    EXPECT_NE(graph->colourTable[9][1], nullptr);

    // 36 cells less kind 5 and the native cells of kinds 0 to 8, then 7 picking and 5 raw.
    graph.reset();
    // 36 minus 3 empty cells for kind 5 minus 8 native cells for kinds 0 to 8 (kind 5 already
    // counted) leaves 25; adding 7 and 5 gives 37.
    EXPECT_EQ(journal.destroyed, 36 - 3 - 8 + 7 + 5);
}

TEST_F(SceneGraphTest, LayersAreDrawnByAscendingZOrderEqualOnesInArrivalOrder)
{
    // z values 2, 1, 1 and 1.5 draw as g2 and g3 (equal z, in arrival order), then g4 at 1.5, then
    // g1 at 2.
    add(cfgOf(granuleId(1, 1), 2.f), RendererKind::Raster, granuleId(1, 1));
    add(cfgOf(granuleId(1, 2), 1.f), RendererKind::Raster, granuleId(1, 2));
    add(cfgOf(granuleId(1, 3), 1.f), RendererKind::Raster, granuleId(1, 3));
    // The configuration is collection-level, so g4 sits under a group that carries the trajectory
    // renderer c6.2.
    add(cfgOf(collectionLevelId(2), 1.5f), RendererKind::Trajectory, granuleId(2, 4));

    drawColor();
    EXPECT_EQ(journal.draws(), (Strings{"c0.2 g2", "c0.2 g3", "c6.2 g4", "c0.2 g1"}));
    journal.calls.clear();
    drawPicking();
    EXPECT_EQ(journal.draws(), (Strings{"p3 g2", "p3 g3", "p1 g4", "p3 g1"}));
}

TEST_F(SceneGraphTest, GranulesOfAVariableShareItsGroupAndDrawInArrivalOrder)
{
    RenderingCfg first = cfgOf(collectionLevelId(2), 3.f, {255, 0, 0});
    add(first, RendererKind::Trajectory, granuleId(2, 10));
    Node* group = nodeOf(first.id);
    ASSERT_NE(group, nullptr);

    // A later configuration of the same variable does not change the group.
    add(cfgOf(collectionLevelId(2), 0.5f, {0, 255, 0}), RendererKind::Raster, granuleId(2, 11));
    EXPECT_EQ(nodeOf(first.id), group);
    ASSERT_EQ(graph->root->children->size(), 1u);
    EXPECT_EQ(group->rendering->state->zIndex, 3.f);
    EXPECT_EQ(group->rendering->state->color, glm::vec3(1.f, 0.f, 0.f));
    EXPECT_EQ(group->rendering->kind, RendererKind::Trajectory);

    Node* granule = nodeOf(granuleId(2, 11));
    ASSERT_NE(granule, nullptr);
    EXPECT_EQ(granule->parent, group);
    // Granule nodes carry no rendering of their own and draw with their group's renderer and
    // state.
    EXPECT_EQ(granule->rendering, nullptr);
    EXPECT_EQ(granule->colourRenderer, nullptr);

    drawColor();
    // The colour and picking passes bind once per group and then draw each granule in arrival
    // order.
    EXPECT_EQ(journal.calls, (Strings{"bind c6.2", "draw c6.2 g10", "draw c6.2 g11"}));
    journal.calls.clear();
    drawPicking();
    EXPECT_EQ(journal.calls, (Strings{"bind p1", "draw p1 g10", "draw p1 g11"}));
    journal.calls.clear();
    // Raw draws also serve single extractions, so every granule binds.
    drawRaw();
    // The group binds once, then each granule binds again before its draw, giving three binds for
    // two draws.
    EXPECT_EQ(journal.calls, (Strings{"bind r1", "bind r1", "draw r1 g10", "bind r1", "draw r1 g11"}));
}

TEST_F(SceneGraphTest, AHiddenGroupHidesItsGranulesInEveryPass)
{
    add(cfgOf(collectionLevelId(2), 3.f), RendererKind::Raster, granuleId(2, 10));
    add(cfgOf(collectionLevelId(2), 3.f), RendererKind::Raster, granuleId(2, 11));
    // g1 is outside the group at z 5, so it draws last in every pass whether the group is shown or
    // not.
    add(cfgOf(granuleId(1, 1), 5.f), RendererKind::Raster, granuleId(1, 1));

    const std::vector<std::pair<const char*, std::function<void()>>> passes{
        {"colour", [this] { drawColor(); }}, {"picking", [this] { drawPicking(); }}, {"raw", [this] { drawRaw(); }}};
    // Hiding first and then showing again checks that visibility comes back.
    for (bool visible : {false, true}) {
        graph->setNodeVisible(collectionLevelId(2), visible);
        for (const auto& [name, pass] : passes) {
            journal.calls.clear();
            pass();
            EXPECT_EQ(journal.draws().size(), visible ? 3u : 1u) << name;
            const std::string last = journal.draws().back();
            EXPECT_EQ(last.substr(last.find(' ') + 1), "g1") << name;
        }
    }
}

TEST_F(SceneGraphTest, UnknownIdsAreReportedAndChangeNothing)
{
    add(cfgOf(granuleId(1, 1), 1.f), RendererKind::Raster, granuleId(1, 1));
    TestSupport::LogCapture log;
    RenderableId unknown = granuleId(1, 99);

    graph->drawColorOf(context.get(), unknown, &mvp);
    graph->drawRawOf(context.get(), unknown, &mvp);
    // Each of the two draws logs the same error once.
    EXPECT_EQ(log.count("RenderableId not found, nothing to draw"), 2u);
    EXPECT_TRUE(log.contains("RenderableId not found, nothing to draw", "error"));

    Node* out = nullptr;
    EXPECT_FALSE(graph->removeNode(unknown, out));
    EXPECT_EQ(out, nullptr);
    graph->setNodeVisible(unknown, false);
    // removeNode and setNodeVisible each log the warning once.
    EXPECT_EQ(log.count("Node not found"), 2u);
    EXPECT_TRUE(log.contains("Node not found", "warn"));

    Pickable* entity = entities.front().get();
    // The static lookups on scene.index log nothing and leave the passed pointer as it was.
    EXPECT_FALSE(SceneGraph::findNode(scene.index, unknown, entity));
    EXPECT_FALSE(SceneGraph::removeEntity(scene.index, unknown, entity));
    EXPECT_EQ(entity, entities.front().get());

    // Only the four messages above were logged.
    EXPECT_EQ(log.lines().size(), 4u);
    for (const auto& line : log.lines())
        EXPECT_EQ(line.source, "SceneGraph");
    EXPECT_TRUE(journal.draws().empty());
    // The known granule still draws afterwards.
    drawColor();
    EXPECT_EQ(journal.draws(), (Strings{"c0.2 g1"}));
}

TEST_F(SceneGraphTest, NoRendererKindIsFiledButNeverDrawnOrPicked)
{
    add(cfgOf(collectionLevelId(3), 1.f), RendererKind::NoRenderer, granuleId(3, 20));
    Pickable* found = nullptr;
    // The entity is still filed in scene.index even though its kind has no colour renderer.
    EXPECT_TRUE(SceneGraph::findNode(scene.index, granuleId(3, 20), found));

    drawColor();
    EXPECT_TRUE(journal.draws().empty());
    drawPicking();
    drawRaw();
    // Picking and raw passes use slot 6 and slot 4, so the entity is still picked and extracted
    // but never shown in colour.
    EXPECT_EQ(journal.draws(), (Strings{"p6 g20", "r4 g20"}));
}

TEST_F(SceneGraphTest, RemovingANodeUnlinksItAndLeavesTheEntityToItsOwner)
{
    add(cfgOf(collectionLevelId(2), 3.f), RendererKind::Raster, granuleId(2, 10));
    Pickable* entity = entities.back().get();
    Node* group = nodeOf(collectionLevelId(2));

    Node* out = nullptr;
    ASSERT_TRUE(graph->removeNode(granuleId(2, 10), out));
    // A removed node is no longer in the index, so it is kept here for TearDown to delete.
    removed.push_back(out);
    // removeNode hands back the node still pointing at the entity, which it does not destroy.
    EXPECT_EQ(static_cast<GranuleNode*>(out)->entity, entity);
    EXPECT_TRUE(group->children->empty());
    EXPECT_EQ(nodeOf(granuleId(2, 10)), nullptr);

    // The group stays, binding for no one.
    drawColor();
    EXPECT_EQ(journal.calls, (Strings{"bind c0.2"}));

    Pickable* taken = nullptr;
    ASSERT_TRUE(SceneGraph::findNode(scene.index, granuleId(2, 10), taken));
    // removeNode leaves scene.index untouched; removeEntity takes the entity out and returns it,
    // after which both calls fail.
    EXPECT_TRUE(SceneGraph::removeEntity(scene.index, granuleId(2, 10), taken));
    EXPECT_EQ(taken, entity);
    EXPECT_FALSE(SceneGraph::findNode(scene.index, granuleId(2, 10), taken));
    EXPECT_FALSE(SceneGraph::removeEntity(scene.index, granuleId(2, 10), taken));
}

TEST(RenderableIdIndex, RemovingAnEntryKeepsItsUpperLevels)
{
    RenderableIdIndex<int> index;
    index.set(granuleId(1, 5, 0), 1);
    index.set(granuleId(1, 5, 1), 2);
    // The granule-level flag is not part of the key.
    EXPECT_EQ(index.find(RenderableId(false, 1, 1, 1, 5, 1)), 2);

    EXPECT_TRUE(index.remove(granuleId(1, 5, 0)));
    EXPECT_FALSE(index.remove(granuleId(1, 5, 0)));
    EXPECT_TRUE(index.remove(granuleId(1, 5, 1)));
    // Removing both variables leaves the collection and granule levels in place, with an empty
    // innermost map.
    ASSERT_EQ(index.levels.size(), 1u);
    ASSERT_EQ(index.levels.begin()->second.size(), 1u);
    EXPECT_TRUE(index.levels.begin()->second.begin()->second.empty());
    EXPECT_FALSE(index.find(granuleId(1, 5, 1)).has_value());
}

TEST_F(SceneGraphTest, OnlyPickableEntitiesGetAPickingId)
{
    Pickable* data = add(cfgOf(granuleId(1, 1), 1.f), RendererKind::Raster, granuleId(1, 1), 17);
    Pickable* plain = add(cfgOf(granuleId(1, 2), 1.f), RendererKind::Raster, granuleId(1, 2), 16);
    // The fresh target hands out ids from 1; the entity with flags 16 gets 0 and no registry
    // entry.
    EXPECT_EQ(data->pickingId, 1u);
    EXPECT_EQ(picking->ids.registry.at(1), data);
    EXPECT_EQ(plain->pickingId, 0u);
    EXPECT_EQ(picking->ids.registry.size(), 1u);
}

TEST_F(SceneGraphTest, ShownResolutionTellsDataSetsFromOtherEntities)
{
    auto dataSet = std::make_unique<DataSet>();
    dataSet->id = granuleId(1, 7);
    dataSet->flags = 17;
    dataSet->resolution = 2500.f;
    // Added directly rather than through add, so the test owns the DataSet and must take its node
    // out itself at the end.
    graph->addGranule(scene, context.get(), cfgOf(granuleId(1, 7), 1.f), RendererKind::Raster, dataSet.get());
    add(cfgOf(granuleId(1, 8), 1.f), RendererKind::Trajectory, granuleId(1, 8));

    bool isDataSet = false;
    float resolution = -1.f;
    ASSERT_TRUE(SceneGraph::shownResolution(scene.index, granuleId(1, 7), isDataSet, resolution));
    EXPECT_TRUE(isDataSet);
    // A DataSet reports itself as one, with its own resolution.
    EXPECT_EQ(resolution, 2500.f);

    resolution = -1.f;
    ASSERT_TRUE(SceneGraph::shownResolution(scene.index, granuleId(1, 8), isDataSet, resolution));
    EXPECT_FALSE(isDataSet);
    // For other entities isDataSet becomes false and resolution is left untouched; an unknown id
    // returns false.
    EXPECT_EQ(resolution, -1.f);
    EXPECT_FALSE(SceneGraph::shownResolution(scene.index, granuleId(1, 9), isDataSet, resolution));

    Node* node = nullptr;
    ASSERT_TRUE(graph->removeNode(granuleId(1, 7), node));
    // The removed node is deleted here, since it is no longer in the index for TearDown to find.
    delete node;
}

TEST_F(SceneGraphTest, NamingAColormapSwitchesTheRendererOfTheSameNode)
{
    RenderingCfg cfg = cfgOf(granuleId(1, 1), 1.f, {0, 0, 255}, "gray");
    add(cfg, RendererKind::Raster, granuleId(1, 1));
    Node* node = nodeOf(cfg.id);
    const RenderingState* state = node->rendering->state.get();
    // Naming a colormap selects FalseColors mode and the kind's cell 0,0, with the cached gray
    // texture.
    EXPECT_EQ(node->rendering->mode, ColorMode::FalseColors);
    EXPECT_EQ(node->colourRenderer, graph->colourTable[0][0]);
    EXPECT_EQ(state->colormapTexture, textures->textures.at("gray"));

    cfg.colormap.clear();
    // Reapplying without a colormap keeps the same state object but moves to uniform colour, cell
    // 0,2, and the colour 0,0,255 becomes 0,0,1.
    graph->applyRendering(*node, scene, context.get(), cfg, RendererKind::Raster);
    EXPECT_EQ(node->rendering->state.get(), state);
    EXPECT_EQ(node->rendering->mode, ColorMode::UniformColor);
    EXPECT_EQ(node->colourRenderer, graph->colourTable[0][2]);
    EXPECT_EQ(state->colormapTexture, nullptr);
    EXPECT_EQ(state->color, glm::vec3(0.f, 0.f, 1.f));
}

TEST_F(SceneGraphTest, DrawingOneGranuleOfAGroupBindsTheGroupFirst)
{
    add(cfgOf(collectionLevelId(2), 3.f), RendererKind::Trajectory, granuleId(2, 10));
    add(cfgOf(collectionLevelId(2), 3.f), RendererKind::Trajectory, granuleId(2, 11));
    // Cell 6,2 was made by the fake factory, so its recorded lastState can be read.
    auto* colour = static_cast<SceneFakes::Colour*>(graph->colourTable[6][2]);

    // Depth writes are turned on first, so the check below shows that drawColorOf turned them off.
    context->setDepthMask(true);
    graph->drawColorOf(context.get(), granuleId(2, 11), &mvp);
    // Only g11 is drawn, after binding the group's renderer with the group's state.
    EXPECT_EQ(journal.calls, (Strings{"bind c6.2", "draw c6.2 g11"}));
    EXPECT_EQ(colour->lastState, nodeOf(collectionLevelId(2))->rendering->state.get());
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);

    journal.calls.clear();
    graph->drawRawOf(context.get(), granuleId(2, 10), &mvp);
    // A single raw draw binds once and then draws.
    EXPECT_EQ(journal.calls, (Strings{"bind r1", "draw r1 g10"}));
}

TEST_F(SceneGraphTest, NodesOfAKindAreCollectedInDrawingOrder)
{
    add(cfgOf(collectionLevelId(2), 3.f), RendererKind::UVStreamlines, granuleId(2, 10));
    add(cfgOf(granuleId(1, 1), 1.f), RendererKind::Raster, granuleId(1, 1));
    add(cfgOf(collectionLevelId(3), 2.f), RendererKind::UVStreamlines, granuleId(3, 11));

    std::vector<Node*> found;
    SceneGraph::collectNodesOfKind(*graph->root->children, RendererKind::UVStreamlines, found);
    // Only the UVStreamlines groups are collected, in drawing order: collection 3 at z 2 before
    // collection 2 at z 3; the raster is skipped.
    EXPECT_EQ(found, (std::vector<Node*>{nodeOf(collectionLevelId(3)), nodeOf(collectionLevelId(2))}));
}

TEST_F(SceneGraphTest, TheAnchorNodeDrawsLastAndNothingWithoutAShape)
{
    auto anchor = std::make_unique<AnchorPoolNode>();
    // ScreenQuad is kind 11, so the anchor takes colour cell 11,2, picking slot 6 and raw slot 4.
    graph->assignRenderers(*anchor, RendererKind::ScreenQuad, ColorMode::UniformColor);
    EXPECT_EQ(anchor->colourRenderer, graph->colourTable[11][2]);
    EXPECT_EQ(anchor->pickingRenderer, graph->pickingList[6]);
    EXPECT_EQ(anchor->rawRenderer, graph->rawList[4]);
    graph->root->addChild(anchor.get());
    add(cfgOf(granuleId(1, 1), 50.f), RendererKind::Raster, granuleId(1, 1));
    // A granule added at z 50 is still placed before the anchor, which stays the root's last
    // child.
    EXPECT_EQ(graph->root->children->back(), anchor.get());

    drawColor();
    drawPicking();
    drawRaw();
    // The anchor pool holds no shape, so each pass draws only g1.
    EXPECT_EQ(journal.draws(), (Strings{"c0.2 g1", "p3 g1", "r0 g1"}));
    // Unlinked before the unique_ptr frees the anchor, so the root keeps no pointer to it.
    graph->root->removeChild(anchor.get());
}

// A data polyline of a display job becomes a trajectory once; a user polyline
// joins its variable's group, made with the user-shape configuration.
TEST_F(SceneGraphTest, DataPolylinesAreTrajectoriesAndUserPolylinesShapes)
{
    const RenderableId drifter = granuleId(3, 7, 1);
    const std::vector<glm::dvec2> points = {{0.0, 0.0}, {0.1, 0.05}, {0.2, 0.0}};
    std::unique_ptr<Polyline> line(graph->addPolyline(scene, context.get(), points, {1.f, 2.f, 3.f},
                                                      {true, false, true}, cfgOf(drifter, 3.f), drifter));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->flags, 17u);
    EXPECT_EQ(line->points, points);
    // The values become the line's first value series.
    EXPECT_EQ(line->values.at(0), (std::vector<float>{1.f, 2.f, 3.f}));
    EXPECT_EQ(line->valid, (std::vector<bool>{true, false, true}));
    EXPECT_NE(line->pickingId, 0u);
    ASSERT_NE(nodeOf(drifter), nullptr);
    EXPECT_EQ(nodeOf(drifter)->rendering->kind, RendererKind::Trajectory);
    Pickable* shown = nullptr;
    ASSERT_TRUE(SceneGraph::findNode(scene.index, drifter, shown));
    EXPECT_EQ(shown, line.get());
    // Pushed again: the line shown stays.
    EXPECT_EQ(graph->addPolyline(scene, context.get(), {{1.0, 1.0}, {1.1, 1.0}}, {}, {}, cfgOf(drifter, 3.f), drifter),
              nullptr);
    EXPECT_EQ(line->points, points);
    // Without values, neither values nor the mask are taken.
    const RenderableId bare = granuleId(3, 8, 1);
    std::unique_ptr<Polyline> plain(
        graph->addPolyline(scene, context.get(), points, {}, {true, false, true}, cfgOf(bare, 3.f), bare));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->values.empty());
    EXPECT_TRUE(plain->valid.empty());

    std::vector<std::unique_ptr<EditablePolyline>> shapes;
    for (uint64_t g : {1u, 2u}) {
        shapes.push_back(std::make_unique<EditablePolyline>(RenderableId(true, 1, 2, 1, g, 0), 9));
        // Both user polylines join the collection-level group of collection 2, variable 0, created
        // once with the user-shape settings checked below: green colour, opacity 1, z 6, Polyline
        // kind.
        graph->addUserPolyline(scene, context.get(), 1, 2, 0, shapes.back().get());
    }
    Node* group = nodeOf(RenderableId(false, 1, 2, 0, 0, 0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->rendering->kind, RendererKind::Polyline);
    EXPECT_EQ(group->rendering->state->color, glm::vec3(30.f, 250.f, 75.f) / 255.f);
    EXPECT_EQ(group->rendering->state->opacity, 1.f);
    EXPECT_EQ(group->rendering->state->zIndex, 6.f);
    EXPECT_EQ(group->rendering->mode, ColorMode::UniformColor);
    ASSERT_TRUE(group->children);
    EXPECT_EQ(group->children->size(), 2u);
    EXPECT_EQ(nodeOf(shapes[1]->id)->parent, group);
    Pickable* removedEntity = nullptr;
    // Takes the entities out of scene.index before the lines and shapes are freed at the end of
    // the test; the results are not checked.
    for (const RenderableId& id : {drifter, bare, shapes[0]->id, shapes[1]->id})
        SceneGraph::removeEntity(scene.index, id, removedEntity);
}

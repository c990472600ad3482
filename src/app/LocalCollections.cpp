/*
 * Creates two local collections of user shapes under source 1, polygons with id 1 and polylines
 * with id 2, each with one variable and a rendering configuration. It then hands both
 * configurations to the engine and ticks both variables in the catalogue model. The shape
 * drawing's identifiers are set before each registration.
 */
#include "app/LocalCollections.h"

#include "engine/Engine.h"
#include "globe/MapMain.h"

namespace Vorlanex {

namespace {

// Per-collection settings, copied into the CollectionCfg and RenderingCfg that registerCollection
// builds.
struct LocalCollection {
    uint32_t id;
    const char* label;
    const char* variable;
    float opacity;
    glm::u8vec3 color;
    float zIndex;
};

// The configuration the registry keeps for the rest of the run, or null: a
// refused registration destroys the one made here.
RenderingCfg* registerCollection(Engine& engine, const LocalCollection& local)
{
    CollectionCfg collection;
    collection.label = local.label;
    collection.mustBeCurrent = true;
    collection.variables[0].label = local.variable;

    auto* cfg = new RenderingCfg;
    cfg->id = RenderableId(false, 1, local.id, 0, 0, 0);
    cfg->opacity = local.opacity;
    cfg->color = local.color;
    cfg->colormap.clear();
    cfg->zIndex = local.zIndex;
    engine.metadataMediator.registerCollection({1, local.id}, collection, {cfg});
    // The pointer returned comes from the rendering model's lookup by collection {1, id} and
    // variable 0, not from the allocation above.
    return engine.renderingControl.model.collectionCfg({{1, local.id}, 0});
}

} // namespace

void registerLocalCollections(Engine& engine, MapMain& map)
{
    const LocalCollection polygons{1, "User polygons", "Regions Of Interest", 0.7f, {200, 200, 75}, 5.f};
    const LocalCollection polylines{2, "User polylines", "Polylines", 1.f, {30, 250, 75}, 6.f};

    map.shapeDrawing->polygonVariable = RenderableId(true, 1, 1, 1, 1, 0);
    map.shapeDrawing->polygonTemplate = RenderableId(true, 1, 1, 1, 1, 0);
    RenderingCfg* polygonCfg = registerCollection(engine, polygons);
    map.shapeDrawing->polylineVariable = RenderableId(true, 1, 2, 1, 1, 0);
    map.shapeDrawing->polylineTemplate = RenderableId(true, 1, 2, 1, 1, 0);
    RenderingCfg* polylineCfg = registerCollection(engine, polylines);

    engine.updateRenderingCfg(polygonCfg);
    engine.updateRenderingCfg(polylineCfg);
    // Catalogue entries for both collections are built before variable 0 of each is ticked.
    engine.collectionsControl.model.buildEntries({{1, 1}, {1, 2}});
    engine.collectionsControl.model.setSelected({{1, 1}, 0}, true, false);
    engine.collectionsControl.model.setSelected({{1, 2}, 0}, true, false);
}

} // namespace Vorlanex

/*
 * Builds the demo collections' configurations and default renderings from a fixed switch on the
 * collection id. collectionCfg fills in a collection's label, flags and variables. renderingCfgs
 * allocates one rendering per variable, with the same variable ids and render methods. hasField
 * looks a field name up through collectionCfg, so it knows exactly the fields that the
 * configuration declares.
 */
#include "DemoData.h"

namespace Vorlanex::Demo {

namespace {

VariableCfg variable(const char* label, const char* units, std::set<std::string> fields, uint8_t method)
{
    // Every variable carries the tag origin=analytic.
    return {label, units, std::move(fields), {{"origin", "analytic"}}, method};
}

RenderingCfg* rendering(uint32_t collection, uint32_t variableId, uint8_t method, const char* colormap, float min,
                        float max, float zIndex)
{
    // Allocated with new: each returned rendering belongs to the caller.
    auto* cfg = new RenderingCfg();
    cfg->min = min;
    cfg->max = max;
    cfg->opacity = 1.f;
    cfg->zIndex = zIndex;
    cfg->colormap = colormap;
    cfg->renderMethod = method;
    cfg->interpolation = 1;
    cfg->color = {255, 255, 255};
    // The mediator fills in the source.
    cfg->id = RenderableId(false, 0, collection, 0, 0, variableId);
    return cfg;
}

} // namespace

bool collectionCfg(uint32_t collection, CollectionCfg& cfg)
{
    // cfg is reset and tagged before the switch, so an unknown id returns false with cfg holding
    // only the tags.
    cfg = CollectionCfg{};
    cfg.tags = {{"origin", "analytic demo"}, {"period", "2025-2026"}};
    switch (collection) {
    case SeaSurfaceTemperature:
        cfg.label = "Sea surface temperature";
        cfg.xSeamless = true;
        cfg.mustBeCurrent = true;
        // Variable ids start at 1 and match the variableId that renderingCfgs gives the same
        // collection.
        cfg.variables[1] = variable("Sea surface temperature", "K", {"sst"}, RenderRaster);
        return true;
    case SurfaceWind:
        cfg.label = "Surface wind";
        cfg.xSeamless = true;
        cfg.mustBeCurrent = true;
        // All three wind variables read the same u and v fields and differ only in render method.
        cfg.variables[1] = variable("Wind arrows", "m/s", {"u", "v"}, RenderArrows);
        cfg.variables[2] = variable("Wind barbs", "m/s", {"u", "v"}, RenderWindBarbs);
        cfg.variables[3] = variable("Wind streamlines", "m/s", {"u", "v"}, RenderStreamlines);
        return true;
    case Drifters:
        cfg.label = "Drifter trajectories";
        cfg.variables[1] = variable("Drifter speed", "m/s", {"speed"}, RenderTrajectory);
        return true;
    case Swath:
        cfg.label = "Satellite swath";
        cfg.local = true;
        cfg.variables[1] = variable("Brightness temperature", "K", {"brightness"}, RenderRaster);
        return true;
    default:
        return false;
    }
}

std::vector<RenderingCfg*> renderingCfgs(uint32_t collection)
{
    switch (collection) {
    case SeaSurfaceTemperature:
        return {rendering(collection, 1, RenderRaster, "turbo", 271.f, 302.f, 1.f)};
    case SurfaceWind: {
        // Only the streamlines get particle settings; the other two renderings keep the defaults
        // of RenderingCfg.
        RenderingCfg* streamlines = rendering(collection, 3, RenderStreamlines, "viridis", 0.f, 20.f, 2.f);
        streamlines->particlesCount = 5000;
        streamlines->particlesTTL = 60;
        streamlines->streamlineLength = 16;
        streamlines->streamlineSpring = 0.5f;
        // The order follows variable ids 1, 2 and 3; all three share the 0 to 20 range, viridis
        // and z index 2.
        return {rendering(collection, 1, RenderArrows, "viridis", 0.f, 20.f, 2.f),
                rendering(collection, 2, RenderWindBarbs, "viridis", 0.f, 20.f, 2.f), streamlines};
    }
    case Drifters:
        return {rendering(collection, 1, RenderTrajectory, "plasma", 0.f, 1.f, 3.f)};
    case Swath:
        return {rendering(collection, 1, RenderRaster, "inferno", 200.f, 300.f, 1.5f)};
    default:
        // Unknown ids get no renderings, so nothing is allocated.
        return {};
    }
}

bool hasField(uint32_t collection, const std::string& field)
{
    // The configuration is rebuilt on each call.
    CollectionCfg cfg;
    if (!collectionCfg(collection, cfg))
        return false;
    for (const auto& [id, variable] : cfg.variables) {
        // True when any variable lists the field; e.g. "v" is found in SurfaceWind but not in
        // SeaSurfaceTemperature.
        if (variable.fields.count(field) != 0)
            return true;
    }
    return false;
}

} // namespace Vorlanex::Demo

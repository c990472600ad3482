/*
 * Creates the renderers of the globe scene: one colour renderer per data kind and colour mode, and
 * one picking and one raw renderer per table index. Each renderer is built with new and has init
 * run against the given context before it is returned. Colour requests for data kinds choose
 * between a false-colour and a uniform-colour variant, while other colour modes and unlisted kinds
 * give null. The picking and raw tables never give null, because indices past their last entry
 * fall to the null renderers.
 */
#include "renderers/GlobeRendererFactory.h"

#include "renderers/ArrowsColor.h"
#include "renderers/ArrowsFalseColors.h"
#include "renderers/BarbsColor.h"
#include "renderers/BarbsFalseColors.h"
#include "renderers/GlobePicking.h"
#include "renderers/GlobeRaw.h"
#include "renderers/GlobeRenderer.h"
#include "renderers/NullPicking.h"
#include "renderers/LocalStreamlinesColor.h"
#include "renderers/LocalStreamlinesFalseColors.h"
#include "renderers/NullRaw.h"
#include "renderers/PolygonColor.h"
#include "renderers/PolygonPicking.h"
#include "renderers/PolylineColor.h"
#include "renderers/PolylinePicking.h"
#include "renderers/RGBRaw.h"
#include "renderers/RasterColor.h"
#include "renderers/RasterFalseColors.h"
#include "renderers/RasterPicking.h"
#include "renderers/RasterRGB.h"
#include "renderers/RasterRaw.h"
#include "renderers/ScreenQuadColor.h"
#include "renderers/TrajectoryColor.h"
#include "renderers/TrajectoryFalseColors.h"
#include "renderers/TrajectoryPicking.h"
#include "renderers/TrajectoryRaw.h"
#include "renderers/UVStreamlinesColor.h"
#include "renderers/UVStreamlinesFalseColors.h"

namespace {

// Runs init before handing the renderer back, so no caller ever receives an uninitialised
// renderer.
template <typename Renderer>
Renderer* initialised(Renderer* renderer, OGL::Context* context)
{
    renderer->init(context);
    return renderer;
}

// Picks the colour renderer of a data kind, false-colour or uniform-colour as asked; kinds it does
// not list give null.
IRenderer* colourCell(RendererKind kind, bool falseColors, IWorldVisibility* visibility)
{
    switch (kind) {
    case RendererKind::Raster:
        return falseColors ? static_cast<IRenderer*>(new RasterFalseColors) : new RasterColor;
    case RendererKind::Barbs:
        return falseColors ? static_cast<IRenderer*>(new BarbsFalseColors) : new BarbsColor;
    case RendererKind::Arrows:
        return falseColors ? static_cast<IRenderer*>(new ArrowsFalseColors) : new ArrowsColor;
    case RendererKind::LocalStreamlines:
        // Only the local streamlines receive the world visibility, which their physics is
        // initialised with.
        return falseColors ? static_cast<IRenderer*>(new LocalStreamlinesFalseColors(visibility))
                           : new LocalStreamlinesColor(visibility);
    case RendererKind::UVStreamlines:
        return falseColors ? static_cast<IRenderer*>(new UVStreamlinesFalseColors) : new UVStreamlinesColor;
    case RendererKind::Trajectory:
        return falseColors ? static_cast<IRenderer*>(new TrajectoryFalseColors) : new TrajectoryColor;
    // Polylines and polygons have one colour renderer, returned for both modes.
    case RendererKind::Polyline:
        return new PolylineColor;
    case RendererKind::Polygon:
        return new PolygonColor;
    default:
        return nullptr;
    }
}

} // namespace

IRenderer* GlobeRendererFactory::createRenderer(OGL::Context* context, RendererKind kind, ColorMode mode)
{
    IRenderer* renderer = nullptr;
    switch (kind) {
    // The globe, RGB rasters and the screen quad are built whatever the colour mode.
    case RendererKind::Globe:
        renderer = new GlobeRenderer;
        break;
    case RendererKind::RasterRGB:
        renderer = new RasterRGB;
        break;
    case RendererKind::ScreenQuad:
        renderer = new ScreenQuadColor;
        break;
    default:
        // The data kinds answer only false colours and one uniform colour.
        if (mode == ColorMode::FalseColors || mode == ColorMode::UniformColor)
            renderer = colourCell(kind, mode == ColorMode::FalseColors, visibility);
        break;
    }
    // A null from the colour table stays null and nothing is initialised.
    return renderer != nullptr ? initialised(renderer, context) : nullptr;
}

// Index 4 is the globe here but index 3 in the raw table, so the two index sets are not
// interchangeable; for example, index 7 falls through to NullPicking.
IPickingRenderer* GlobeRendererFactory::createPickingRenderer(OGL::Context* context, uint32_t index)
{
    switch (index) {
    case 0:
        return initialised(new PolygonPicking, context);
    case 1:
        return initialised(new TrajectoryPicking, context);
    case 2:
        return initialised(new PolylinePicking, context);
    case 3:
        return initialised(new RasterPicking, context);
    case 4:
        return initialised(new GlobePicking, context);
    default:
        return initialised(new NullPicking, context);
    }
}

// Any index past 3, for example 5, yields a NullRaw rather than null.
IRawRenderer* GlobeRendererFactory::createRawRenderer(OGL::Context* context, uint32_t index)
{
    switch (index) {
    case 0:
        return initialised(new RasterRaw, context);
    case 1:
        return initialised(new TrajectoryRaw, context);
    case 2:
        return initialised(new RGBRaw, context);
    case 3:
        return initialised(new GlobeRaw, context);
    default:
        return initialised(new NullRaw, context);
    }
}

#include "renderers/GlobeRendererFactory.h"

#include "renderers/GlobePicking.h"
#include "renderers/GlobeRaw.h"
#include "renderers/GlobeRenderer.h"
#include "renderers/NullPicking.h"
#include "renderers/NullRaw.h"
#include "renderers/PolygonColor.h"
#include "renderers/PolygonPicking.h"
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

namespace {

template <typename Renderer>
Renderer* initialised(Renderer* renderer, OGL::Context* context)
{
    renderer->init(context);
    return renderer;
}

IRenderer* colourCell(RendererKind kind, bool falseColors)
{
    switch (kind) {
    case RendererKind::Raster:
        return falseColors ? static_cast<IRenderer*>(new RasterFalseColors) : new RasterColor;
    case RendererKind::Barbs:
        return nullptr; // the wind-barb renderers join here
    case RendererKind::Arrows:
        return nullptr; // the arrow renderers join here
    case RendererKind::LocalStreamlines:
        return nullptr; // the local streamline renderers join here, with the world visibility
    case RendererKind::UVStreamlines:
        return nullptr; // the global streamline renderers join here
    case RendererKind::Trajectory:
        return falseColors ? static_cast<IRenderer*>(new TrajectoryFalseColors) : new TrajectoryColor;
    case RendererKind::Polyline:
        return nullptr; // PolylineColor joins here, for both modes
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
            renderer = colourCell(kind, mode == ColorMode::FalseColors);
        break;
    }
    return renderer != nullptr ? initialised(renderer, context) : nullptr;
}

IPickingRenderer* GlobeRendererFactory::createPickingRenderer(OGL::Context* context, uint32_t index)
{
    switch (index) {
    case 0:
        return initialised(new PolygonPicking, context);
    case 1:
        return initialised(new TrajectoryPicking, context);
    case 2:
        return initialised(new NullPicking, context); // PolylinePicking joins here
    case 3:
        return initialised(new RasterPicking, context);
    case 4:
        return initialised(new GlobePicking, context);
    default:
        return initialised(new NullPicking, context);
    }
}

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

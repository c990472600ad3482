#pragma once

#include "renderers/RendererFactory.h"

class IWorldVisibility;

// The renderer family of the globe scene, cell by cell of the scene graph's
// tables.
class GlobeRendererFactory final : public RendererFactory {
public:
    explicit GlobeRendererFactory(IWorldVisibility* worldVisibility) : visibility(worldVisibility) {}

    IRenderer* createRenderer(OGL::Context* context, RendererKind kind, ColorMode mode) override;
    IPickingRenderer* createPickingRenderer(OGL::Context* context, uint32_t index) override;
    IRawRenderer* createRawRenderer(OGL::Context* context, uint32_t index) override;

    IWorldVisibility* visibility = nullptr; // not owned; for the local streamlines
};

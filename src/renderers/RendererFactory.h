#pragma once

#include "renderers/RendererKind.h"

#include <cstdint>

namespace OGL {
class Context;
}
class IPickingRenderer;
class IRawRenderer;
class IRenderer;

// Makes the renderers of the three passes; each comes back initialised and
// owned by the caller.
class RendererFactory {
public:
    // Null for a cell of the colour table that draws nothing.
    virtual IRenderer* createRenderer(OGL::Context* context, RendererKind kind, ColorMode mode) = 0;
    virtual IPickingRenderer* createPickingRenderer(OGL::Context* context, uint32_t index) = 0;
    virtual IRawRenderer* createRawRenderer(OGL::Context* context, uint32_t index) = 0;

protected:
    ~RendererFactory() = default;
};

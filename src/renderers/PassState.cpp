/*
 * Sets the start state of a renderer's bind: the alpha blend function, then whether blending and
 * depth writes are on.
 */
#include "renderers/PassState.h"

#include "gl/Context.h"

namespace {
constexpr int kSourceAlpha = 2;
constexpr int kOneMinusSourceAlpha = 3;
} // namespace

void setPassState(OGL::Context* context, bool blending, bool depthWrites)
{
    context->setBlendFunc(kSourceAlpha, kOneMinusSourceAlpha);
    context->setCapability(OGL::Context::Blending, blending);
    context->setDepthMask(depthWrites);
}

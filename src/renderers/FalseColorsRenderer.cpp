/*
 * Builds a program that maps data values through a colormap, and binds it with the state's value
 * range, scale, opacity and colormap texture.
 */
#include "renderers/FalseColorsRenderer.h"

#include "gl/Context.h"
#include "renderers/PassState.h"
#include "renderers/RenderingState.h"

namespace {
// The texture unit that bind puts the colormap on.
constexpr unsigned kColormapUnit = 2;
}

void FalseColorsRenderer::createProgram(OGL::Context* context, const std::string& vertexFile,
                                        const std::string& fragmentFile)
{
    _program.create(context, vertexFile, fragmentFile);
    _mvpLocation = _program.location("mvp");
    _rangeLocation = _program.location("range");
    _logscaleLocation = _program.location("logscale");
    _alphaLocation = _program.location("alpha");
}

void FalseColorsRenderer::bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state)
{
    // Without a state, the default RenderingState's range, scale, opacity and texture are used.
    const RenderingState& s = state != nullptr ? *state : RenderingState{};
    setPassState(context, true, false);
    _program.bind(context);
    _program.set(_mvpLocation, mvp);
    _program.set(_rangeLocation, glm::vec2(s.rangeMin, s.rangeMax));
    // The flag goes to the program as a float: 1 for a log scale, 0 for linear.
    _program.set(_logscaleLocation, s.logScale ? 1.f : 0.f);
    _program.set(_alphaLocation, s.opacity);
    context->bindTexture(kColormapUnit, s.colormapTexture);
}

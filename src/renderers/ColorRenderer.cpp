/*
 * Builds a one-colour program and binds it, passing the state's colour and opacity as a single
 * RGBA uniform.
 */
#include "renderers/ColorRenderer.h"

#include "renderers/PassState.h"
#include "renderers/RenderingState.h"

void ColorRenderer::createProgram(OGL::Context* context, const std::string& vertexFile,
                                  const std::string& fragmentFile)
{
    _program.create(context, vertexFile, fragmentFile);
    _mvpLocation = _program.location("mvp");
    _colorLocation = _program.location("color");
}

void ColorRenderer::bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state)
{
    // Without a state, the default RenderingState's colour and opacity are used.
    const RenderingState& s = state != nullptr ? *state : RenderingState{};
    setPassState(context, true, false);
    _program.bind(context);
    _program.set(_mvpLocation, mvp);
    // Opacity goes in the alpha channel of the colour uniform.
    _program.set(_colorLocation, glm::vec4(s.color, s.opacity));
}

#pragma once

#include "renderers/IRenderer.h"
#include "renderers/ProgramHolder.h"

#include <string>

// Base of the renderers that map data values through the configuration's
// colormap texture (unit 2) over its value range.
class FalseColorsRenderer : public IRenderer {
public:
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override;

protected:
    // Builds the program and looks up "mvp", "range", "logscale" and "alpha".
    void createProgram(OGL::Context* context, const std::string& vertexFile, const std::string& fragmentFile);

    ProgramHolder _program;
    int _mvpLocation = -1;
    int _rangeLocation = -1;
    int _logscaleLocation = -1;
    int _alphaLocation = -1;
};

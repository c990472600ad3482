#pragma once

#include "renderers/IRenderer.h"
#include "renderers/ProgramHolder.h"

#include <string>

// Base of the renderers that paint in one colour: the configuration's colour
// at the layer's opacity.
class ColorRenderer : public IRenderer {
public:
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override;

protected:
    // Builds the program and looks up "mvp" and "color".
    void createProgram(OGL::Context* context, const std::string& vertexFile, const std::string& fragmentFile);

    ProgramHolder _program;
    int _mvpLocation = -1;
    int _colorLocation = -1;
};

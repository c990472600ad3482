#pragma once

#include "renderers/IPickingRenderer.h"
#include "renderers/ProgramHolder.h"

#include <string>

// Base of the picking renderers that paint each entity in its id colour.
class PickingImpl : public IPickingRenderer {
public:
    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp) override;

protected:
    // The program of the two files straight from the catalogue (picking needs
    // no sampler table), with "mvp" and "color" looked up.
    void createProgram(OGL::Context* context, const std::string& vertexFile, const std::string& fragmentFile);

    ProgramHolder _program;
    int _mvpLocation = -1;
    int _colorLocation = -1;
};

/*
 * Declares the OpenGL 3 draw calls for the shared draw mode settings.
 */
#pragma once

#include "gl/DrawMode.h"

namespace OGL3 {

class DrawModeGL3 : public OGL::DrawMode {
public:
    void draw() override;
    void drawWithFeedback() override;
    void drawRange(int first, int rangeCount) override;
};

} // namespace OGL3

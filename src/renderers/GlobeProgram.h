#pragma once

#include <string>

namespace OGL {
class Context;
}
class ProgramHolder;

// What the three globe passes share: the ray-casting vertex program and its
// camera uniforms, taken from the context's transforms at each bind.
class GlobeProgram {
public:
    // Builds program from the shared vertex file and fragmentFile and looks up
    // the camera uniforms.
    void create(ProgramHolder& program, OGL::Context* context, const std::string& fragmentFile);
    // Blending off, depth writes on (the globe hides what lies behind it), the
    // program with its samplers, then the camera uniforms.
    void bind(ProgramHolder& program, OGL::Context* context) const;

private:
    int _mvpLocation = -1;
    int _eyePositionLocation = -1;
    int _modelLocation = -1;
    int _projectionLocation = -1;
    int _viewLocation = -1;
    int _inverseModelLocation = -1;
};

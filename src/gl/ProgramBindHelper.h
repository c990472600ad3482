#pragma once

#include <vector>

namespace OGL {

class Context;
class Program;
class Texture;

// A program with its standard sampler units and the locations of its standard
// attributes and uniforms, as setupProgramBindings found them.
class ProgramBindHelper {
public:
    struct Sampler {
        Texture* texture = nullptr;
        int unit = 0;
    };

    virtual ~ProgramBindHelper() = default;

    // Called by setupProgramBindings once the bindings are filled.
    virtual void afterSetup() {}
    // Called by a renderer each time it has bound the program and the sampler textures.
    virtual void afterBind(Context* /*context*/) {}

    // Not owned by the helper: the renderer that asked for it owns both.
    Program* program = nullptr;
    bool hasPosition = false;
    int positionLocation = -1;
    bool hasTexCoord = false;
    int texCoordLocation = -1;
    bool hasMvp = false;
    int mvpLocation = -1;
    // In unit order.
    std::vector<Sampler> samplers;
};

} // namespace OGL

#pragma once

#include "renderers/ProgramHolder.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace OGL {
class Context;
class Texture;
}
class DataSet;
struct RenderingState;

// Draws a data set's vector field as one screen-aligned sprite per ground
// control point: arrows (one picture) or wind barbs (one picture per 5 units
// of speed, 0 to 100). The pictures are packed into one atlas texture; the
// programs receive the data and mask as the data set's textures, so a field
// is one draw call. Each arrow and barb renderer owns one grid. Main thread
// only, GL context current.
class ParticleGrid {
public:
    enum Mode : int { Arrows = 0, Barbs = 1 };

    ParticleGrid();
    virtual ~ParticleGrid();
    ParticleGrid(const ParticleGrid&) = delete;
    ParticleGrid& operator=(const ParticleGrid&) = delete;

    // Builds both programs and the sprite textures from the resources'
    // arrowsDir (mode Arrows) or windBarbsDir (mode Barbs). A sprite file that
    // is missing or malformed gives an error line naming it and leaves its
    // cell of the atlas black; the other sprites are drawn.
    void init(OGL::Context* context, int mode);
    // The false-colours program when the state has a colormap, else the
    // uniform-colour one; GL state, textures and the configuration's uniforms.
    void bind(OGL::Context* context, const RenderingState* state);
    // The data set's field, from its VectorFieldData.
    void draw(OGL::Context* context, DataSet* dataSet);
    // The sprite geometry of a data set, stored in it; when it is added to the scene.
    static void buildVectorFieldData(OGL::Context* context, DataSet& dataSet);

    // Both programs built.
    bool ready() const;

    // The atlas layout for n sprites of 128 x 128: its side, the pixel origin
    // of sprite k and its rectangle in texture coordinates (uMin, vMin, uMax,
    // vMax), inset by one pixel.
    static int atlasSide(int sprites);
    static glm::ivec2 spriteOrigin(int k, int sprites);
    static glm::vec4 spriteRect(int k, int sprites);

    OGL::Context* context = nullptr;
    ProgramHolder colorProgram;
    ProgramHolder falseColorsProgram;
    ProgramHolder* currentProgram = nullptr; // chosen by the last bind
    OGL::Texture* spriteRects = nullptr;     // owned
    OGL::Texture* spriteAtlas = nullptr;     // owned
    int convention = 1;
};

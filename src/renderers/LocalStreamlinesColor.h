#pragma once

#include "renderers/ColorRenderer.h"
#include "renderers/StreamlinePhysics.h"
#include "renderers/StreamlinesRenderer.h"

class IWorldVisibility;

// Streamlines of a local data set in the configuration's colour, fading from
// the head of each trail to its tail.
class LocalStreamlinesColor final : public StreamlinesRenderer<ColorRenderer> {
public:
    explicit LocalStreamlinesColor(IWorldVisibility* worldVisibility) : _visibility(worldVisibility) {}

    void init(OGL::Context* context) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    LocalStreamlinePhysics physics;

private:
    IWorldVisibility* _visibility; // not owned
};

#pragma once

#include "renderers/FalseColorsRenderer.h"
#include "renderers/StreamlinePhysics.h"
#include "renderers/StreamlinesRenderer.h"

class IWorldVisibility;

// Streamlines of a local data set coloured by the speed under each point
// through the colormap, fading from the head of each trail to its tail.
class LocalStreamlinesFalseColors final : public StreamlinesRenderer<FalseColorsRenderer> {
public:
    explicit LocalStreamlinesFalseColors(IWorldVisibility* worldVisibility) : _visibility(worldVisibility) {}

    void init(OGL::Context* context) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    LocalStreamlinePhysics physics;

private:
    IWorldVisibility* _visibility; // not owned
};

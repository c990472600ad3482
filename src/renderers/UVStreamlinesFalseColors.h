#pragma once

#include "renderers/FalseColorsRenderer.h"
#include "renderers/StreamlinePhysics.h"
#include "renderers/StreamlinesRenderer.h"

// Streamlines of a global data set coloured by the speed under each point
// through the colormap, fading from the head of each trail to its tail.
// Nothing happens while no part of the data set is in view.
class UVStreamlinesFalseColors final : public StreamlinesRenderer<FalseColorsRenderer> {
public:
    void init(OGL::Context* context) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    UVStreamlinePhysics physics;
};

#pragma once

#include "renderers/ColorRenderer.h"
#include "renderers/StreamlinePhysics.h"
#include "renderers/StreamlinesRenderer.h"

// Streamlines of a global data set in the configuration's colour, fading from
// the head of each trail to its tail. Nothing happens while no part of the
// data set is in view.
class UVStreamlinesColor final : public StreamlinesRenderer<ColorRenderer> {
public:
    void init(OGL::Context* context) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    UVStreamlinePhysics physics;
};

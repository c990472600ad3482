#pragma once

#include "renderers/ColorRenderer.h"
#include "renderers/ParticleGridRenderer.h"

// A vector field as wind barbs, in one colour.
class BarbsColor final : public ParticleGridRenderer<ColorRenderer, ParticleGrid::Barbs> {};

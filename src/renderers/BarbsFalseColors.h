#pragma once

#include "renderers/FalseColorsRenderer.h"
#include "renderers/ParticleGridRenderer.h"

// A vector field as wind barbs, coloured by the speed through the colormap.
class BarbsFalseColors final : public ParticleGridRenderer<FalseColorsRenderer, ParticleGrid::Barbs> {};

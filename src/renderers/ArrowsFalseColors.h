#pragma once

#include "renderers/FalseColorsRenderer.h"
#include "renderers/ParticleGridRenderer.h"

// A vector field as arrows, coloured by the speed through the colormap.
class ArrowsFalseColors final : public ParticleGridRenderer<FalseColorsRenderer, ParticleGrid::Arrows> {};

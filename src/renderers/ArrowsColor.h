#pragma once

#include "renderers/ColorRenderer.h"
#include "renderers/ParticleGridRenderer.h"

// A vector field as arrows, in one colour.
class ArrowsColor final : public ParticleGridRenderer<ColorRenderer, ParticleGrid::Arrows> {};

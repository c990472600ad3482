/*
 * Stretches a colour image in two steps. bind sets the pass-wide matrix, clamped contrast range
 * and opacity from the rendering state. draw sets each image's scale, offset, factor and raw-value
 * span per channel before the image draws.
 */
#include "renderers/RasterRGB.h"

#include "globe/DataSet.h"
#include "renderers/PassState.h"
#include "renderers/RasterUniforms.h"
#include "renderers/RenderingState.h"

#include <glm/common.hpp>

void RasterRGB::init(OGL::Context* context)
{
    _program.create(context, "vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex_rgb.fs");
    _mvpLocation = _program.location("mvp");
    _rangeMinLocation = _program.location("rangeMin");
    _rangeMaxLocation = _program.location("rangeMax");
    _alphaLocation = _program.location("alpha");
    _scaleFactorLocation = _program.location("scaleFactor");
    _offsetLocation = _program.location("offset");
    _multiplicatorLocation = _program.location("multiplicator");
    _rangeLocation = _program.location("range");
}

void RasterRGB::bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state)
{
    // A null state draws with the defaults, range 0 to 0 and opacity 1.
    const RenderingState& s = state != nullptr ? *state : RenderingState{};
    setPassState(context, true, false);
    _program.bind(context);
    _program.set(_mvpLocation, mvp);
    // Example: rangeMin -0.2 and rangeMax 1.5 reach the shader as (0, 1).
    _program.set(_rangeLocation, glm::vec2(glm::clamp(s.rangeMin, 0.f, 1.f), glm::clamp(s.rangeMax, 0.f, 1.f)));
    _program.set(_alphaLocation, s.opacity);
}

void RasterRGB::draw(OGL::Context* context, Pickable* entity)
{
    auto* dataSet = dynamic_cast<DataSet*>(entity);
    if (!_program.valid() || dataSet == nullptr)
        return;
    glm::vec3 scale = firstThree(dataSet->scaleFactors, dataSet->channels);
    glm::vec3 offset = firstThree(dataSet->offsets, dataSet->channels);
    _program.set(_multiplicatorLocation, dataSet->glFactor);
    _program.set(_scaleFactorLocation, scale);
    _program.set(_offsetLocation, offset);
    // Raw value 0 maps to the offset; with offset 10 and scale 0.5 the span is 10 to 137.
    _program.set(_rangeMinLocation, offset);
    // Raw values 0 to 254 span each channel's stretch.
    _program.set(_rangeMaxLocation, offset + 254.f * scale);
    dataSet->draw(context);
}

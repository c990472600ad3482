/*
 * Writes a colour image's three physical values for read-back. init builds the program and keeps
 * its mvp location. bind sets the pass state, the program and the matrix once per pass. draw sets
 * the per-image uniforms by name, then the data set draws itself.
 */
#include "renderers/RGBRaw.h"

#include "globe/DataSet.h"
#include "renderers/PassState.h"
#include "renderers/RasterUniforms.h"

void RGBRaw::init(OGL::Context* context)
{
    _program.create(context, "vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex_rgb_raw.fs");
    _mvpLocation = _program.location("mvp");
}

void RGBRaw::bind(OGL::Context* context, const glm::mat4* mvp)
{
    setPassState(context, true, false);
    _program.bind(context);
    _program.set(_mvpLocation, mvp);
}

void RGBRaw::draw(OGL::Context* context, Pickable* entity)
{
    // Only a DataSet carries the factor, scale factors and offsets, so any other entity draws
    // nothing.
    auto* dataSet = dynamic_cast<DataSet*>(entity);
    if (!_program.valid() || dataSet == nullptr)
        return;
    _program.setNamed("multiplicator", dataSet->glFactor);
    _program.setNamed("scaleFactor", firstThree(dataSet->scaleFactors, dataSet->channels));
    _program.setNamed("offset", firstThree(dataSet->offsets, dataSet->channels));
    dataSet->draw(context);
}

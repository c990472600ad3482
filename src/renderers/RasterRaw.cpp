/*
 * Writes a raster's physical values for read-back. bind sets the pass state, the program and the
 * matrix. draw sets the per-channel raster uniforms from each DataSet and draws it, skipping any
 * other entity.
 */
#include "renderers/RasterRaw.h"

#include "globe/DataSet.h"
#include "renderers/PassState.h"
#include "renderers/RasterUniforms.h"

void RasterRaw::init(OGL::Context* context)
{
    _program.create(context, "vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex.fs");
    _mvpLocation = _program.location("mvp");
}

void RasterRaw::bind(OGL::Context* context, const glm::mat4* mvp)
{
    // Values must reach the target as they are, not mixed with what lies below.
    setPassState(context, false, false);
    _program.bind(context);
    _program.set(_mvpLocation, mvp);
}

void RasterRaw::draw(OGL::Context* context, Pickable* entity)
{
    auto* dataSet = dynamic_cast<DataSet*>(entity);
    if (!_program.valid() || dataSet == nullptr)
        return;
    setRasterUniforms(_program, *dataSet);
    dataSet->draw(context);
}

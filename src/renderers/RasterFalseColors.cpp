/*
 * Draws a raster through the colormap: draw fills the raster uniforms from the DataSet, then the
 * data set draws itself.
 */
#include "renderers/RasterFalseColors.h"

#include "globe/DataSet.h"
#include "renderers/RasterUniforms.h"

void RasterFalseColors::init(OGL::Context* context)
{
    createProgram(context, "vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex_false_colors.fs");
}

void RasterFalseColors::draw(OGL::Context* context, Pickable* entity)
{
    // Entities that are not DataSets are skipped.
    auto* dataSet = dynamic_cast<DataSet*>(entity);
    if (!_program.valid() || dataSet == nullptr)
        return;
    setRasterUniforms(_program, *dataSet);
    dataSet->draw(context);
}

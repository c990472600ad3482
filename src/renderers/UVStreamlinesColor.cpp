/*
 * Draws a data set's streamlines in one colour: the trail program and the physics are set up once,
 * then each draw advances the particles and sets the colour uniforms.
 */
#include "renderers/UVStreamlinesColor.h"

void UVStreamlinesColor::init(OGL::Context* context)
{
    createTrailProgram(context, "vertex_rendering_spherical_uv_streamline.vs");
    physics.init(context);
}

void UVStreamlinesColor::draw(OGL::Context* context, Pickable* entity)
{
    auto* dataSet = dynamic_cast<DataSet*>(entity);
    StreamlinesData* data = drawableData(dataSet);
    if (data == nullptr || dataSet->visibleRegions.empty())
        return;
    const glm::vec2 size(static_cast<float>(dataSet->gcpCols), static_cast<float>(dataSet->gcpRows));
    animate(
        context, *data,
        [&] {
            physics.respawn(context, *data, *dataSet);
            physics.run(context, *data, *dataSet, _state->rangeMax);
        },
        [&] {
            _program.setNamed("fillColor", _state->color);
            _program.setNamed("size", size);
            // The size of one grid cell in texture units, so a 360 by 180 grid gives (1/360,
            // 1/180).
            _program.setNamed("texelSize", 1.f / size);
            context->bindTexture(0, data->positionsTexture);
        });
}

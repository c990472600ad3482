/*
 * Sets up the local streamline trail program and initialises its physics with the world
 * visibility. Each draw hands animate two steps: one respawns and advances the particles up to the
 * range maximum, the other sets the uniform colour and binds the mesh's first texture.
 */
#include "renderers/LocalStreamlinesColor.h"

void LocalStreamlinesColor::init(OGL::Context* context)
{
    createTrailProgram(context, "vertex_rendering_spherical_local_streamline.vs");
    physics.init(context, _visibility);
}

void LocalStreamlinesColor::draw(OGL::Context* context, Pickable* entity)
{
    auto* dataSet = dynamic_cast<DataSet*>(entity);
    StreamlinesData* data = drawableData(dataSet);
    if (data == nullptr)
        return;
    animate(
        context, *data,
        [&] {
            physics.respawn(*data);
            physics.run(context, *data, *dataSet, _state->rangeMax);
        },
        [&] {
            _program.setNamed("fillColor", _state->color);
            context->bindTexture(0, dataSet->mesh->textures.at(0));
        });
}

/*
 * Sets up the false-colour local streamline program and its physics, then draws the data set's
 * trails through animate. One step respawns and advances the particles, and the other uploads what
 * the shader needs to map a sampled value to the colormap: the value decoding factors, the bounds
 * and the range.
 */
#include "renderers/LocalStreamlinesFalseColors.h"

void LocalStreamlinesFalseColors::init(OGL::Context* context)
{
    createTrailProgram(context, "vertex_rendering_spherical_local_streamline_false_colors.vs");
    physics.init(context, _visibility);
}

void LocalStreamlinesFalseColors::draw(OGL::Context* context, Pickable* entity)
{
    auto* dataSet = dynamic_cast<DataSet*>(entity);
    StreamlinesData* data = drawableData(dataSet);
    if (data == nullptr)
        return;
    // The first tile carries the data set's bounds in radians, and a default Tile stands in when
    // there is none.
    const Tile bounds = dataSet->tiles.empty() ? Tile{} : *dataSet->tiles.front();
    animate(
        context, *data,
        [&] {
            physics.respawn(*data);
            physics.run(context, *data, *dataSet, _state->rangeMax);
        },
        [&] {
            // The inversion is passed as a sign, -1 or 1, rather than a flag.
            _program.setNamed("bboxYInverted", dataSet->yInverted ? -1.f : 1.f);
            _program.setNamed("scaleFactor", leading(dataSet->scaleFactors, dataSet->channels));
            _program.setNamed("offset", leading(dataSet->offsets, dataSet->channels));
            _program.setNamed("glFactor", dataSet->glFactor);
            // The order is west, north, east, south, the order in which the tile stores its edges.
            _program.setNamed("bbox", glm::vec4(bounds.west, bounds.north, bounds.east, bounds.south));
            _program.setNamed("range", glm::vec2(_state->rangeMin, _state->rangeMax));
            context->bindTexture(0, dataSet->mesh->textures.at(0));
            context->bindTexture(1, _state->colormapTexture);
        });
}

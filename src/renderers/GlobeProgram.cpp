/*
 * Builds a globe pass program from the shared ray-casting vertex file and a pass-specific fragment
 * file, caching six camera uniform locations. Each bind then sets the pass state, binds the
 * program and uploads the context's current transforms to those locations, so create must run
 * before bind.
 */
#include "renderers/GlobeProgram.h"

#include "gl/Context.h"
#include "gl/Transforms.h"
#include "renderers/PassState.h"
#include "renderers/ProgramHolder.h"

void GlobeProgram::create(ProgramHolder& program, OGL::Context* context, const std::string& fragmentFile)
{
    program.create(context, "vertex_raycasting.vs", fragmentFile);
    // Locations are looked up once here; until create runs, every location keeps its -1 default.
    _mvpLocation = program.location("mvp");
    _eyePositionLocation = program.location("eyePosition");
    _modelLocation = program.location("model");
    _projectionLocation = program.location("projection");
    _viewLocation = program.location("view");
    _inverseModelLocation = program.location("inv_model");
}

void GlobeProgram::bind(ProgramHolder& program, OGL::Context* context) const
{
    setPassState(context, false, true);
    program.bind(context);
    // Without transforms the program stays bound and keeps whatever camera values it last
    // received.
    if (context->transforms == nullptr)
        return;
    const Transforms& t = *context->transforms;
    program.set(_mvpLocation, t.modelViewProjection);
    program.set(_eyePositionLocation, t.eye);
    program.set(_modelLocation, t.model);
    program.set(_projectionLocation, t.projection);
    program.set(_viewLocation, t.view);
    program.set(_inverseModelLocation, t.inverseModel);
}

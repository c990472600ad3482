/*
 * Shared setup of the picking renderers: subclasses build the program in their own init, and bind
 * turns depth writes off, makes the program current and sets its mvp.
 */
#include "renderers/PickingImpl.h"

#include "gl/Context.h"

void PickingImpl::init(OGL::Context* /*context*/)
{
}

void PickingImpl::createProgram(OGL::Context* context, const std::string& vertexFile,
                                const std::string& fragmentFile)
{
    _program.create(context, vertexFile, fragmentFile, false);
    _mvpLocation = _program.location("mvp");
    _colorLocation = _program.location("color");
}

void PickingImpl::bind(OGL::Context* context, const glm::mat4* mvp)
{
    context->setDepthMask(false);
    _program.use();
    _program.set(_mvpLocation, mvp);
}

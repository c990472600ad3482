/*
 * Creates the shader catalogue and transforms each context owns, deletes both with it, and answers
 * getInteger with -1.
 */
#include "gl/Context.h"

#include "gl/ShaderManager.h"
#include "gl/Transforms.h"

namespace OGL {

Context::Context() : shaderManager(new ShaderManager(this)), transforms(new Transforms) {}

Context::~Context()
{
    delete transforms;
    delete shaderManager;
}

int Context::getInteger(int /*which*/)
{
    return -1;
}

} // namespace OGL

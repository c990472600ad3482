/*
 * Connects a program to a ProgramBindHelper: setup, run once after linking, fills the helper from
 * the program's active names, and bindProgram applies the helper each time the program is drawn.
 */
#include "gl/ProgramBindings.h"

#include "gl/Context.h"

#include "gl/Program.h"
#include "gl/ProgramBindHelper.h"

#include <string>

void setupProgramBindings(OGL::ProgramBindHelper& bindings, OGL::Program* program)
{
    bindings.program = program;
    if (program == nullptr)
        return;
    // The sampler uniforms are set on the program in use, so the program must be bound first.
    program->bind();
    for (int unit = 0; unit < 8; ++unit) {
        std::string name = "texture" + std::to_string(unit);
        int location = program->uniformLocation(name.c_str());
        if (location != -1) {
            program->setUniformInt(location, unit);
            // A program with only texture0 and texture2 gets samplers for units 0 and 2, their
            // textures null until a renderer sets them.
            bindings.samplers.push_back({nullptr, unit});
        }
    }
    int location = program->attributeLocation("position");
    if (location != -1) {
        bindings.hasPosition = true;
        bindings.positionLocation = location;
        program->bindAttributeLocation(0, "position");
    }
    location = program->attributeLocation("texCoord");
    if (location != -1) {
        bindings.hasTexCoord = true;
        bindings.texCoordLocation = location;
        program->bindAttributeLocation(1, "texCoord");
    }
    location = program->uniformLocation("mvp");
    if (location != -1) {
        bindings.hasMvp = true;
        bindings.mvpLocation = location;
    }
    bindings.afterSetup();
    program->unbind();
}

void bindProgram(OGL::ProgramBindHelper& bindings, OGL::Context* context)
{
    if (bindings.program != nullptr)
        bindings.program->bind();
    for (const OGL::ProgramBindHelper::Sampler& sampler : bindings.samplers) {
        if (sampler.texture != nullptr)
            context->bindTexture(static_cast<unsigned>(sampler.unit), sampler.texture);
    }
    bindings.afterBind(context);
}

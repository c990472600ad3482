#pragma once

namespace OGL {
class Context;
class Program;
class ProgramBindHelper;
} // namespace OGL

// Gives the linked program its standard sampler units ("texture0" to
// "texture7" on units 0 to 7) and records in bindings the locations of
// "position", "texCoord" and "mvp" as the program reports them. "position" and
// "texCoord" are also bound to 0 and 1, which only a later link applies.
void setupProgramBindings(OGL::ProgramBindHelper& bindings, OGL::Program* program);

// Binds the program, each sampler's texture that is set on its unit, then runs
// the helper's afterBind: how every renderer binds its program.
void bindProgram(OGL::ProgramBindHelper& bindings, OGL::Context* context);

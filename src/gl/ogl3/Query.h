#pragma once

#include "gl/Query.h"

#include <GL/glew.h>

namespace OGL3 {

// Its destructor leaves the GL name alone: the owner calls destroy.
class Query : public OGL::Query {
public:
    void create() override;
    void destroy() override;
    void begin(OGL::QueryKind queryKind) override;
    void end() override;
    uint32_t result() override;

private:
    GLenum _target = GL_SAMPLES_PASSED;
};

} // namespace OGL3

/*
 * Declares the GL 3 triangle-mesh helper and driver-info logging.
 */
#pragma once

#include "gl/Utils.h"

namespace OGL3 {

class UtilsGL3 : public OGL::Utils {
public:
    OGL::Mesh* createTriangleMesh(OGL::Context* context) override;
    void logInfo() override;
};

} // namespace OGL3

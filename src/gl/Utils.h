#pragma once

namespace OGL {

class Context;
class Mesh;

class Utils {
public:
    virtual ~Utils() = default;

    // One triangle of three points at the origin, drawn as arrays.
    virtual Mesh* createTriangleMesh(Context* context) = 0;
    // Logs the GL implementation's vendor, renderer, versions, limits and extensions.
    virtual void logInfo() = 0;
};

} // namespace OGL

#pragma once

#include <cstdint>
#include <memory>

namespace OGL {
class Context;
class Mesh;
}
class DataSet;

// The sprite geometry of one data set drawn as arrows or wind barbs: six
// vertices per ground control point, in GCP order, each with the GCP's place
// on the unit sphere (attribute 0), its coordinate in the data image
// (attribute 1) and its corner of the sprite square (attribute 2), drawn as
// triangles. Owned by the data set; main thread only (GL objects).
class VectorFieldData {
public:
    VectorFieldData();
    ~VectorFieldData();
    VectorFieldData(const VectorFieldData&) = delete;
    VectorFieldData& operator=(const VectorFieldData&) = delete;

    // Null for a data set without ground control points.
    static std::unique_ptr<VectorFieldData> build(OGL::Context* context, const DataSet& dataSet);

    // The vertex array bound, the triangles drawn, the vertex array unbound.
    void draw();

    std::unique_ptr<OGL::Mesh> mesh;
    uint32_t vertexCount = 0;
};

#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

class DataSet;
class ProgramHolder;

// The per-data uniforms of a raster, looked up by name: "scaleFactor" and
// "offset" (vec4, channels beyond the data's at 0), "glFactor" and "channels".
void setRasterUniforms(ProgramHolder& program, const DataSet& dataSet);

// The first three per-channel values of a colour image; channels the data set
// does not have are 0.
glm::vec3 firstThree(const std::vector<float>& values, uint32_t channels);

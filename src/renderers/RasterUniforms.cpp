/*
 * Fills a raster's per-channel uniforms from a DataSet. leading copies the first values of a
 * per-channel array into a vector and leaves the rest at zero; it serves both the vec4 raster
 * uniforms and the vec3 of colour images.
 */
#include "renderers/RasterUniforms.h"

#include "globe/DataSet.h"
#include "renderers/ProgramHolder.h"

#include <glm/vec4.hpp>

#include <algorithm>

namespace {

// A texture holds at most four channels; the arrays may be shorter than channels.
template <typename Vector>
Vector leading(const std::vector<float>& values, uint32_t channels)
{
    Vector result(0.f);
    // Example: 2 channels, 3 values, a vec4: count is 2, giving (v0, v1, 0, 0).
    size_t count = std::min({size_t{channels}, values.size(), size_t{Vector::length()}});
    for (size_t i = 0; i < count; ++i)
        result[static_cast<typename Vector::length_type>(i)] = values[i];
    return result;
}

} // namespace

void setRasterUniforms(ProgramHolder& program, const DataSet& dataSet)
{
    program.setNamed("scaleFactor", leading<glm::vec4>(dataSet.scaleFactors, dataSet.channels));
    program.setNamed("offset", leading<glm::vec4>(dataSet.offsets, dataSet.channels));
    program.setNamed("glFactor", dataSet.glFactor);
    // The channel count is sent as it is, while the arrays stop at four.
    program.setNamed("channels", static_cast<unsigned>(dataSet.channels));
}

glm::vec3 firstThree(const std::vector<float>& values, uint32_t channels)
{
    return leading<glm::vec3>(values, channels);
}

#pragma once

#include <cstdint>
#include <vector>

namespace Vorlanex {

// The description of one value buffer. Physical value = raw x scale factor + offset.
struct BucketInfo {
    enum DataType : uint32_t { UInt8 = 1, Float32 = 4 };

    uint8_t channels = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t dataType = 0; // 4: 32-bit floats; any other value: one byte per sample
    std::vector<float> offsets;      // one per channel
    std::vector<float> scaleFactors; // one per channel
    std::vector<float> fillValues;   // one per channel: raw values that stand for missing data

    uint32_t bytesPerSample() const { return dataType == Float32 ? 4 : 1; }
};

} // namespace Vorlanex

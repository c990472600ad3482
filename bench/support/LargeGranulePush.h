#pragma once

#include "protocol/ControlClient.h"
#include "protocol/ControlServerStack.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vorlanex::BenchSupport {

// A framed AddGranule of one 16384 x 8192 float field (512 MiB) to
// "bench://large", a day after the in-process server's first day. The field
// itself is given back before this returns: only the request stays in memory.
inline std::string largeGranulePush()
{
    constexpr uint32_t width = 16384;
    constexpr uint32_t height = 8192;
    const uint64_t start = (TestSupport::ControlServerStack::lower + 86400) * 1000;
    const std::vector<float> values(size_t{width} * height, 1.f);
    return TestSupport::ControlClient::framed(TestSupport::addGranuleRequest(
        40, 1, "bench://large", width, height, values, start, start + 86400 * 1000));
}

} // namespace Vorlanex::BenchSupport

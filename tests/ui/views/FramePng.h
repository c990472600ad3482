#pragma once

#include "UIFixture.h"

#include <string>

namespace ViewTests {

// Writes a frame read back from the window as an RGB PNG file, top row
// first; false when the file cannot be written.
bool saveFramePng(const UITestSupport::FramePixels& frame, const std::string& path);

} // namespace ViewTests

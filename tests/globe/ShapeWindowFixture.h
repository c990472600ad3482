#pragma once

#include "engine/ColormapManager.h"
#include "gl/RendererResources.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "runtime/Settings.h"
#include "runtime/SinkEventHandler.h"
#include "runtime/WindowGLFW.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ShapeTests {

// A real window of kSize x kSize pixels with the globe view in its frame and
// input chain, driven by events sent through the X server: every press, move
// and key reaches the view through GLFW's callbacks, as the user's do. The
// globe image is blue but for a red square around longitude 0, latitude 0,
// which faces the camera.
class ShapeWindowTest : public ::testing::Test {
protected:
    static constexpr int kSize = 256;

    void SetUp() override;
    void TearDown() override;

    // Runs frames (each draws, swaps and polls the window's events) until the
    // condition holds; false after many frames.
    bool framesUntil(const std::function<bool()>& condition, int frames = 200);
    // The pointer moves to (x, y), window pixels from the top-left corner,
    // and the view has seen it.
    void moveTo(int x, int y, unsigned modifiers = 0);
    // A press and a release of an X button (1 left, 2 middle, 3 right) at (x, y).
    void click(unsigned button, int x, int y, unsigned modifiers = 0);
    // A key pressed and released, then a frame to deliver it.
    void type(unsigned keycode, unsigned modifiers = 0);
    // Moves over (x, y) and waits until the pick under it has been collected.
    void hover(int x, int y);
    // One frame drawn into the back buffer; the pixel at (x, y) from the top-left.
    std::array<int, 3> pixel(int x, int y);
    // Whether a pixel within radius of (x, y) has that colour (within 8 per channel).
    bool colourNear(int x, int y, const std::array<int, 3>& colour, int radius = 3);
    // The point of the globe under window pixel (x, y).
    glm::vec3 globePoint(int x, int y);
    // The window pixel (from the top-left) where a point of the sphere shows.
    glm::ivec2 windowOf(const glm::vec3& point);
    // Where the great-circle arc between the globe points under two pixels
    // passes half-way: arcs bow towards the poles on screen.
    glm::ivec2 arcMiddle(int x0, int y0, int x1, int y1);

    Vorlanex::TestSupport::LogCapture log;
    Vorlanex::TestSupport::TempDir dir;
    Vorlanex::Settings settings;
    Vorlanex::WindowGLFW window;
    Vorlanex::SinkEventHandler sink;
    Vorlanex::ColormapManager colormaps;
    RendererResources resources;
    std::unique_ptr<MapRenderer> renderer;
    MapMain* map = nullptr;
    // What the view told, in order.
    std::vector<Vorlanex::RenderableId> added;
    std::vector<Vorlanex::RenderableId> removed;
    std::vector<std::pair<Vorlanex::RenderableId, bool>> picks;
};

// The ids of the local collections' shapes, as the application writes them.
const Vorlanex::RenderableId kFirstPolygon{true, 1, 1, 1, 1, 0};
const Vorlanex::RenderableId kFirstPolyline{true, 1, 2, 1, 1, 0};

} // namespace ShapeTests

/*
 * Sets up a hidden GLFW window with a MapRenderer in both its draw list and its event chain. It
 * then gives tests helpers that send X events, run frames until the view has caught up, and read
 * pixels back. Every input helper waits through framesUntil, because events reach the view only
 * when a frame polls them. The add, remove and pick callbacks set in SetUp append to the fixture's
 * vectors, so tests read the view's reports in order. Screen helpers take top-left pixel
 * coordinates and flip y wherever OpenGL or the projection count from the bottom.
 */
#include "ShapeWindowFixture.h"

#include "GLFixture.h"
#include "XEvents.h"

#include "globe/EditionManager.h"
#include "globe/ExtractionSupport.h"
#include "globe/IScene.h"
#include "globe/PickingTarget.h"
#include "globe/SelectionManager.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <string>

namespace ShapeTests {

namespace {

// A binary PPM of 360 x 180 pixels, one per degree, blue but for a red square
// of 20 degrees around longitude 0, latitude 0.
std::string writeWorldMap(Vorlanex::TestSupport::TempDir& dir)
{
    // Rows run top to bottom and columns left to right, three bytes per pixel, so the red block
    // covers columns 170 to 189 and rows 80 to 99, 20 pixels each way.
    std::string pixels;
    for (int row = 0; row < 180; ++row) {
        for (int column = 0; column < 360; ++column) {
            bool centre = column >= 170 && column < 190 && row >= 80 && row < 100;
            pixels += centre ? std::string("\xff\x00\x00", 3) : std::string("\x00\x00\xff", 3);
        }
    }
    // The P6 header gives width, height and the maximum sample value; the returned path is what
    // the renderer is later told to load as its world map.
    return dir.write("world.ppm", "P6\n360 180\n255\n" + pixels);
}

} // namespace

void ShapeWindowTest::SetUp()
{
    settings.glRenderer = "OpenGL3";
    settings.glContextMajor = 3;
    settings.glContextMinor = 3;
    ASSERT_TRUE(window.init(settings));
    // Unmapped, so that no other window of the display takes its focus or
    // its pointer; X delivers what is sent to it all the same.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The visibility hint is set between init and createWindow because GLFW applies hints to the
    // next window it creates.
    ASSERT_TRUE(window.createWindow(kSize, kSize)) << "no window (is DISPLAY set?)";

    resources.shadersDir = GLTestSupport::shadersDir();
    resources.arrowsDir = std::string(VORLANEX_DEMO_WORKSPACE) + "/images/arrows/pgm/";
    resources.windBarbsDir = std::string(VORLANEX_DEMO_WORKSPACE) + "/images/windBarbs/pgm/";
    // A fresh world map is written into this test's temporary directory, so the globe image never
    // comes from the workspace.
    resources.worldMapPath = writeWorldMap(dir);
    renderer = std::make_unique<MapRenderer>();
    // colormaps and resources are fixture members passed by address, so they outlive the renderer
    // that holds them.
    ASSERT_TRUE(renderer->initialize("OpenGL3", kSize, kSize, &colormaps, &resources, 1.f));
    map = renderer->map.get();
    ShapeDrawing& shapes = *map->shapeDrawing;
    // The polygon and polyline ids come from the header's constants, used both as variable and as
    // template.
    shapes.polygonVariable = kFirstPolygon;
    shapes.polygonTemplate = kFirstPolygon;
    shapes.polylineVariable = kFirstPolyline;
    shapes.polylineTemplate = kFirstPolyline;
    map->setUserShapeAddedCallback([this](const Vorlanex::RenderableId& id) { added.push_back(id); });
    map->setUserShapeRemovedCallback([this](const Vorlanex::RenderableId& id) { removed.push_back(id); });
    map->setPickingCallback(
        [this](const Vorlanex::RenderableId& id, const bool& selected) { picks.emplace_back(id, selected); });
    // The renderer is registered for drawing and for input; the sink comes after it in the handler
    // chain.
    window.addRenderer(renderer.get());
    window.addEventHandler(renderer.get());
    window.addEventHandler(&sink);
    // One frame before any test runs, so the view has drawn once and polled the window.
    ASSERT_TRUE(window.frame());
}

void ShapeWindowTest::TearDown()
{
    // The renderer goes before the window, while the window's GL context still exists.
    renderer.reset();
    // GLFW stays initialised: terminating it unloads Mesa's driver, whose
    // caches LeakSanitizer would then report.
    window.destroy();
}

bool ShapeWindowTest::framesUntil(const std::function<bool()>& condition, int frames)
{
    // The condition is checked before each frame and once more after the last. A condition already
    // true costs no frame, and the default of 200 runs at most 200 frames.
    for (int i = 0; i < frames; ++i) {
        if (condition())
            return true;
        window.frame();
    }
    return condition();
}

void ShapeWindowTest::moveTo(int x, int y, unsigned modifiers)
{
    XEvents::sendMotion(window.glfwWindow(), x, y, modifiers);
    // The view's own cursor reaching (x, y) shows the motion has been polled and handled; if it
    // never does, the failure message names the target.
    EXPECT_TRUE(framesUntil([&] { return map->cursor == glm::ivec2(x, y); })) << "the move to " << x << ", " << y;
}

void ShapeWindowTest::click(unsigned button, int x, int y, unsigned modifiers)
{
    // The pointer moves first, so the view's cursor is at the press point before the buttons
    // arrive.
    moveTo(x, y, modifiers);
    XEvents::sendButtonAt(window.glfwWindow(), button, true, x, y, modifiers);
    XEvents::sendButtonAt(window.glfwWindow(), button, false, x, y, modifiers);
    // Press and release are both queued before this frame polls them.
    window.frame();
}

void ShapeWindowTest::type(unsigned keycode, unsigned modifiers)
{
    XEvents::typeKey(window.glfwWindow(), keycode, modifiers);
    window.frame();
}

void ShapeWindowTest::hover(int x, int y)
{
    // GLFW drops a move to where the pointer already is: come from next door.
    moveTo(x + 1, y);
    moveTo(x, y);
    // A pick started with the move is collected by a later frame.
    auto settled = [this] {
        // Settled only once selection, edition and the picking target are all idle.
        return !map->selectionManager->busy && !map->editionManager->busy && !map->pickingTarget->pending;
    };
    EXPECT_TRUE(framesUntil(settled));
}

std::array<int, 3> ShapeWindowTest::pixel(int x, int y)
{
    renderer->render();
    unsigned char rgba[4] = {0, 0, 0, 0};
    // OpenGL counts rows from the bottom: with kSize 256, y = 0 reads GL row 255. Alpha is read
    // and dropped.
    glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

bool ShapeWindowTest::colourNear(int x, int y, const std::array<int, 3>& colour, int radius)
{
    renderer->render();
    // With radius 3 the block is 7 x 7 = 49 pixels, 196 bytes of RGBA, centred on the flipped y.
    const int side = 2 * radius + 1;
    std::vector<unsigned char> rgba(static_cast<size_t>(side * side * 4));
    glReadPixels(x - radius, kSize - 1 - y - radius, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int k = 0; k < side * side; ++k) {
        bool same = true;
        for (int c = 0; c < 3; ++c)
            same = same && std::abs(rgba[static_cast<size_t>(k * 4 + c)] - colour[static_cast<size_t>(c)]) <= 8;
        if (same)
            return true;
    }
    return false;
}

glm::vec3 ShapeWindowTest::globePoint(int x, int y)
{
    glm::vec3 point(0.f);
    // Off the globe the point stays at the origin and the expectation fails.
    EXPECT_TRUE(map->scene->screenToGlobe(map->viewport, {x, y}, point)) << x << ", " << y << " is off the globe";
    return point;
}

glm::ivec2 ShapeWindowTest::windowOf(const glm::vec3& point)
{
    const glm::mat4 m = ExtractionSupport::cameraMatrix(map->context.get(), *map->scene);
    glm::vec2 window(-1.f);
    EXPECT_TRUE(ExtractionSupport::windowPosition(m, map->viewport, point, window));
    // Components are truncated to int, then y is flipped from the bottom-origin window position to
    // the top-left convention.
    return {static_cast<int>(window.x), kSize - 1 - static_cast<int>(window.y)};
}

glm::ivec2 ShapeWindowTest::arcMiddle(int x0, int y0, int x1, int y1)
{
    // For two unit vectors that are not opposite, the normalised sum is the midpoint of the
    // great-circle arc between them; that point is then projected back to the window.
    return windowOf(glm::normalize(globePoint(x0, y0) + globePoint(x1, y1)));
}

} // namespace ShapeTests

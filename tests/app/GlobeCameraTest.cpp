// The camera in the assembled viewer, moved by the user's keys and clicks and
// by the control socket: zooms where the cursor is now, the data, the scale
// and the altitude follow every change of the ground resolution, and the
// drawing keys leave the interface alone.
#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "app/CameraCallbacks.h"
#include "globe/GlobeScene.h"
#include "globe/GlobeManipulator.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "protocol/ControlClient.h"
#include "ui/views/NanoguiCameraControl.h"
#include "ui/widgets/NanoguiScale.h"

#include <nanogui/button.h>
#include <nanogui/label.h>

#include <cmath>
#include <string>

namespace AppTests {
namespace {

using namespace Vorlanex;

std::vector<uint8_t> lookAt(float lon, float lat)
{
    flatbuffers::FlatBufferBuilder builder;
    auto payload = API::CreateLookAt(builder, lon, lat).Union();
    return FramingTest::command(builder, API::OpCode::LookAt, payload, API::Payload::LookAt);
}

std::vector<uint8_t> setAltitude(float metres)
{
    flatbuffers::FlatBufferBuilder builder;
    auto payload = API::CreateSetAltitude(builder, metres).Union();
    return FramingTest::command(builder, API::OpCode::SetAltitude, payload, API::Payload::SetAltitude);
}

class GlobeCameraTest : public AssembledViewer {
protected:
    GlobeScene& scene() { return dynamic_cast<GlobeScene&>(*globe().map->scene); }

    // The globe point under a window pixel, in model space.
    glm::vec3 globePoint(int x, int y)
    {
        glm::vec3 point(0.f);
        EXPECT_TRUE(scene().screenToGlobe(globe().map->viewport, {x, y}, point)) << x << ", " << y;
        return point;
    }

    // Longitude and latitude at the centre of the view, in degrees.
    glm::vec2 viewCentre() { return scene().globeToLonLat(globePoint(kViewerWidth / 2, kViewerHeight / 2)); }

    size_t reevaluations() const { return log.count("Update renderables after spatial change"); }

    // What the camera panel and the renderers show agrees with the camera.
    void expectPanelAndRenderersFollow()
    {
        const float resolution = scene().metersPerPixel(globe().map->viewport);
        EXPECT_EQ(globe().map->context->metresPerPixel, resolution);
        const float altitude = static_cast<float>((scene().getDistance() - 1.f) * CameraCallbacks::earthRadius);
        EXPECT_EQ(tree().cameraPanel->altitudeLabel->caption(), CameraCallbacks::lengthText(altitude, 10000.f));
        EXPECT_EQ(tree().cameraPanel->scale->tooltip(),
                  fmt::format("1 pixel represents {:.0f}m \n(at the center of the screen)", resolution));
    }

    void key(const std::string& keysym)
    {
        tapKey(keysym);
        loopOnce();
    }

};

TEST_F(GlobeCameraTest, PageDownAfterBZoomsOverBrestAndTheDataAndPanelFollowEachKey)
{
    // The cursor rests over the globe, beside the view centre.
    moveMouse(670, 415);
    loopOnce();
    log.clear();

    key("b");
    EXPECT_NEAR(viewCentre().x, -4.48f, 0.05f);
    EXPECT_NEAR(viewCentre().y, 48.4f, 0.05f);
    EXPECT_EQ(reevaluations(), 0u) << "a look elsewhere at the same altitude";
    const glm::vec3 underCursor = globePoint(670, 415);

    key("Next");
    EXPECT_EQ(reevaluations(), 1u);
    expectPanelAndRenderersFollow();
    key("Next");
    EXPECT_EQ(reevaluations(), 2u);
    expectPanelAndRenderersFollow();
    EXPECT_FLOAT_EQ(scene().getDistance(), 2.28f);
    EXPECT_LT(glm::distance(globePoint(670, 415), underCursor), 0.02f) << "the point under the cursor stays";
    EXPECT_NEAR(viewCentre().x, -4.48f, 3.f);
    EXPECT_NEAR(viewCentre().y, 48.4f, 3.f);

    key("Prior");
    EXPECT_EQ(reevaluations(), 3u);
    expectPanelAndRenderersFollow();
}

TEST_F(GlobeCameraTest, ControlRequestsZoomWhereTheCursorIsAndTheDataAndPanelFollowOnce)
{
    ASSERT_TRUE(application.internalWorkers.init(2, &application.internalScheduler));
    ASSERT_TRUE(application.openControlSocket("127.0.0.1", 0));
    const uint16_t port = SocketTest::boundPort(SocketTest::lastServerFd(log));
    TestSupport::ControlClient client;
    ASSERT_TRUE(client.connect(port));
    // Sent after the moves, its reply says that they have run.
    auto sync = [&] {
        ASSERT_TRUE(client.send(FramingTest::command(API::OpCode::GetCurrentDatetime)));
        ASSERT_TRUE(loopUntil([&] { return !client.quiet(0); }));
        std::string reply;
        ASSERT_TRUE(client.readReply(reply));
    };
    // The cursor rests at the centre of the view, where LookAt brings the point.
    moveMouse(kViewerWidth / 2, kViewerHeight / 2);
    loopOnce();
    log.clear();

    ASSERT_TRUE(client.send(lookAt(90.f, 45.f)));
    ASSERT_TRUE(client.send(FramingTest::command(API::OpCode::ZoomIn)));
    sync();
    EXPECT_FLOAT_EQ(scene().getDistance(), 2.6f);
    EXPECT_NEAR(viewCentre().x, 90.f, 0.05f);
    EXPECT_NEAR(viewCentre().y, 45.f, 0.05f);
    EXPECT_EQ(reevaluations(), 1u) << "the zoom, once; the look at the same altitude, never";
    expectPanelAndRenderersFollow();

    ASSERT_TRUE(client.send(setAltitude(1.0e6f)));
    ASSERT_TRUE(client.send(FramingTest::command(API::OpCode::ZoomOut)));
    ASSERT_TRUE(client.send(FramingTest::command(API::OpCode::ResetCamera)));
    sync();
    EXPECT_EQ(reevaluations(), 4u);
    expectPanelAndRenderersFollow();
    EXPECT_FLOAT_EQ(scene().getDistance(), 3.f);
}

// L and P draw the data as outlines or points; the interface, and the globe
// itself, stay as they were (with no data shown, the whole frame).
TEST_F(GlobeCameraTest, TheDrawingKeysLeaveTheInterfaceFilled)
{
    loopOnce();
    const UITestSupport::FramePixels filled = capture();
    ASSERT_EQ(capture().rgba, filled.rgba) << "a still frame";
    const std::pair<const char*, int> keys[] = {{"l", 1}, {"p", 2}, {"f", 0}};
    for (const auto& [keysym, mode] : keys) {
        SCOPED_TRACE(keysym);
        key(keysym);
        EXPECT_EQ(globe().map->dataPolygonMode, mode);
        const UITestSupport::FramePixels frame = capture();
        size_t differing = 0;
        for (size_t i = 0; i < frame.rgba.size(); ++i)
            differing += frame.rgba[i] != filled.rgba[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

// The camera panel's "Prevent rotation on the Z axis": released, the globe
// turns freely; pushed again, north is up. Neither click moves the view.
TEST_F(GlobeCameraTest, ThePreventRotationToggleSwitchesTheWayTheGlobeTurnsAndKeepsTheView)
{
    nanogui::Button* toggle = buttonWithTooltip(*tree().cameraPanel, "Prevent rotation on the Z axis");
    ASSERT_NE(toggle, nullptr);
    GlobeManipulator* trackball = scene().manipulators[0].get();
    GlobeManipulator* thetaPhi = scene().manipulators[1].get();
    ASSERT_EQ(scene().activeManipulator, thetaPhi);
    key("b");
    key("Next");
    const glm::vec2 centre = viewCentre();
    const float distance = scene().getDistance();

    clickOn(*toggle);
    EXPECT_FALSE(toggle->pushed());
    EXPECT_EQ(scene().activeManipulator, trackball);
    EXPECT_NEAR(viewCentre().x, centre.x, 0.05f);
    EXPECT_NEAR(viewCentre().y, centre.y, 0.05f);
    EXPECT_FLOAT_EQ(scene().getDistance(), distance);

    // The grabbed point follows the cursor: a diagonal drag turns the globe
    // about the view axis too, which the north-up mode never does.
    const glm::vec3 grabbed = globePoint(560, 330);
    drag(560, 330, 720, 470);
    loopOnce();
    EXPECT_LT(glm::distance(globePoint(720, 470), grabbed), 0.02f);
    const glm::vec2 turned = viewCentre();
    const glm::vec2 aboveTurned = scene().globeToLonLat(globePoint(kViewerWidth / 2, kViewerHeight / 2 - 100));
    EXPECT_GT(std::abs(aboveTurned.x - turned.x), 1.f) << "rolled: north is no longer straight up";

    clickOn(*toggle);
    EXPECT_TRUE(toggle->pushed());
    EXPECT_EQ(scene().activeManipulator, thetaPhi);
    EXPECT_NEAR(viewCentre().x, turned.x, 0.05f);
    EXPECT_NEAR(viewCentre().y, turned.y, 0.05f);
    EXPECT_FLOAT_EQ(scene().getDistance(), distance);
    // North up: straight above the centre lies the same longitude, further north.
    const glm::vec2 above = scene().globeToLonLat(globePoint(kViewerWidth / 2, kViewerHeight / 2 - 100));
    EXPECT_NEAR(above.x, turned.x, 0.05f);
    EXPECT_GT(above.y, turned.y);

    // Asking for the mode in use changes nothing.
    const glm::quat orientation = thetaPhi->orientation;
    scene().lockZRotation(true);
    EXPECT_EQ(thetaPhi->orientation, orientation);
    EXPECT_EQ(scene().activeManipulator, thetaPhi);
}

} // namespace
} // namespace AppTests

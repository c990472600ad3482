/*
 * Tests the globe camera and its two manipulators against fixed numbers: the camera's perspective
 * frustum, then wheel zoom, distance bounds, picking on the unit sphere, setting longitude and
 * latitude, dragging, look-at and north alignment. Most tests build a Rig. It sets the window size
 * before creating the manipulator and attaches a counter to cameraChangedCallback only after the
 * first updateCamera, so each test starts from a globe of radius 1 seen from (3, 0, 0) with no
 * counted changes. Checks then read the camera's model and view matrices directly, or pick points
 * through CameraManipulator::screenToSphere and compare them with lonLatToCartesian and
 * cartesianToLonLat, which work in radians.
 */
#include "globe/Camera.h"
#include "globe/Ellipsoid.h"
#include "globe/ThetaPhiManipulator.h"
#include "globe/TrackballManipulator.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace {

constexpr float kPi = 3.14159265f;

// Compares each component against one absolute tolerance, so a failure names the axis that is off.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Camera, PerspectiveFillsTheFrustumAndItsCorners)
{
    Camera camera;
    // Looking from (3, 0, 0) at the origin with z up puts the line of sight along -x, so screen
    // right is +y and screen up is +z.
    camera.lookAt({3.f, 0.f, 0.f}, glm::vec3(0.f), {0.f, 0.f, 1.f});
    expectNear(camera.position(), {3.f, 0.f, 0.f});
    camera.setPerspective(800, 600);

    const Frustum& f = *camera.frustum;
    // 800 / 600 = 1.3333334.
    EXPECT_FLOAT_EQ(f.aspect, 1.3333334f);
    // 0.41421357 is tan(22.5 degrees), half of a 45-degree vertical field of view.
    EXPECT_FLOAT_EQ(f.tanHalfFov, 0.41421357f);
    // Each half height is tanHalfFov times the plane's distance: 0.41421357 × 1e-4 = 4.1421357e-5
    // at the near plane and 0.41421357 × 20 = 8.284271 at the far plane.
    EXPECT_FLOAT_EQ(f.nearHalfHeight, 4.1421357e-5f);
    EXPECT_FLOAT_EQ(f.farHalfHeight, 8.284271f);
    EXPECT_FLOAT_EQ(f.farHalfWidth, 8.284271f * 1.3333334f);
    // The projection's scale terms are the inverse half-extents at unit distance: 1 / tanHalfFov
    // vertically, and that value divided by the aspect horizontally.
    EXPECT_FLOAT_EQ(camera.projection[1][1], 1.f / 0.41421357f);
    EXPECT_FLOAT_EQ(camera.projection[0][0], 1.f / (0.41421357f * 1.3333334f));

    // Corners follow the new size at once: top-left has negative Y and positive
    // Z, and corners k and k + 4 lie on one line of sight.
    EXPECT_LT(f.corners[4].y, 0.f);
    EXPECT_GT(f.corners[4].z, 0.f);
    // The far plane lies 20 from the eye at x = 3, so the far corners have x = 3 - 20 = -17;
    // corner 7 is the far bottom-right, at +farHalfWidth across and -farHalfHeight down.
    expectNear(f.corners[7], {-17.f, 8.284271f * 1.3333334f, -8.284271f});
    // Near corner k, far corner k + 4 and the eye are collinear, so the direction between the two
    // corners equals the direction from the eye to the far corner.
    for (int k = 0; k < 4; ++k)
        expectNear(glm::normalize(f.corners[k + 4] - f.corners[k]), glm::normalize(f.corners[k + 4] - camera.position()));

    // A minimised window changes nothing.
    const glm::mat4 projection = camera.projection;
    // A zero height would put a division by zero into the aspect; the call must leave both the
    // projection and the frustum as they were.
    camera.setPerspective(0, 0);
    EXPECT_EQ(camera.projection, projection);
    EXPECT_FLOAT_EQ(f.aspect, 1.3333334f);
}

// A camera seen through an 800 x 600 window, with its manipulator counting
// camera changes.
template <typename Manipulator>
struct Rig {
    // The frustum needs the window size before the manipulator's first updateCamera. The callback
    // is attached last, so that first update is not counted in changes.
    Rig()
    {
        camera.setPerspective(800, 600);
        manipulator = std::make_unique<Manipulator>(&camera);
        manipulator->viewport = {800, 600};
        manipulator->updateCamera();
        manipulator->cameraChangedCallback = [this] { ++changes; };
    }

    // No roll: the north pole stays in the upper half of the view's vertical plane.
    void expectNorthUp() const
    {
        // The model's rotation carries the pole axis (0, 0, 1) into the frame where the eye sits
        // on +x, +y points right and +z points up.
        const glm::vec3 north = glm::mat3(camera.model) * glm::vec3(0.f, 0.f, 1.f);
        EXPECT_NEAR(north.y, 0.f, 1e-5f);
        EXPECT_GT(north.z, 0.f);
    }

    // The model-space point at the centre of the view.
    glm::vec3 viewCentre() const { return glm::inverse(glm::mat3(camera.model)) * glm::vec3(1.f, 0.f, 0.f); }

    bool pick(int x, int y, glm::vec3& point) const
    {
        // screenToSphere receives the combined view-model matrix, so the point it returns is in
        // the globe's own model frame; it returns false on a miss.
        return CameraManipulator::screenToSphere({800, 600}, x, y, point, camera.view * camera.model, camera);
    }

    Camera camera;
    std::unique_ptr<Manipulator> manipulator;
    int changes = 0;
};

TEST(GlobeManipulator, WheelNotchesStayWithinTheDistanceBounds)
{
    struct Case {
        const char* name;
        float start;
        double dy;
        int zoomSteps;
        std::vector<float> distances; // after each notch
    };
    // Each notch moves the camera by a fifth of its height above the unit sphere: from 3 the
    // height 2 becomes 1.6, giving 2.6, then 2.28 and 2.024. Moving away divides the height by 0.8
    // instead: 2 becomes 2.5, giving 3.5. A step that would cross a bound is refused, so 1.0001024
    // stays (the next value would be 1.00008192) and 8.5 stays (the next would be 10.375). Two
    // zoom steps apply 0.8 twice: 2 × 0.64 + 1 = 2.28.
    const Case cases[] = {
        {"towards the globe", 3.f, 1.0, 1, {2.6f, 2.28f, 2.024f}},
        {"stops above the ground", 1.0002f, 1.0, 1, {1.00016f, 1.000128f, 1.0001024f, 1.0001024f}},
        {"stops below the far bound", 8.5f, -1.0, 1, {8.5f}},
        {"away, a zero notch included", 3.f, 0.0, 1, {3.5f}},
        {"two steps with Control", 3.f, 1.0, 2, {2.28f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig<TrackballManipulator> rig;
        rig.manipulator->distance = c.start;
        rig.manipulator->zoomSteps = c.zoomSteps;
        rig.manipulator->updateCamera();
        int expectedChanges = 0;
        float previous = c.start;
        for (float expected : c.distances) {
            // onScroll reports the event as handled even when the distance is left as it was.
            EXPECT_TRUE(rig.manipulator->onScroll(0.0, c.dy));
            EXPECT_NEAR(rig.manipulator->getDistance(), expected, 1e-6f * expected);
            // Only a notch that changes the distance fires the callback.
            expectedChanges += expected != previous ? 1 : 0;
            previous = expected;
        }
        EXPECT_EQ(rig.changes, expectedChanges);
        // Zooming keeps the camera on the +x axis, at the new distance.
        expectNear(rig.camera.position(), {rig.manipulator->distance, 0.f, 0.f}, 1e-5f);
    }
}

TEST(GlobeManipulator, ControlKeyDoublesTheZoomSteps)
{
    Rig<ThetaPhiManipulator> rig;
    // A press of this key doubles zoomSteps. The release of the other key below brings it back to
    // 1, and an unrelated key leaves it as it is.
    EXPECT_TRUE(rig.manipulator->onKey(345, 0, 1, 0));
    EXPECT_EQ(rig.manipulator->zoomSteps, 2);
    rig.manipulator->onKey(341, 0, 0, 0);
    EXPECT_EQ(rig.manipulator->zoomSteps, 1);
    rig.manipulator->onKey(65, 0, 1, 0);
    EXPECT_EQ(rig.manipulator->zoomSteps, 1);
}

TEST(GlobeManipulator, SetDistanceRefusesTheCurrentValueAndOutOfBounds)
{
    Rig<ThetaPhiManipulator> rig;
    // All six are refused: the current value 3; 1, 1.0001 and -2 on the near side; 9 and 12 on the
    // far side. None of them fires the callback.
    const float before = rig.manipulator->resolution;
    for (float refused : {3.f, 12.f, 1.f, 1.0001f, 9.f, -2.f})
        rig.manipulator->setDistance(refused);
    EXPECT_EQ(rig.changes, 0);
    EXPECT_EQ(rig.manipulator->getDistance(), 3.f);

    // resolution is recomputed along with the distance; at 1.5 the camera is a quarter of its
    // former height above the surface.
    rig.manipulator->setDistance(1.5f);
    EXPECT_EQ(rig.changes, 1);
    expectNear(rig.camera.position(), {1.5f, 0.f, 0.f});
    // Closer, each pixel covers less ground.
    EXPECT_LT(rig.manipulator->resolution, before);
    EXPECT_GT(rig.manipulator->resolution, 0.f);
}

TEST(CameraManipulator, ScreenToSphereHitsOnlyTheNearSideOfTheGlobe)
{
    Rig<TrackballManipulator> rig;
    glm::vec3 point(7.f);
    // The centre pixel of the 800 × 600 window looks straight at the globe's nearest point.
    ASSERT_TRUE(rig.pick(400, 300, point));
    expectNear(point, {1.f, 0.f, 0.f});

    point = glm::vec3(7.f);
    // From distance 3 the globe does not reach the corner, and on a miss the output is left
    // untouched.
    EXPECT_FALSE(rig.pick(0, 0, point));
    EXPECT_EQ(point, glm::vec3(7.f));

    // Turned globe: the centre is (1, 0, 0) turned back into model space.
    rig.manipulator->setLonLat(0.5f, 0.2f);
    ASSERT_TRUE(rig.pick(400, 300, point));
    expectNear(point, lonLatToCartesian(0.5, 0.2));

    // Above the centre the point lies north of it.
    ASSERT_TRUE(rig.pick(400, 200, point));
    // Window y grows downwards, so y = 200 is above the centre row 300.
    EXPECT_GT(cartesianToLonLat(point).y, 0.2f);
}

TEST(ThetaPhiManipulator, SetLonLatWrapsLongitudeAndClampsLatitude)
{
    Rig<ThetaPhiManipulator> rig;
    // Longitude 4 is more than pi, so it is wrapped by one turn to 4 - 2pi, about -2.283 radians
    // or -130.8 degrees. phi is the negated latitude in degrees, so 0.5 radians gives -28.64789.
    rig.manipulator->setLonLat(4.0f, 0.5f);
    EXPECT_NEAR(rig.manipulator->theta, (4.0f - 2 * kPi) * 57.29578f, 1e-3f);
    EXPECT_NEAR(rig.manipulator->phi, -28.64789f, 1e-3f);
    expectNear(rig.viewCentre(), lonLatToCartesian(4.0, 0.5));
    // Setting both angles fires the callback once, not once per angle.
    EXPECT_EQ(rig.changes, 1);

    // Latitude 2 lies past the pole and is clamped, so phi stops at -90.
    rig.manipulator->setLonLat(0.f, 2.0f);
    EXPECT_FLOAT_EQ(rig.manipulator->phi, -90.f);

    // A huge longitude is still one turn away, and nonsense is ignored.
    rig.manipulator->setLonLat(1e30f, 0.f);
    // setLonLat keeps theta in -180 to 180 degrees, unlike dragging below, which keeps it in 0 to
    // 360.
    EXPECT_GE(rig.manipulator->theta, -180.f);
    EXPECT_LE(rig.manipulator->theta, 180.f);
    const float theta = rig.manipulator->theta;
    rig.manipulator->setLonLat(NAN, 0.f);
    rig.manipulator->setLonLat(0.f, INFINITY);
    EXPECT_EQ(rig.manipulator->theta, theta);
}

TEST(ThetaPhiManipulator, LookAtBringsThePointToTheCentreNorthUp)
{
    Rig<ThetaPhiManipulator> rig;
    const glm::vec3 target = lonLatToCartesian(-2.0, -0.6);
    // The target lies at twice the radius; only its direction counts, so the centre becomes the
    // unit point beneath it.
    rig.manipulator->lookAt(target * 2.f);
    expectNear(rig.viewCentre(), target);
    rig.expectNorthUp();
}

TEST(ThetaPhiManipulator, DraggingStopsShortOfThePoleAndWrapsLongitude)
{
    Rig<ThetaPhiManipulator> rig;
    rig.manipulator->setDistance(8.f); // big pixels: few drags reach the pole
    // One full drag: place the cursor, press button 0 (which onMouseButton must report as
    // handled), move, then release.
    auto drag = [&](int x0, int y0, int x1, int y1) {
        rig.manipulator->onCursorPos(x0, y0);
        EXPECT_TRUE(rig.manipulator->onMouseButton(0, 1, 0));
        rig.manipulator->onCursorPos(x1, y1);
        rig.manipulator->onMouseButton(0, 0, 0);
    };
    // Pulling the globe down shows the north.
    drag(400, 300, 400, 310);
    // phi is the negated latitude, so a negative phi means the view centre moved north.
    EXPECT_LT(rig.manipulator->phi, 0.f);
    // Each drag spans the whole window height, and a hundred of them go far past the pole.
    // Dragging clamps phi at -89.9, short of the -90 that setLonLat allows.
    for (int i = 0; i < 100; ++i)
        drag(400, 0, 400, 599);
    EXPECT_FLOAT_EQ(rig.manipulator->phi, -89.9f);
    EXPECT_TRUE(std::isfinite(rig.manipulator->theta));

    // Each right-to-left drag across the full width turns the longitude; theta must stay wrapped
    // in 0 to 360 degrees.
    for (int i = 0; i < 50; ++i) {
        drag(799, 300, 0, 300);
        EXPECT_GE(rig.manipulator->theta, 0.f);
        EXPECT_LT(rig.manipulator->theta, 360.f);
    }
    // Without the button the cursor only tracks the point under it.
    const float theta = rig.manipulator->theta;
    rig.manipulator->onCursorPos(400, 300);
    rig.manipulator->onCursorPos(500, 300);
    EXPECT_EQ(rig.manipulator->theta, theta);
    // This manipulator does not handle button 1.
    EXPECT_FALSE(rig.manipulator->onMouseButton(1, 1, 0));
}

TEST(ThetaPhiManipulator, DragBeforeAnyZoomUsesTheViewportOnceItIsKnown)
{
    // Built before the window had a size, as at start-up: no resolution yet.
    Camera camera;
    ThetaPhiManipulator manipulator(&camera);
    // With no viewport known at construction, resolution starts out non-finite.
    EXPECT_FALSE(std::isfinite(manipulator.resolution));
    camera.setPerspective(800, 600);
    manipulator.viewport = {800, 600};

    manipulator.onCursorPos(400, 300);
    manipulator.onMouseButton(0, 1, 0);
    // This 20-pixel leftward drag computes resolution from the viewport, which is known by now,
    // and turns theta by a few degrees.
    manipulator.onCursorPos(380, 300);
    EXPECT_TRUE(std::isfinite(manipulator.resolution));
    EXPECT_GT(manipulator.theta, 0.f);
    EXPECT_LT(manipulator.theta, 10.f);
}

// The point under the cursor when the wheel turns stays under it, also when a
// command turned or zoomed the camera after the cursor's last move (the point
// seen at that move is no longer there).
template <typename Manipulator>
void expectZoomKeepsThePointUnderTheCursor(float tolerance)
{
    // Each entry changes the view in its own way after the cursor's last move, or leaves it alone,
    // before the wheel turns.
    const std::pair<const char*, std::function<void(Manipulator&)>> moves[] = {
        {"cursor moved last", [](Manipulator&) {}},
        {"looked elsewhere since", [](Manipulator& m) { m.lookAt(lonLatToCartesian(1.4, 0.6)); }},
        {"zoomed out since", [](Manipulator& m) { m.setDistance(4.f); }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        Rig<Manipulator> rig;
        glm::vec3 before, after;
        rig.manipulator->onCursorPos(520, 230);
        move(*rig.manipulator);
        // The point is picked after the move, because that point is what the wheel must keep under
        // the cursor.
        ASSERT_TRUE(rig.pick(520, 230, before));
        const float distance = rig.manipulator->getDistance();
        rig.manipulator->onScroll(0.0, 1.0);
        ASSERT_TRUE(rig.pick(520, 230, after));
        expectNear(after, before, tolerance);
        // The zoom must really bring the camera closer, or keeping the point would prove nothing.
        EXPECT_LT(rig.manipulator->getDistance(), distance);
    }
}

TEST(GlobeManipulator, ZoomingInKeepsThePointUnderTheCursor)
{
    expectZoomKeepsThePointUnderTheCursor<TrackballManipulator>(1e-4f);
    // Longitude and latitude are matched separately: close, not exact.
    expectZoomKeepsThePointUnderTheCursor<ThetaPhiManipulator>(2e-2f);
}

TEST(GlobeManipulator, ZoomingBeforeTheCursorWasOverTheGlobeOnlyZooms)
{
    Rig<ThetaPhiManipulator> rig;
    rig.manipulator->setDistance(1.2f); // the corner pixel is on the globe
    // onCursorPos was never called, so there is no point under the cursor to keep: the scroll
    // changes only the distance, and theta and phi stay 0.
    rig.manipulator->onScroll(0.0, 1.0);
    EXPECT_FLOAT_EQ(rig.manipulator->theta, 0.f);
    EXPECT_FLOAT_EQ(rig.manipulator->phi, 0.f);
}

TEST(TrackballManipulator, TheGrabbedPointFollowsTheCursor)
{
    Rig<TrackballManipulator> rig;
    glm::vec3 grabbed;
    // Pixel (380, 320) lies inside the globe's disc at distance 3, so the press starts a drag.
    rig.manipulator->onCursorPos(380, 320);
    ASSERT_TRUE(rig.pick(380, 320, grabbed));
    EXPECT_TRUE(rig.manipulator->onMouseButton(0, 1, 0));
    EXPECT_TRUE(rig.manipulator->isDragging());
    // The move during the drag is handled and turns the globe once.
    EXPECT_TRUE(rig.manipulator->onCursorPos(470, 250));
    EXPECT_EQ(rig.changes, 1);

    glm::vec3 underCursor;
    ASSERT_TRUE(rig.pick(470, 250, underCursor));
    expectNear(underCursor, grabbed);

    // Releasing ends the drag and fires the callback a second time.
    rig.manipulator->onMouseButton(0, 0, 0);
    EXPECT_FALSE(rig.manipulator->isDragging());
    EXPECT_EQ(rig.changes, 2);
    // Released: moves only track the cursor.
    EXPECT_FALSE(rig.manipulator->onCursorPos(300, 300));
    EXPECT_EQ(rig.changes, 2);
}

TEST(TrackballManipulator, PressOffTheGlobeDoesNotTurnIt)
{
    Rig<TrackballManipulator> rig;
    // At (5, 5) the ray misses the globe, so the press starts no drag and the later move leaves
    // the model at identity.
    rig.manipulator->onCursorPos(5, 5);
    rig.manipulator->onMouseButton(0, 1, 0);
    EXPECT_FALSE(rig.manipulator->isDragging());
    rig.manipulator->onCursorPos(400, 300);
    EXPECT_EQ(rig.camera.model, glm::mat4(1.f));
    // The trackball does not handle button 2.
    EXPECT_FALSE(rig.manipulator->onMouseButton(2, 1, 0));
}

TEST(TrackballManipulator, AlignNorthKeepsTheCentreAndRemovesTheRoll)
{
    Rig<TrackballManipulator> rig;
    // Two drags in different directions leave the globe rolled.
    rig.manipulator->onCursorPos(300, 200);
    rig.manipulator->onMouseButton(0, 1, 0);
    rig.manipulator->onCursorPos(450, 320);
    rig.manipulator->onMouseButton(0, 0, 0);
    rig.manipulator->onCursorPos(450, 250);
    rig.manipulator->onMouseButton(0, 1, 0);
    rig.manipulator->onCursorPos(350, 380);
    rig.manipulator->onMouseButton(0, 0, 0);
    const glm::vec3 centre = rig.viewCentre();
    // Guards the test: the drags must leave a measurable sideways tilt of the pole, or alignNorth
    // would have nothing to remove.
    ASSERT_GT(std::abs((glm::mat3(rig.camera.model) * glm::vec3(0.f, 0.f, 1.f)).y), 1e-3f);

    rig.manipulator->alignNorth();
    expectNear(rig.viewCentre(), centre);
    rig.expectNorthUp();
}

TEST(TrackballManipulator, LookAtTurnsAnyPointToTheCentre)
{
    Rig<TrackballManipulator> rig;
    const glm::vec3 targets[] = {lonLatToCartesian(1.0, 0.3), {-1.f, 0.f, 0.f}, {0.f, 0.f, -1.f}};
    for (const glm::vec3& target : targets) {
        rig.manipulator->lookAt(target);
        expectNear(rig.viewCentre(), target);
        // Antipodal from the current centre too (the next target after (1,0,0)).
        rig.manipulator->lookAt(-target);
        expectNear(rig.viewCentre(), -target);
    }
    // Three targets, each followed by its antipode, make six look-ats, and each one fires the
    // callback once.
    EXPECT_EQ(rig.changes, 6);

    // reset restores the identity model and the starting distance 3, whatever the distance was
    // before.
    rig.manipulator->setDistance(2.f);
    rig.manipulator->reset();
    EXPECT_EQ(rig.camera.model, glm::mat4(1.f));
    EXPECT_EQ(rig.manipulator->getDistance(), 3.f);
    expectNear(rig.camera.position(), {3.f, 0.f, 0.f});
}

} // namespace

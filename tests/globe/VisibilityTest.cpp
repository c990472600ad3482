/*
 * Checks GlobeVisibility's visible cap and boundary quadrilateral for two camera set-ups, and the
 * grid boxes DataSetVisibilityGlobe finds in view. Each test builds a View, whose constructor sets
 * the camera and manipulator, and calls visibility.update() before reading any result. Grid tests
 * fill a DataSet row by row with fillGrid and check the regions updateDataSet writes back into it.
 */
#include "globe/Camera.h"
#include "globe/DataSet.h"
#include "globe/DataSetVisibilityGlobe.h"
#include "globe/Ellipsoid.h"
#include "globe/GlobeVisibility.h"
#include "globe/ThetaPhiManipulator.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The scene's set-up: an 800 x 600 view, the camera at distance 3, the
// theta-phi manipulator turning the globe.
struct View {
    View()
    {
        camera.setPerspective(800, 600);
        manipulator.viewport = {800, 600};
        // updateCamera runs after the viewport is set, so the camera starts from the 800 x 600
        // view.
        manipulator.updateCamera();
    }

    Camera camera;
    ThetaPhiManipulator manipulator{&camera};
    // Members are built in declaration order, so camera exists when the manipulator and visibility
    // take its address.
    GlobeVisibility visibility{&camera};
};

TEST(GlobeVisibility, WholeCapInViewFromDistanceThree)
{
    View view;
    view.visibility.update();
    const GlobeVisibility& v = view.visibility;
    // From distance 3 the rim sits at x = 1/3 with radius √(1 − 1/9) ≈ 0.94281, which the four
    // boundary points show.
    EXPECT_TRUE(v.wholeCapInView);
    expectNear(v.boundary[0], {0.33333f, -0.94281f, 0.f});
    expectNear(v.boundary[1], {0.33333f, 0.94281f, 0.f});
    expectNear(v.boundary[2], {0.33333f, 0.f, 0.94281f});
    expectNear(v.boundary[3], {0.33333f, 0.f, -0.94281f});
    expectNear(v.planeNormal, {1.f, 0.f, 0.f});
    EXPECT_NEAR(v.planeOffset, -0.31623f, 1e-5f);

    // With planeOffset −0.31623, a point is visible when x exceeds about 0.316. So x = 0.32 is in
    // and x = 0.3 is out, though both lie below the 1/3 rim.
    EXPECT_TRUE(view.visibility.isVisible({1.f, 0.f, 0.f}));
    EXPECT_TRUE(view.visibility.isVisible({0.32f, 0.9474f, 0.f}));
    EXPECT_FALSE(view.visibility.isVisible({0.3f, 0.9539f, 0.f}));
    EXPECT_FALSE(view.visibility.isVisible({-0.01f, 0.f, 0.99995f}));
    EXPECT_FALSE(view.visibility.isVisible({-1.f, 0.f, 0.f}));

    // The quadrilateral is the diamond inside the cap.
    EXPECT_TRUE(v.inside({1.f, 0.f, 0.f}));
    EXPECT_TRUE(v.inside(glm::normalize(glm::vec3(1.f, 0.5f, 0.f))));
    EXPECT_FALSE(v.inside(glm::normalize(glm::vec3(0.36f, 0.66f, 0.66f)))); // in the cap, off the diamond
    EXPECT_FALSE(v.inside({-1.f, 0.f, 0.f}));
}

TEST(GlobeVisibility, FollowsTheTurnedGlobeWhenItFillsTheScreen)
{
    View view;
    // At distance 1.5 the globe fills the screen, so the boundary comes from the screen corners,
    // not the rim; longitude 90 degrees turns +Y to face the camera.
    view.manipulator.setDistance(1.5f);
    view.manipulator.setLonLat(static_cast<float>(90 * kDeg), 0.f);
    view.visibility.update();
    const GlobeVisibility& v = view.visibility;
    EXPECT_FALSE(v.wholeCapInView);

    EXPECT_TRUE(view.visibility.isVisible({0.f, 1.f, 0.f}));
    EXPECT_FALSE(view.visibility.isVisible({1.f, 0.f, 0.f}));
    EXPECT_TRUE(v.inside({0.f, 1.f, 0.f}));
    EXPECT_FALSE(v.inside({1.f, 0.f, 0.f}));

    // The boundary is the globe under the screen corners: top-left,
    // bottom-right, top-right, bottom-left.
    const glm::ivec2 corners[4] = {{0, 0}, {800, 600}, {800, 0}, {0, 600}};
    const glm::mat4 viewModel = view.camera.view * view.camera.model;
    for (int i = 0; i < 4; ++i) {
        glm::vec3 point;
        ASSERT_TRUE(CameraManipulator::screenToSphere({800, 600}, corners[i].x, corners[i].y, point, viewModel,
                                                      view.camera));
        // Each boundary point must be within 2e-3 of the sphere point found under its corner with
        // the manipulator's own function.
        expectNear(v.boundary[i], point, 2e-3f);
    }
    // The rim of the visible cap passes through the corners.
    EXPECT_NEAR(glm::dot(v.planeNormal, v.boundary[2]) + v.planeOffset, 0.f, 1e-4f);
}

// A grid of rows x cols GCPs from per-row longitude ranges and latitudes.
void fillGrid(DataSet& dataSet, const std::vector<std::vector<glm::vec2>>& rows)
{
    dataSet.gcpRows = static_cast<uint32_t>(rows.size());
    // The column count comes from the first row, so every row must share its length; vertices are
    // pushed row after row.
    dataSet.gcpCols = static_cast<uint32_t>(rows.front().size());
    for (const auto& row : rows)
        for (const glm::vec2& lonLat : row)
            dataSet.vertices.push_back(lonLatToCartesian(lonLat.x * kDeg, lonLat.y * kDeg));
    dataSet.visibleRegions = {{7, 7, 7, 7}}; // stale: always replaced
}

std::vector<glm::vec2> row(float latitude, std::vector<float> longitudes)
{
    std::vector<glm::vec2> out;
    for (float lon : longitudes)
        out.push_back({lon, latitude});
    return out;
}

TEST(DataSetVisibilityGlobe, RegionsOfTheGridInView)
{
    View view;
    view.visibility.update();
    DataSetVisibilityGlobe regions;
    regions.globeVisibility = &view.visibility;

    // From the default camera only longitudes near 0 are in view. The far row lies around 180, and
    // oneVisible has 0 only in its second column.
    const std::vector<float> near = {-10, -5, 0, 5, 10};
    const std::vector<float> far = {170, 175, 180, 185, 190};
    const std::vector<float> oneVisible = {-170, 0, 170, 175, 180};
    struct Case {
        const char* name;
        std::vector<std::vector<glm::vec2>> rows;
        std::vector<VisibleRegion> expected;
    };
    // A region lists first and last column, then first and last row: the all-in-view 5 x 3 grid
    // gives {0, 0, 4, 2}. Boxes reach one row and column past what is visible. The lone point at
    // column 1, row 1 gives {0, 0, 2, 2}, and visible rows 3 and 4 give rows 2 to 5.
    const Case cases[] = {
        {"far side", {row(-5, far), row(0, far), row(5, far)}, {}},
        {"all in view", {row(-5, near), row(0, near), row(5, near)}, {{0, 0, 4, 2}}},
        {"two bands",
         {row(-10, far), row(-5, oneVisible), row(0, far), row(5, near), row(10, near), row(15, far)},
         {{0, 0, 2, 2}, {0, 2, 4, 5}}},
        {"pieces within a run of rows make one box",
         {row(0, {0, 180, 180, 180, 180}), row(5, {180, 180, 180, 180, 5}), row(10, far)},
         {{0, 0, 4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet dataSet;
        fillGrid(dataSet, c.rows);
        regions.updateDataSet(&dataSet);
        EXPECT_EQ(dataSet.visibleRegions, c.expected);
    }
}

TEST(DataSetVisibilityGlobe, GridLargerThanItsVerticesIsRefused)
{
    View view;
    view.visibility.update();
    DataSetVisibilityGlobe regions;
    regions.globeVisibility = &view.visibility;
    DataSet dataSet;
    fillGrid(dataSet, {row(0, {0, 5})});
    // The grid now claims 3 x 2 = 6 vertices, while only 2 were pushed.
    dataSet.gcpRows = 3;

    Vorlanex::TestSupport::LogCapture log;
    regions.updateDataSet(&dataSet);
    // The stale region from fillGrid is cleared, not left in place.
    EXPECT_TRUE(dataSet.visibleRegions.empty());
    EXPECT_TRUE(log.contains("Data set has 2 vertices for a grid of 3 x 2 GCPs", "error"));
}

} // namespace

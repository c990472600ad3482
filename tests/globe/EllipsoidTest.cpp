/*
 * Checks that lonLatToCartesian and cartesianToLonLat convert between radians and points on the
 * unit sphere: (0, 0) gives (1, 0, 0), a point on +z gives latitude pi/2, and a round trip returns
 * its input.
 */
#include "globe/Ellipsoid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Ellipsoid, ConvertsBetweenLonLatAndTheUnitSphere)
{
    glm::vec3 origin = lonLatToCartesian(0.0, 0.0);
    EXPECT_FLOAT_EQ(origin.x, 1.f);
    EXPECT_NEAR(origin.y, 0.f, 1e-7);
    EXPECT_NEAR(origin.z, 0.f, 1e-7);

    glm::vec2 pole = cartesianToLonLat({0.f, 0.f, 2.f});
    EXPECT_FLOAT_EQ(pole.x, 0.f);
    EXPECT_FLOAT_EQ(pole.y, static_cast<float>(kPi / 2));

    glm::vec2 back = cartesianToLonLat(lonLatToCartesian(-2.0, 0.7));
    EXPECT_NEAR(back.x, -2.0, 1e-6);
    EXPECT_NEAR(back.y, 0.7, 1e-6);
}

} // namespace

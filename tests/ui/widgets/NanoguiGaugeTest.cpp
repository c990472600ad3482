/*
 * Checks a half-dial gauge through the fixture's pointer, scroll and screenshot helpers. SetUp
 * places one gauge and makes its callback append each reported value to told, so a test can tell a
 * user change from a silent setValue. The cases show that the value follows the pointer's
 * direction from the centre: 0 to the left, 0.5 straight up and 1 to the right. The release, not
 * the press, sets the value.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiGauge.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiGauge;

// A 60 x 32 gauge at (200, 200): its centre, the middle of its bottom edge,
// is (230, 232).
class NanoguiGaugeTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // If the fixture's own setup has already failed, stop here rather than build the gauge on
        // it.
        if (HasFatalFailure())
            return;
        gauge = new NanoguiGauge(screen.get());
        gauge->setPosition({200, 200});
        gauge->setSize({60, 32});
        gauge->setCallback([this](float value) { told.push_back(value); });
    }

    NanoguiGauge* gauge = nullptr;
    std::vector<float> told;
};

TEST_F(NanoguiGaugeTest, AClickSetsTheValueOfItsDirection)
{
    struct Case {
        int x;
        int y;
        float value;
    };
    // Directions are taken from the centre (230, 232). The last point is 29 left and 1 up, about 2
    // of the 180 degrees from left to right, so about 0.011, which is within 1e-3 of 0.0106.
    const Case cases[] = {
        {230, 201, 0.5f},  // straight up
        {214, 216, 0.25f}, // up and left at 45 degrees
        {246, 216, 0.75f}, // up and right
        {201, 231, 0.0106f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        told.clear();
        clickAt(c.x, c.y);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NEAR(told[0], c.value, 1e-3);
        EXPECT_NEAR(gauge->value(), c.value, 1e-3);
    }
    // The same place again changes nothing and calls nothing.
    told.clear();
    clickAt(201, 231);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(below.seen.empty());
}

TEST_F(NanoguiGaugeTest, APressAloneChangesNothingTheReleaseSetsTheValue)
{
    pointAt(230, 201);
    pressApart();
    EXPECT_TRUE(told.empty());
    releaseHere();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told[0], 0.5f, 1e-6);
}

TEST_F(NanoguiGaugeTest, ReleasedBelowTheBottomEdgeGivesAnEnd)
{
    gauge->setValue(0.5f);
    // Both drags start at (230, 210) and end below the bottom edge. Ending left of the centre pins
    // the value to 0, ending right of it pins it to 1.
    dragAt(230, 210, 215, 260);
    EXPECT_EQ(gauge->value(), 0.f);
    EXPECT_EQ(told.back(), 0.f);
    EXPECT_FALSE(gauge->dragging());
    dragAt(230, 210, 245, 260);
    EXPECT_EQ(gauge->value(), 1.f);
    EXPECT_EQ(told.back(), 1.f);
}

TEST_F(NanoguiGaugeTest, ScrollStepsTheValueWithinItsEnds)
{
    gauge->setScrollStep(0.05f);
    gauge->setValue(0.5f);
    // At step 0.05, one notch up takes 0.5 to 0.55. From 0.02, a notch down is clamped to 0. At
    // either end, a further notch past it reports nothing.
    scrollAt(230, 220, true);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told[0], 0.55f, 1e-6);
    gauge->setValue(1.f);
    scroll(true);
    EXPECT_EQ(told.size(), 1u);
    gauge->setValue(0.02f);
    scroll(false);
    EXPECT_EQ(told.back(), 0.f);
    scroll(false);
    EXPECT_EQ(told.size(), 2u);
    EXPECT_TRUE(below.seen.empty());
}

TEST_F(NanoguiGaugeTest, SetValueClampsAndCallsNothing)
{
    struct Case {
        float given;
        float shown;
    };
    // NaN is shown as 0, like a value below the range.
    const Case cases[] = {{1.7f, 1.f}, {-0.2f, 0.f}, {0.3f, 0.3f}, {std::nanf(""), 0.f}};
    for (const Case& c : cases) {
        gauge->setValue(c.given);
        EXPECT_NEAR(gauge->value(), c.shown, 1e-6) << c.given;
    }
    EXPECT_TRUE(told.empty());
}

TEST_F(NanoguiGaugeTest, DrawsItsSectorAboveTheSmallestAngleAndItsNeedleRedWhileDragged)
{
    auto sectorPixels = [](const Shot& frame) {
        // The sector's green in the left half of the dome.
        int found = 0;
        // The box lies left of the needle and above the centre, so a half value's sector fills it.
        for (int y = 215; y < 230; ++y)
            for (int x = 205; x < 228; ++x) {
                Rgb c = frame.at(x, y);
                found += c[1] > c[0] + 20 && c[1] > 40 ? 1 : 0;
            }
        return found;
    };
    gauge->setValue(0.5f);
    Shot half = shot();
    EXPECT_GT(sectorPixels(half), 50);
    // Needle straight up from the centre, dark while idle (over the sector's
    // edge on its left).
    EXPECT_LT(std::max(half.at(230, 215)[0], half.at(229, 215)[0]), 120);

    gauge->setValue(0.003f);
    EXPECT_EQ(sectorPixels(shot()), 0);

    gauge->setValue(0.5f);
    // A press followed by a 2-pixel move starts a drag without releasing, so the shot shows the
    // needle as it is drawn during a drag.
    pointAt(230, 205);
    pressApart();
    pointAt(230, 203);
    ASSERT_TRUE(gauge->dragging());
    Shot dragging = shot();
    EXPECT_GT(dragging.at(230, 215)[0] + dragging.at(229, 215)[0], 250);
    releaseHere();
}

} // namespace
} // namespace WidgetTests

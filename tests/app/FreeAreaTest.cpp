#include "app/FreeArea.h"

#include <gtest/gtest.h>

namespace AppTests {
namespace {

using Vorlanex::FreeArea;

TEST(FreeAreaTest, AWindowLargerThanTheAreaStaysOnTheScreenAndCoversTheLeastBesideIt)
{
    // An 800 by 600 screen: the timeline band below 464, the side menu's
    // column on the right (480 to 800) or on the left (0 to 320).
    const FreeArea right{0, 0, 480, 464, 800, 600};
    const FreeArea left{320, 0, 800, 464, 800, 600};
    const struct {
        const char* what;
        FreeArea area;
        nanogui::Vector2i position, size, placed;
    } cases[] = {
        {"fits: kept in", right, {300, 400}, {360, 185}, {120, 279}},
        {"fits, column on the left", left, {100, 0}, {360, 185}, {320, 0}},
        {"wider, column on the right", right, {100, 50}, {500, 200}, {0, 50}},
        {"wider, column on the left", left, {400, 50}, {500, 200}, {300, 50}},
        {"taller", right, {0, 100}, {300, 500}, {0, 0}},
        {"larger than the screen", left, {200, 200}, {900, 700}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.area.place(c.position, c.size), c.placed) << c.what;
}

} // namespace
} // namespace AppTests

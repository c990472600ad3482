/*
 * Checks the horizontal or vertical colour bar, the gradient texels it draws from, and the chooser
 * that lists one bar per colormap. gradientTexels turns a colormap into 1024 RGBA texels. The bar
 * keeps those texels in an image that it rebuilds only after a change marks it dirty, and it gives
 * the image back when replaced or removed. Clicks, drags and hovers are reported through three
 * callbacks as a position from 0 to 1 plus whether the press was in the upper half.
 */
#include "WidgetFixture.h"

#include "ui/widgets/GradientPaint.h"
#include "ui/widgets/NanoguiColorbarList.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <string>
#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::Colormap;
using Vorlanex::gradientTexels;
using Vorlanex::NanoguiColorbarList;
using Vorlanex::NanoguiHColorbar;

Rgb texel(const std::vector<uint8_t>& texels, int i)
{
    // Each texel is 4 bytes. The alpha byte must be 255, and only RGB is returned for comparison.
    const auto at = static_cast<size_t>(i) * 4;
    EXPECT_EQ(texels[at + 3], 255) << "texel " << i;
    return {texels[at], texels[at + 1], texels[at + 2]};
}

TEST(GradientTexels, EveryTexelIsDefinedTheLastOnesByTheLastStop)
{
    Colormap ramp;
    for (int i = 0; i < 256; ++i)
        ramp.emplace_back(i, 255 - i, 7);
    std::vector<uint8_t> texels = gradientTexels(ramp);
    ASSERT_EQ(texels.size(), 1024u * 4);
    // Segments 4 texels wide from texel 0 to 1019, each blending into the next stop.
    EXPECT_EQ(texel(texels, 0), (Rgb{0, 255, 7}));
    EXPECT_EQ(texel(texels, 4 * 100), (Rgb{100, 155, 7}));
    EXPECT_EQ(texel(texels, 4 * 100 + 2), (Rgb{100, 154, 7}));
    EXPECT_EQ(texel(texels, 1019), (Rgb{254, 0, 7}));
    for (int i = 1020; i < 1024; ++i)
        EXPECT_EQ(texel(texels, i), (Rgb{255, 0, 7})) << i;

    struct Case {
        const char* what;
        Colormap stops;
        std::vector<std::pair<int, Rgb>> expected;
    };
    // The segment width is 1024 divided by the number of stops, and the last segment holds the
    // last stop. With two stops, texel 256 is halfway to (200, 100, 50). With three stops, texel
    // 341 sits on the green stop, 681 is just short of blue, and every texel from 682 on is blue.
    const Case cases[] = {
        {"no stop", {}, {{0, {0, 0, 0}}, {1023, {0, 0, 0}}}},
        {"one stop", {{10, 20, 30}}, {{0, {10, 20, 30}}, {512, {10, 20, 30}}, {1023, {10, 20, 30}}}},
        {"two stops", {{0, 0, 0}, {200, 100, 50}}, {{0, {0, 0, 0}}, {256, {100, 50, 25}}, {511, {199, 99, 49}},
                                                    {512, {200, 100, 50}}, {1023, {200, 100, 50}}}},
        {"three stops", {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
         {{0, {255, 0, 0}}, {341, {0, 255, 0}}, {681, {0, 0, 254}}, {682, {0, 0, 255}}, {1023, {0, 0, 255}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> result = gradientTexels(c.stops);
        for (const auto& [i, colour] : c.expected)
            EXPECT_EQ(texel(result, i), colour) << "texel " << i;
    }
}

class NanoguiHColorbarTest : public WidgetFixture {
protected:
    NanoguiHColorbar* makeBar(int x, int y, int w, int h, int32_t orientation)
    {
        // Both the bar size and the widget size are set to the same w x h.
        auto* bar = new NanoguiHColorbar(screen.get());
        bar->setPosition({x, y});
        bar->setBarSize({w, h});
        bar->setSize({w, h});
        bar->orientation = orientation;
        bar->name = "rgb";
        bar->stops = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        return bar;
    }

    struct Click {
        std::string name;
        size_t stops;
        int button;
        float position;
        bool upper;
    };
    void record(NanoguiHColorbar* bar)
    {
        // Each callback copies what it is given into clicks, moves or ends, so a test can count
        // what was reported and in which order.
        bar->setCallback([this](const std::string& name, const Colormap& stops, const int& button,
                                const float& position, const bool& upper) {
            clicks.push_back({name, stops.size(), button, position, upper});
        });
        bar->motionCallback = [this](bool upper, float position) { moves.push_back({upper, position}); };
        bar->dragEndCallback = [this](bool upper, float position) { ends.push_back({upper, position}); };
    }

    std::vector<Click> clicks;
    std::vector<std::pair<bool, float>> moves;
    std::vector<std::pair<bool, float>> ends;
};

TEST_F(NanoguiHColorbarTest, DrawsItsFirstAndLastColoursAtItsEnds)
{
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    makeBar(100, 100, 110, 12, NanoguiHColorbar::Horizontal);
    makeBar(300, 100, 20, 255, NanoguiHColorbar::Vertical);
    // Two shots: the first makes the texture, the second draws from the one already made. Both
    // must match.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "texture made" : "texture reused");
        Shot frame = shot();
        EXPECT_TRUE(near(frame.at(100, 106), red, 8));
        EXPECT_TRUE(near(frame.at(209, 106), blue, 8));
        // The second of the three stops a third of the way along.
        EXPECT_TRUE(near(frame.at(136, 106), {0, 255, 0}, 12));
        // Vertical: the first stop at the bottom edge, the last at the top.
        EXPECT_TRUE(near(frame.at(310, 354), red, 8));
        EXPECT_TRUE(near(frame.at(310, 100), blue, 8));
    }
}

TEST_F(NanoguiHColorbarTest, WithoutStopsItFillsItsPlainColour)
{
    // Clearing the stops and the dirty flag leaves a bar with no gradient image. It fills all 110
    // x 12 pixels with its colour, black by default, even on a white background.
    NanoguiHColorbar* bar = makeBar(100, 100, 110, 12, NanoguiHColorbar::Horizontal);
    bar->stops.clear();
    bar->dirty = false;
    EXPECT_EQ(shot({255, 255, 255}).count(100, 100, 110, 12, {0, 0, 0}, 2), 110 * 12);
    bar->color = {20, 200, 90};
    EXPECT_EQ(shot().count(100, 100, 110, 12, {20, 200, 90}, 2), 110 * 12);
    EXPECT_EQ(bar->image(), -1);
}

TEST_F(NanoguiHColorbarTest, TheTextureIsRebuiltOnlyWhenTheBarChanges)
{
    NanoguiHColorbar* bar = makeBar(100, 100, 110, 12, NanoguiHColorbar::Horizontal);
    EXPECT_TRUE(bar->dirty);
    shot();
    const int first = bar->image();
    EXPECT_NE(first, -1);
    EXPECT_FALSE(bar->dirty);
    shot();
    EXPECT_EQ(bar->image(), first);
    // A new size marks the bar dirty again, so the next frame makes a new image.
    bar->setSize({120, 12});
    EXPECT_TRUE(bar->dirty);
    shot();
    EXPECT_NE(bar->image(), first);
    EXPECT_FALSE(bar->dirty);

    // Images given back: the one replaced, and the last when the bar goes.
    auto exists = [this](int image) {
        // An image counts as alive while NanoVG still reports it as gradientWidth x 1.
        int w = -1;
        int h = -1;
        nvgImageSize(screen->nvgContext(), image, &w, &h);
        return w == Vorlanex::gradientWidth && h == 1;
    };
    const int second = bar->image();
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(second));
    screen->removeChild(bar);
    EXPECT_FALSE(exists(second));
}

TEST_F(NanoguiHColorbarTest, AClickReportsItsButtonPositionAndHalf)
{
    NanoguiHColorbar* bar = makeBar(300, 100, 20, 200, NanoguiHColorbar::Vertical);
    record(bar);
    // On the 200-pixel vertical bar from y = 100, position is measured from the bottom. y = 150
    // gives (300 - 150) / 200 = 0.75 in the upper half, and y = 250 gives 0.25 in the lower half.
    // The right button is reported as 1.
    clickAt(310, 150);
    clickAt(310, 250, GLFW_MOUSE_BUTTON_RIGHT);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].name, "rgb");
    EXPECT_EQ(clicks[0].stops, 3u);
    EXPECT_EQ(clicks[0].button, 0);
    EXPECT_FLOAT_EQ(clicks[0].position, 0.75f);
    EXPECT_TRUE(clicks[0].upper);
    EXPECT_EQ(clicks[1].button, 1);
    EXPECT_FLOAT_EQ(clicks[1].position, 0.25f);
    EXPECT_FALSE(clicks[1].upper);
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(log.contains("mouse down at 150 / 200", "debug"));
    EXPECT_TRUE(below.seen.empty());
}

TEST_F(NanoguiHColorbarTest, ADragReportsTheHalfOfItsPressUntilTheNextPress)
{
    NanoguiHColorbar* bar = makeBar(300, 100, 20, 200, NanoguiHColorbar::Vertical);
    record(bar);
    // The press at y = 120, in the upper half, fixes the half that every move and the drag's end
    // report. The last point, y = 260, gives (300 - 260) / 200 = 0.2.
    pointAt(310, 120);
    moves.clear(); // hovering before the press
    pressApart();
    for (int y = 155; y <= 260; y += 35)
        pointAt(310, y);
    releaseHere();
    EXPECT_TRUE(clicks.empty());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].first);
    EXPECT_FLOAT_EQ(ends[0].second, 0.2f);
    ASSERT_FALSE(moves.empty());
    for (const auto& [upper, position] : moves)
        EXPECT_TRUE(upper);
    EXPECT_FLOAT_EQ(moves.back().second, 0.2f);
    EXPECT_FALSE(bar->dragging());

    // Hovering afterwards still reports the last press's half.
    moves.clear();
    // y = 280 gives 0.1 in the lower half, yet the half reported is still that of the press.
    pointAt(310, 280);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(moves[0].first);
    EXPECT_FLOAT_EQ(moves[0].second, 0.1f);
    EXPECT_TRUE(bar->hovered());
    pointAt(500, 280);
    EXPECT_FALSE(bar->hovered());
}

TEST_F(NanoguiHColorbarTest, ABarWithoutHeightReportsNothing)
{
    NanoguiHColorbar* bar = makeBar(300, 100, 20, 200, NanoguiHColorbar::Vertical);
    record(bar);
    pointAt(310, 150);
    pressApart();
    // Setting the height to 0 during the press leaves the drag and the release with nothing to
    // report.
    bar->setSize({20, 0});
    moves.clear();
    pointAt(310, 160); // a drag, then its end
    releaseHere();
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(ends.empty());
}

TEST_F(NanoguiHColorbarTest, ChooserListsOneBarPerColormapByName)
{
    auto* chooser = new NanoguiColorbarList(screen.get());
    chooser->setPosition({100, 50});
    chooser->list()->setFixedHeight(150);
    std::vector<std::string> chosen;
    chooser->colormapCallback = [&](const std::string& name, const Colormap& stops, const int&, const float&,
                                    const bool&) { chosen.push_back(name + " " + std::to_string(stops.size())); };
    std::vector<std::vector<int>> colours;
    chooser->colorCallback = [&](const unsigned char rgb[3]) { colours.push_back({rgb[0], rgb[1], rgb[2]}); };
    // The bars come out sorted by name, not in the order given. Each bar is 100 x 20 and has its
    // name as tooltip.
    chooser->init({{"viridis", {{68, 1, 84}, {253, 231, 37}}}, {"gray", {{0, 0, 0}, {255, 255, 255}}},
                   {"jet", {{0, 0, 128}, {0, 255, 255}, {128, 0, 0}}}});
    layout();

    const auto& bars = chooser->list()->sortedList()->children();
    ASSERT_EQ(bars.size(), 3u);
    std::vector<std::string> names;
    for (nanogui::Widget* widget : bars) {
        auto* bar = dynamic_cast<NanoguiHColorbar*>(widget);
        ASSERT_NE(bar, nullptr);
        names.push_back(bar->name);
        EXPECT_EQ(bar->tooltip(), bar->name);
        EXPECT_EQ(bar->size(), nanogui::Vector2i(100, 20));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"gray", "jet", "viridis"}));

    clickOn(bars[1]);
    EXPECT_EQ(chosen, (std::vector<std::string>{"jet 3"}));

    // The wheel's ring, at its right: a hue, in bytes.
    const nanogui::Vector2i wheel = chooser->wheel()->absolutePosition();
    // The colour callback gets bytes equal to the wheel's colour components times 255, truncated.
    clickAt(wheel.x() + 95, wheel.y() + 50);
    ASSERT_FALSE(colours.empty());
    const nanogui::Color picked = chooser->wheel()->color();
    EXPECT_EQ(colours.back(), (std::vector<int>{static_cast<int>(picked.r() * 255), static_cast<int>(picked.g() * 255),
                                                static_cast<int>(picked.b() * 255)}));
}

} // namespace
} // namespace WidgetTests

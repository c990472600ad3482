/*
 * Checks three widgets by building each on the fixture's shared screen and then reading back
 * either its geometry or the pixels of a drawn frame. The tag test samples the colours of its two
 * halves and of its corners. The attribute test checks where its name and value labels land and
 * how wide they are. The scale test shows that a caption change only marks the widget for layout,
 * and that the next drawn frame performs that layout.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiAttribute.h"
#include "ui/widgets/NanoguiScale.h"
#include "ui/widgets/NanoguiTag.h"

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiAttribute;
using Vorlanex::NanoguiScale;
using Vorlanex::NanoguiTag;

using NanoguiTagTest = WidgetFixture;

TEST_F(NanoguiTagTest, KeyAndValueHalvesRoundedOnTheOutside)
{
    auto* tag = new NanoguiTag(screen.get());
    tag->setKeyColor(nanogui::Color(255, 0, 0, 255));
    tag->setValueColor(nanogui::Color(0, 0, 255, 255));
    tag->key()->setFixedWidth(40);
    tag->setPosition({100, 100});
    tag->setFixedSize({100, 20});
    layout();
    // Asserted rather than expected, because every pixel column below assumes a 40-pixel key.
    ASSERT_EQ(tag->key()->width(), 40);
    Shot frame = shot();
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    // The key half up to x + 43, the value half from x + 42.
    EXPECT_TRUE(near(frame.at(110, 110), red));
    // x 141 lies inside the key and x 144 lies past the value's start. One column on each side of
    // the seam is skipped because neighbouring pixels there can blend.
    EXPECT_TRUE(near(frame.at(141, 110), red));
    EXPECT_TRUE(near(frame.at(144, 110), blue));
    EXPECT_TRUE(near(frame.at(190, 110), blue));
    // Rounded by 6 pixels at the outer corners only.
    EXPECT_TRUE(near(frame.at(100, 100), {0, 0, 0}, 60));
    EXPECT_TRUE(near(frame.at(199, 119), {0, 0, 0}, 60));
    // The top pixel at the inner join is still red and the bottom one is still blue, so the halves
    // meet square.
    EXPECT_TRUE(near(frame.at(141, 100), red));
    EXPECT_TRUE(near(frame.at(144, 119), blue));
}

TEST_F(NanoguiTagTest, AttributeIndentsItsValueUnderItsName)
{
    auto* attribute = new NanoguiAttribute(screen.get());
    attribute->setPosition({100, 100});
    attribute->name()->setCaption("Start");
    attribute->value()->setCaption("2015-07-28 12:00:00");
    layout();
    EXPECT_EQ(attribute->name()->absolutePosition(), nanogui::Vector2i(100, 100));
    EXPECT_EQ(attribute->value()->absolutePosition().x(), 110);
    EXPECT_GT(attribute->value()->absolutePosition().y(), 100);
    EXPECT_EQ(attribute->name()->width(), 220);
    EXPECT_EQ(attribute->value()->width(), 205);
}

TEST_F(NanoguiTagTest, ScaleLaysItsCaptionOutOnceAfterItChanges)
{
    auto* scale = new NanoguiScale(screen.get());
    scale->setPosition({100, 100});
    scale->setSize({200, 40});
    scale->setCaption("10 km");
    EXPECT_TRUE(scale->needsLayout());
    EXPECT_EQ(scale->label()->width(), 0);
    Shot frame = shot();
    EXPECT_FALSE(scale->needsLayout());
    EXPECT_GT(scale->label()->width(), 20);
    // The white bar 7 pixels above the bottom with its ticks at both ends.
    EXPECT_GT(frame.count(110, 132, 180, 2, {255, 255, 255}, 140), 150);
    // The left tick reaches below the bar into rows 134 to 136.
    EXPECT_GT(frame.count(101, 134, 2, 3, {255, 255, 255}, 140), 2);
    // Rows 136 and 137 across the middle hold no white, so the bar is no thicker than two rows.
    EXPECT_EQ(frame.count(110, 136, 180, 2, {255, 255, 255}, 140), 0);
}

} // namespace
} // namespace WidgetTests

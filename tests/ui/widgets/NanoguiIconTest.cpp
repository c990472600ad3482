/*
 * Checks that an icon widget draws its glyph, in its colour, within its own bounds, and reports a
 * preferred size that follows its font size.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiIcon.h"

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiIcon;

using NanoguiIconTest = WidgetFixture;

TEST_F(NanoguiIconTest, DrawsItsGlyphInItsColourInsideItself)
{
    auto* icon = new NanoguiIcon(screen.get(), 0xf1e5, nanogui::Color(255, 0, 0, 255));
    icon->setFontSize(30);
    icon->setPosition({200, 200});
    icon->setSize({32, 32});
    Shot frame = shot();
    const Rgb red{255, 0, 0};
    EXPECT_GT(frame.count(200, 200, 32, 32, red, 40), 20);
    // Centred: nothing of it outside a margin around the widget.
    EXPECT_EQ(frame.count(150, 150, 40, 40, red, 100), 0);
    EXPECT_EQ(frame.count(240, 240, 40, 40, red, 100), 0);

    nanogui::Vector2i preferred = icon->preferredSize(screen->nvgContext());
    EXPECT_EQ(preferred.y(), 40);
    EXPECT_GT(preferred.x(), 20);
}

} // namespace
} // namespace WidgetTests

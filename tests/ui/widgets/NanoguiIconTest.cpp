#include "WidgetScreen.h"

#include "ui/widgets/NanoguiIcon.h"

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiIcon;

TEST_F(WidgetScreen, IconDrawsItsGlyphInItsColourInsideItself)
{
    auto* icon = new NanoguiIcon(&screen(), 0xf1e5, nanogui::Color(255, 0, 0, 255));
    icon->setFontSize(30);
    icon->setPosition({200, 200});
    icon->setSize({32, 32});
    frame();
    const Rgb red{255, 0, 0};
    EXPECT_GT(count(200, 200, 32, 32, red, 40), 20);
    // Centred: nothing of it outside a margin around the widget.
    EXPECT_EQ(count(150, 150, 40, 40, red, 100), 0);
    EXPECT_EQ(count(240, 240, 40, 40, red, 100), 0);

    nanogui::Vector2i preferred = icon->preferredSize(nvg());
    EXPECT_EQ(preferred.y(), 40);
    EXPECT_GT(preferred.x(), 20);
}

} // namespace
} // namespace WidgetTests

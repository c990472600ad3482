#include "DataPanelsFixture.h"

#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/widgets/NanoguiAnchored.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiColorbarList.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiNumLabel.h"
#include "ui/widgets/NanoguiNumberBox.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/button.h>
#include <nanogui/colorwheel.h>
#include <nanogui/label.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace DataPanelsTests {
namespace {

using Vorlanex::Colormap;
using Vorlanex::NanoguiHColorbar;
using Vorlanex::NanoguiNumberBox;
using Vorlanex::RenderingCfg;

// The palette panel opened on the sea surface temperature's row, whose
// configuration starts as turbo over 271 to 302 K, linear, bilinear.
class NanoguiAdvancedRenderingControlTest : public DataPanelsFixture {
protected:
    void SetUp() override
    {
        DataPanelsFixture::SetUp();
        if (HasFatalFailure())
            return;
        addDemoSource();
        select(kSst, true);
        frame();
        clickOn(rowOf(kSst)->settingsButton());
        frame();
        ASSERT_TRUE(palette->visible());
        bar = palette->colorbar();
    }

    // Replaces what a number box holds, as typed, and commits it.
    void typeInto(NanoguiNumberBox* box, const std::string& text)
    {
        clickOn(box);
        tapKey("End");
        for (int i = 0; i < 12; ++i)
            tapKey("BackSpace");
        type(text);
        tapKey("Return");
        frame();
    }

    // The colour bar at position f (0 bottom, 1 top), where nanogui sees it.
    nanogui::Vector2i onBar(float f) const
    {
        const nanogui::Vector2i top = bar->absolutePosition();
        return {top.x() + bar->width() / 2,
                top.y() + static_cast<int>(std::lround((1.f - f) * static_cast<float>(bar->height())))};
    }

    std::array<std::string, 4> ticks() const
    {
        std::array<std::string, 4> shown;
        for (size_t i = 0; i < 4; ++i)
            shown[i] = palette->ticks()[i]->caption();
        return shown;
    }

    // The bar's colours at its bottom and top ends, as drawn.
    std::pair<Rgb, Rgb> barEnds()
    {
        Shot drawn = shot();
        const nanogui::Vector2i at = bar->absolutePosition() + nanogui::Vector2i(bar->width() / 2, 0);
        return {drawn.at(at.x(), at.y() + bar->height() - 2), drawn.at(at.x(), at.y() + 1)};
    }

    ::testing::AssertionResult endsOf(const std::string& colormap)
    {
        Colormap table;
        if (!engine.colormapManager.getColormap(colormap, table))
            return ::testing::AssertionFailure() << "no colormap " << colormap;
        const auto [bottom, top] = barEnds();
        const float h = static_cast<float>(bar->height());
        ::testing::AssertionResult low = WidgetTests::near(bottom, colourAt(table, 1.5f / h), 8);
        if (!low)
            return low << " at the bottom";
        ::testing::AssertionResult high = WidgetTests::near(top, colourAt(table, (h - 1.5f) / h), 8);
        return high ? high : high << " at the top";
    }

    NanoguiHColorbar* bar = nullptr;
};

TEST_F(NanoguiAdvancedRenderingControlTest, UpdateShowsTheRangeTicksAndFiltering)
{
    struct Case {
        const char* what;
        float min, max;
        bool logScale;
        uint8_t interpolation;
        bool shown;
        std::array<std::string, 4> ticks; // top to bottom
    };
    const Case cases[] = {
        {"linear 0 to 10", 0.f, 10.f, false, 0, true, {"8.000 -", "6.000 -", "4.000 -", "2.000 -"}},
        {"logarithmic 1 to 10000", 1.f, 10000.f, true, 1, true, {"1584.893 -", "251.189 -", "39.811 -", "6.310 -"}},
        {"logarithmic from 0: not shown", 0.f, 10.f, true, 0, false, {"1584.893 -", "251.189 -", "39.811 -", "6.310 -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderingCfg cfg = *cfgOf(kSst);
        cfg.changeCallback = nullptr; // a copy, shown only
        cfg.setScale(c.logScale, c.min, c.max);
        cfg.interpolation = c.interpolation;
        EXPECT_EQ(palette->update(cfg, "units"), c.shown);
        EXPECT_EQ(ticks(), c.ticks);
        if (!c.shown) {
            EXPECT_TRUE(log.contains("Log scale can not be used with range [0, 10]", "debug"));
            continue;
        }
        EXPECT_DOUBLE_EQ(palette->minBox()->value(), c.min);
        EXPECT_DOUBLE_EQ(palette->maxBox()->value(), c.max);
        EXPECT_EQ(palette->logCheckbox()->checked(), c.logScale);
        EXPECT_EQ(palette->nearestButton()->pushed(), c.interpolation == 0);
        EXPECT_EQ(palette->bilinearButton()->pushed(), c.interpolation == 1);
    }
    // A notch moves a bound by 2 % of the logarithmic range from where it stands.
    EXPECT_NEAR(palette->minBox()->scrollStep(), 1.0 * (std::exp(0.02 * std::log(10000.0)) - 1), 1e-4);
    EXPECT_NEAR(palette->maxBox()->scrollStep(), 10000.0 * (std::exp(0.02 * std::log(10000.0)) - 1), 1e-1);

    // The ticks face the fifths of the bar.
    frame();
    const int barTop = bar->absolutePosition().y();
    for (size_t i = 0; i < 4; ++i) {
        const nanogui::Widget* tick = palette->ticks()[i];
        const int middle = tick->absolutePosition().y() + tick->height() / 2;
        EXPECT_NEAR(middle, barTop + 51 * (static_cast<int>(i) + 1), 2) << "tick " << i;
    }
}

TEST_F(NanoguiAdvancedRenderingControlTest, TheUserEditsTheConfigurationAndResetsIt)
{
    RenderingCfg* cfg = cfgOf(kSst);
    const RenderingCfg original = *cfg;
    ASSERT_EQ(original.colormap, "turbo");
    EXPECT_TRUE(endsOf("turbo"));
    EXPECT_EQ(palette->units(), "Sea surface temperature: Sea surface temperature");

    // A bound typed in its box.
    typeInto(palette->maxBox(), "290");
    EXPECT_FLOAT_EQ(cfg->max, 290.f);
    EXPECT_EQ(rowOf(kSst)->maxLabel()->caption(), "290.00");

    // The logarithmic scale, then the filtering.
    clickOn(palette->logCheckbox());
    EXPECT_TRUE(cfg->logScale);
    EXPECT_EQ(rowOf(kSst)->logLabel()->caption(), "LOG");
    clickOn(palette->nearestButton());
    EXPECT_EQ(cfg->interpolation, 0);
    EXPECT_TRUE(palette->nearestButton()->pushed());
    EXPECT_FALSE(palette->bilinearButton()->pushed());
    clickOn(palette->bilinearButton());
    EXPECT_EQ(cfg->interpolation, 1);

    // A colormap from the chooser, which a right click on the bar opens.
    const nanogui::Vector2i middle = onBar(0.5f);
    clickAt(middle.x(), middle.y(), GLFW_MOUSE_BUTTON_RIGHT);
    frame();
    ASSERT_TRUE(palette->chooserPopup()->visible());
    nanogui::Widget* inferno = nullptr;
    for (nanogui::Widget* choice : palette->chooser()->list()->sortedList()->children())
        if (dynamic_cast<NanoguiHColorbar*>(choice)->name == "inferno")
            inferno = choice;
    ASSERT_NE(inferno, nullptr);
    clickOn(inferno);
    EXPECT_EQ(cfg->colormap, "inferno");
    EXPECT_TRUE(palette->chooserPopup()->visible()) << "the chooser stays open";
    EXPECT_TRUE(endsOf("inferno"));

    // A plain colour from the wheel's ring.
    const nanogui::Vector2i wheel = palette->chooser()->wheel()->absolutePosition();
    clickAt(wheel.x() + 95, wheel.y() + 50);
    EXPECT_EQ(cfg->colormap, "");
    const Rgb plain{cfg->color.r, cfg->color.g, cfg->color.b};
    EXPECT_TRUE(WidgetTests::near(barEnds().first, plain, 3));
    EXPECT_TRUE(WidgetTests::near(barEnds().second, plain, 3));

    // Back as first registered.
    clickOn(palette->resetButton());
    EXPECT_EQ(cfg->colormap, original.colormap);
    EXPECT_EQ(cfg->min, original.min);
    EXPECT_EQ(cfg->max, original.max);
    EXPECT_FALSE(cfg->logScale);
    EXPECT_EQ(cfg->interpolation, original.interpolation);
    EXPECT_DOUBLE_EQ(palette->maxBox()->value(), 302.0);
    EXPECT_FALSE(palette->logCheckbox()->checked());
    EXPECT_TRUE(endsOf("turbo"));
}

TEST_F(NanoguiAdvancedRenderingControlTest, TheColourBarSetsTheBoundOfTheHalfItIsUsedIn)
{
    RenderingCfg* cfg = cfgOf(kSst);
    cfg->setScale(false, 0.f, 10.f);
    frame();

    // Hovering shows the value under the pointer in a callout.
    const nanogui::Vector2i middle = onBar(0.5f);
    pointAt(middle.x(), middle.y());
    frame();
    EXPECT_NEAR(std::atof(palette->hoverText().c_str()), 5.0, 0.03);
    Shot hovered = shot();
    EXPECT_GT(hovered.countIf(bar->absolutePosition().x() - 58, middle.y() - 6, 54, 12,
                              [](const Rgb& c) { return c[0] > 170 && c[1] > 170 && c[2] > 170; }),
              100);

    // A click sets the bound of its half.
    const nanogui::Vector2i upper = onBar(0.75f);
    clickAt(upper.x(), upper.y());
    EXPECT_FLOAT_EQ(cfg->min, 0.f);
    EXPECT_NEAR(cfg->max, 7.5f, 0.03f);

    // A drag in the lower half marks the minimum's box until the release sets it.
    const nanogui::Vector2i from = onBar(0.2f);
    const nanogui::Vector2i to = onBar(0.1f);
    pointAt(from.x(), from.y());
    pressApart();
    pointAt(to.x(), to.y() - 4);
    pointAt(to.x(), to.y());
    frame();
    EXPECT_EQ(palette->minBox()->units(), " *");
    EXPECT_EQ(palette->maxBox()->units(), "");
    releaseHere();
    EXPECT_NEAR(cfg->min, 0.75f, 0.03f);
    EXPECT_EQ(palette->minBox()->units(), "");

    // With the chooser open, a click on the bar only closes it.
    const RenderingCfg before = *cfg;
    clickAt(upper.x(), upper.y(), GLFW_MOUSE_BUTTON_RIGHT);
    ASSERT_TRUE(palette->chooserPopup()->visible());
    clickAt(upper.x(), upper.y());
    EXPECT_FALSE(palette->chooserPopup()->visible());
    EXPECT_EQ(cfg->min, before.min);
    EXPECT_EQ(cfg->max, before.max);

    // Hiding the panel closes the chooser, which stays closed when it shows again.
    clickAt(upper.x(), upper.y(), GLFW_MOUSE_BUTTON_RIGHT);
    ASSERT_TRUE(palette->chooserPopup()->visible());
    EXPECT_TRUE(palette->setVisible(false));
    EXPECT_FALSE(palette->chooserPopup()->visible());
    EXPECT_TRUE(palette->setVisible(true));
    EXPECT_FALSE(palette->chooserPopup()->visible());
}

TEST_F(NanoguiAdvancedRenderingControlTest, AShortenedPanelKeepsItsTicksAtTheFifthsOfAShorterBar)
{
    RenderingCfg* cfg = cfgOf(kSst);
    cfg->setScale(false, 1.f, 10.f);
    const std::string label = "Sea surface temperature: Sea surface temperature";
    ASSERT_TRUE(palette->update(*cfg, label));
    struct Case {
        int height;
        int barHeight;
    };
    // The default height, a window that leaves 262 pixels, the shortest.
    const int shortest = Vorlanex::NanoguiAdvancedRenderingControl::shortestHeight;
    for (const Case& c : {Case{318, 255}, Case{262, 195}, Case{shortest, 140}}) {
        SCOPED_TRACE(c.height);
        // As its blueprint places it.
        palette->setFixedSize(120, c.height);
        palette->setSize({120, c.height});
        palette->requestLayout();
        frame();
        ASSERT_EQ(bar->height(), c.barHeight);
        const int step = c.barHeight / 5;
        const int barTop = bar->absolutePosition().y();
        const auto middleOf = [](const nanogui::Widget* widget) {
            return widget->absolutePosition().y() + widget->height() / 2;
        };
        EXPECT_NEAR(middleOf(palette->maxBox()), barTop, 1);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(middleOf(palette->ticks()[i]), barTop + step * (static_cast<int>(i) + 1), 1) << "tick " << i;
        EXPECT_NEAR(middleOf(palette->minBox()), barTop + c.barHeight, 1);
        // The label along the edge fits the default height; a shorter panel cuts it visibly.
        const std::string& shown = palette->shownUnits();
        if (c.height == 318) {
            EXPECT_EQ(shown, label);
        } else {
            ASSERT_GT(shown.size(), 3u);
            EXPECT_EQ(shown.substr(shown.size() - 3), "...");
            EXPECT_EQ(label.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
        }
        // The buttons below stay inside the panel and take their clicks.
        const nanogui::Widget* filtering = palette->nearestButton();
        EXPECT_LE(filtering->absolutePosition().y() + filtering->height(),
                  palette->absolutePosition().y() + palette->height());
        EXPECT_LE(palette->minBox()->absolutePosition().y() + palette->minBox()->height(),
                  palette->logCheckbox()->absolutePosition().y());
        clickOn(palette->logCheckbox());
        EXPECT_TRUE(cfg->logScale);
        clickOn(palette->logCheckbox());
        EXPECT_FALSE(cfg->logScale);
        // The shorter bar still sets the bound of its half where clicked.
        const nanogui::Vector2i upper = onBar(0.75f);
        clickAt(upper.x(), upper.y());
        EXPECT_NEAR(cfg->max, 7.75f, 0.1f);
        cfg->setScale(false, 1.f, 10.f);
        frame();
    }
}

TEST_F(NanoguiAdvancedRenderingControlTest, ScrollsOverThePanelStayOnIt)
{
    RenderingCfg* cfg = cfgOf(kSst);
    const float min = cfg->min;
    const nanogui::Vector2i box = palette->minBox()->absolutePosition() + palette->minBox()->size() / 2;
    scrollAt(box.x(), box.y(), true);
    EXPECT_NEAR(cfg->min, min + 0.02f * (302.f - 271.f), 1e-3) << "the box moves its bound by its step";
    // Where nothing takes it, the panel keeps it from the globe.
    scrollAt(palette->absolutePosition().x() + 5, palette->absolutePosition().y() + 5, true);
    EXPECT_FALSE(passedBelow("scroll 1 0"));
}

TEST_F(NanoguiAdvancedRenderingControlTest, ALogarithmicScaleRefusedByTheTargetIsNotShownTicked)
{
    RenderingCfg* cfg = cfgOf(kSst);
    cfg->setScale(false, 0.f, 10.f);
    frame();
    clickOn(palette->logCheckbox());
    EXPECT_FALSE(cfg->logScale);
    EXPECT_FALSE(palette->logCheckbox()->checked());
}

} // namespace
} // namespace DataPanelsTests

/*
 * Tests the advanced palette panel of RenderingControl through a fake palette view and fake list
 * rows. A row's settings button opens the panel on that row's configuration, moves it to another
 * row, or closes it. The panel's range, colormap, colour and filtering callbacks write to the
 * target configuration and send a change code only when a value differs. A logarithmic scale is
 * kept only for a range that starts above zero and increases. Any change while the panel is open
 * refreshes it with the target's values.
 */
#include "RenderingControlFixture.h"

using namespace Vorlanex;
using Vorlanex::TestSupport::FakeRow;

namespace {

using Code = RenderingCfgProperty;

// The palette panel opened on the sea row.
class AdvancedRenderingControlTest : public TestSupport::RenderingControlFixture {
protected:
    // Adds both rows, opens the panel on the sea row, then clears the recorded changes so each
    // test sees only its own.
    void SetUp() override
    {
        RenderingControlFixture::SetUp();
        seaRow = add(sea);
        windRow = add(wind);
        seaRow->pushSettings();
        ASSERT_EQ(control.advanced.target(), seaCfg);
        changes.clear();
    }

    FakeRow* seaRow = nullptr;
    FakeRow* windRow = nullptr;
};

} // namespace

TEST(AdvancedRenderingControlInitTest, HidesTheViewAndInstallsItsCallbacksInOrder)
{
    TestSupport::LogCapture log;
    TestSupport::FakePaletteView palette;
    RenderingControl control;
    control.advanced.init(&palette);
    EXPECT_FALSE(palette.visible);
    // The callbacks are installed in a fixed order, and the panel starts hidden with no target.
    EXPECT_EQ(palette.installed, (std::vector<std::string>{"reset", "range", "colormap", "color", "filtering"}));
    EXPECT_EQ(control.advanced.target(), nullptr);

    RenderingControl viewless;
    // A null view is refused with an error.
    viewless.advanced.init(nullptr);
    EXPECT_TRUE(log.contains("Cannot use a null view", "error"));
}

TEST_F(AdvancedRenderingControlTest, TheSettingsToggleOpensClosesAndRetargets)
{
    EXPECT_TRUE(palette.visible);
    // The two rows' labels differ only in the final number: 0 for sea, 1 for wind.
    EXPECT_EQ(palette.label, "Label 2/3:0");
    EXPECT_TRUE(seaRow->settingsPushed);
    EXPECT_FALSE(windRow->settingsPushed);

    windRow->pushSettings(); // another row: retargeted, never hidden in between
    EXPECT_EQ(control.advanced.target(), windCfg);
    EXPECT_TRUE(palette.visible);
    EXPECT_EQ(palette.label, "Label 2/3:1");
    EXPECT_FALSE(seaRow->settingsPushed);
    EXPECT_TRUE(windRow->settingsPushed);

    windRow->pushSettings(); // the same row again
    EXPECT_EQ(control.advanced.target(), nullptr);
    EXPECT_FALSE(palette.visible);
    EXPECT_FALSE(windRow->settingsPushed);
    // Pushing the target's own button again hides the panel, as the debug line records.
    EXPECT_TRUE(log.contains("setTarget: hide control? true", "debug"));
}

TEST_F(AdvancedRenderingControlTest, ARowWithoutConfigurationLeavesThePanelAsItWas)
{
    // A row never added to the control has no configuration to look up.
    FakeRow stranger;
    control.advanced.setTarget(&stranger);
    EXPECT_TRUE(log.contains("Could not retrieve collection variable for target widget", "error"));
    // The failed lookup keeps the earlier target, the visible panel and its pushed button.
    EXPECT_EQ(control.advanced.target(), seaCfg);
    EXPECT_TRUE(palette.visible);
    EXPECT_TRUE(seaRow->settingsPushed);
}

TEST_F(AdvancedRenderingControlTest, ALogarithmicRangeMustBePositiveAndIncreasing)
{
    struct Case {
        float min, max;
        bool logScale, expectedLog;
    };
    // Each case gives a requested range and scale and the scale expected to be stored; a refused
    // log scale still stores the range.
    const Case cases[] = {
        {5.f, 2.f, true, false},   // decreasing: stored, but linear
        {0.f, 10.f, true, false},  // min not above 0
        {1.f, 10.f, true, true},
        {-3.f, 10.f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " " << c.max << " " << c.logScale);
        changes.clear();
        palette.rangeCallback(c.min, c.max, c.logScale);
        EXPECT_EQ(seaCfg->min, c.min);
        EXPECT_EQ(seaCfg->max, c.max);
        EXPECT_EQ(seaCfg->logScale, c.expectedLog);
        // Each case sends exactly one Scale code for the sea configuration.
        EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::Scale});
        EXPECT_EQ(palette.shown->max, c.max) << "the panel is refreshed";
    }
}

TEST_F(AdvancedRenderingControlTest, ARefusedLogarithmicScaleIsShownLinearEvenWhenNothingChanged)
{
    // The panel's "log" box was ticked over a range starting at 0: the target
    // stays as it was, and the panel must show it so, box unticked.
    palette.rangeCallback(0.f, 10.f, false);
    changes.clear();
    palette.refreshes = 0;
    // The refused log request changes nothing and sends no code, yet the panel is refreshed once
    // so it shows the linear scale.
    palette.rangeCallback(0.f, 10.f, true);
    EXPECT_TRUE(codesFor(seaCfg).empty());
    EXPECT_EQ(palette.refreshes, 1);
    EXPECT_FALSE(palette.shown->logScale);
}

TEST_F(AdvancedRenderingControlTest, ColormapColourAndFilteringAreSentOnlyWhenTheyChange)
{
    const unsigned char red[3] = {255, 0, 0};
    palette.colormapCallback("viridis");
    // The repeated name equals the stored one and sends nothing.
    palette.colormapCallback("viridis");
    EXPECT_EQ(seaCfg->colormap, "viridis");
    EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::ColormapName});

    changes.clear();
    palette.colorCallback(red); // replaces the colormap
    palette.colorCallback(red);
    // A chosen colour clears the colormap name.
    EXPECT_EQ(seaCfg->colormap, "");
    EXPECT_EQ(seaCfg->color, glm::u8vec3(255, 0, 0));
    EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::Color});

    // The colour a colormap hides, picked again, still switches to it.
    palette.colormapCallback("viridis");
    changes.clear();
    // The red is already stored but a colormap is set, so choosing it still counts as a change.
    palette.colorCallback(red);
    EXPECT_EQ(seaCfg->colormap, "");
    EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::Color});

    changes.clear();
    palette.filteringCallback("nearest"); // already nearest
    // Neither call alters the stored filtering.
    palette.filteringCallback("cubic");
    EXPECT_TRUE(changes.empty());
    palette.filteringCallback("bilinear");
    // "bilinear" is stored as interpolation 1, and the panel shows it.
    EXPECT_EQ(seaCfg->interpolation, 1);
    EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::Interpolation});
    EXPECT_EQ(palette.shown->interpolation, 1);
}

TEST_F(AdvancedRenderingControlTest, WithoutTargetTheHandlersDoNothing)
{
    // Pushing the target's button again closes the panel, leaving no target.
    seaRow->pushSettings();
    ASSERT_EQ(control.advanced.target(), nullptr);
    const unsigned char red[3] = {255, 0, 0};
    palette.rangeCallback(1.f, 2.f, false);
    palette.colormapCallback("viridis");
    palette.colorCallback(red);
    palette.filteringCallback("bilinear");
    EXPECT_TRUE(changes.empty());
}

TEST_F(AdvancedRenderingControlTest, AnyChangeWhileOpenRefreshesThePanel)
{
    int refreshes = palette.refreshes;
    // A change on the wind row still refreshes the panel, which keeps showing the sea target.
    list.opacityCallback(windRow, 0.9f); // not the target's row
    EXPECT_EQ(palette.refreshes, refreshes + 1);
    EXPECT_EQ(palette.shown->id, seaCfg->id) << "the target is shown, not the changed one";
}

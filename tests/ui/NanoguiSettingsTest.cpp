/*
 * Tests the settings window that binds to a nanogui screen. Binding fails for a renderer that is
 * not a NanoguiRenderer. Once bound, the window opens centred with the General tab pushed, the tab
 * buttons switch which panel is visible, and the Layout tab's Save button turns itself off after
 * each press, coming back on only when the save reports a failure. The fixture first runs the
 * shared screen setup, then binds the settings to that screen and lays it out once, so clickOn can
 * find each widget where it is drawn.
 */
#include "UIFixture.h"

#include "ui/NanoguiGeneralSettings.h"
#include "ui/NanoguiLayoutSettings.h"
#include "ui/NanoguiSettings.h"

#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/window.h>

using UITestSupport::kHeight;
using UITestSupport::kWidth;
using Vorlanex::NanoguiSettings;

namespace {

// A frame participant that is not a nanogui screen.
class OtherRenderer : public Vorlanex::IRenderer {
public:
    // Both methods succeed, so when the settings refuse this renderer, it is because of its type
    // and not because a call failed.
    bool init(Vorlanex::IWindow&) override { return true; }
    bool render() override { return true; }
};

class NanoguiSettingsTest : public UITestSupport::UIFixture {
protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        // A fatal failure in the base setup, such as no display or no context, leaves the screen
        // unusable, so binding the settings is skipped.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(settings.init(*screen));
        // Lays the screen out and draws a frame, so the tab buttons have their positions and sizes
        // before any test clicks them.
        layout();
    }

    void clickOn(const nanogui::Widget* widget)
    {
        // absolutePosition is in screen pixels, the same ones click sends to the window: a widget
        // at (300, 200) of size 80 x 30 is clicked at (340, 215).
        nanogui::Vector2i at = widget->absolutePosition() + widget->size() / 2;
        click(at.x(), at.y());
    }

    NanoguiSettings settings;
};

TEST(NanoguiSettingsInit, RefusesARendererThatIsNotTheScreen)
{
    OtherRenderer other;
    NanoguiSettings settings;
    EXPECT_FALSE(settings.init(other));
    EXPECT_EQ(settings.window(), nullptr);
    EXPECT_FALSE(settings.visible());
}

TEST_F(NanoguiSettingsTest, OpensCentredOnTheGeneralTab)
{
    nanogui::Window* window = settings.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Settings");
    EXPECT_EQ(window->parent(), screen.get());
    nanogui::Vector2i centre = window->position() + window->size() / 2;
    // A tolerance of one pixel allows for the integer halving of an odd window size.
    EXPECT_NEAR(centre.x(), kWidth / 2, 1);
    EXPECT_NEAR(centre.y(), kHeight / 2, 1);
    EXPECT_TRUE(settings.generalTab()->pushed());
    EXPECT_FALSE(settings.layoutTab()->pushed());
    EXPECT_EQ(settings.generalTab()->caption(), "General");
    EXPECT_EQ(settings.layoutTab()->caption(), "Layout");
    EXPECT_EQ(settings.currentPanel(), settings.general());
    EXPECT_TRUE(settings.general()->visible());
    EXPECT_FALSE(settings.layout()->visible());

    EXPECT_TRUE(settings.setVisible(false));
    EXPECT_FALSE(settings.visible());
    EXPECT_TRUE(settings.setVisible(true));
    EXPECT_TRUE(settings.visible());
}

TEST_F(NanoguiSettingsTest, TabsSwitchPanels)
{
    clickOn(settings.layoutTab());
    EXPECT_TRUE(settings.layoutTab()->pushed());
    EXPECT_FALSE(settings.generalTab()->pushed());
    EXPECT_EQ(settings.currentPanel(), settings.layout());
    EXPECT_FALSE(settings.general()->visible());
    ASSERT_TRUE(settings.layout()->visible());
    // One frame after the switch, so the newly shown panel is laid out before its children's
    // captions and sizes are checked.
    frame();
    // The description, the rows and the Save button are laid out and shown.
    auto* description = dynamic_cast<nanogui::Label*>(settings.layout()->childAt(0));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->caption(), "Modify the size and position of user interface elements");
    EXPECT_EQ(settings.layout()->saveButton()->caption(), "Save");
    EXPECT_EQ(settings.layout()->saveButton()->size(), nanogui::Vector2i(75, 30));
    EXPECT_TRUE(settings.layout()->saveButton()->visibleRecursive());
    EXPECT_FALSE(settings.layout()->saveButton()->enabled());

    clickOn(settings.generalTab());
    EXPECT_EQ(settings.currentPanel(), settings.general());
    EXPECT_FALSE(settings.layout()->visible());
    EXPECT_TRUE(settings.general()->visible());
}

TEST_F(NanoguiSettingsTest, SaveIsDisabledAfterEachPressAndOfferedAgainAfterAFailure)
{
    clickOn(settings.layoutTab());
    frame();
    Vorlanex::NanoguiLayoutSettings* tab = settings.layout();
    nanogui::Button* save = tab->saveButton();
    int saves = 0;
    bool result = true;
    // The callback reports the outcome through showSaveResult, which sets the status caption and
    // decides whether Save stays enabled.
    tab->saveCallback = [&] {
        ++saves;
        tab->showSaveResult(result);
    };

    clickOn(save);
    EXPECT_EQ(saves, 0) << "disabled until a live edit changes something";

    // Enabling Save by hand lets the next press reach the callback without any edit to the layout.
    save->setEnabled(true);
    clickOn(save);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(save->enabled());
    EXPECT_EQ(tab->status()->caption(), "Layout saved");

    save->setEnabled(true);
    result = false;
    clickOn(save);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(save->enabled()) << "the layout is still unsaved";
    EXPECT_EQ(tab->status()->caption(), "Could not save layout");

    // Without a callback, a press only disables the button.
    tab->saveCallback = nullptr;
    // With saveCallback null, the press disables Save and leaves the status caption empty.
    clickOn(save);
    EXPECT_FALSE(save->enabled());
    EXPECT_EQ(tab->status()->caption(), "");
}

} // namespace

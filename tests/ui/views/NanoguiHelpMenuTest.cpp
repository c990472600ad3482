/*
 * Tests the help window as it is built and toggled in use. SetUp builds it with init on the screen
 * and installs a close callback that counts closes and hides the pane, then hides the pane so each
 * test starts closed. helpPressed plays the side menu's button: it hides an open window, or
 * centres, shows and focuses a closed one. shown() judges visibility from a drawn frame rather
 * than the widget flag, by counting bright pixels on the title.
 */
#include "DialogsFixture.h"

#include "ui/views/NanoguiHelpMenu.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiSelectableLabel.h"

namespace ViewTests {
namespace {

using Vorlanex::NanoguiHelpMenu;

// The help window as main builds it, opened and closed as main's "Help"
// button and close callbacks do.
class NanoguiHelpMenuTest : public DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        if (HasFatalFailure())
            return;
        menu.init(screen.get());
        // The cross and Escape both close through this callback, so each adds one to closes;
        // pressing Help again hides the pane directly and adds none.
        menu.closeCallback = [this] {
            ++closes;
            menu.pane->setVisible(false);
        };
        // The pane starts hidden, so the first helpPressed in a test opens it.
        menu.pane->setVisible(false);
        layout();
    }

    // The side menu's "Help" button: toggles the window, centred and focused.
    void helpPressed()
    {
        if (menu.pane->visible()) {
            menu.pane->setVisible(false);
            return;
        }
        // Centres the pane on the screen; with the 500 by 504 pane the test expects it at (150,
        // 48).
        menu.pane->setPosition({(UITestSupport::kWidth - menu.pane->width()) / 2, (UITestSupport::kHeight - menu.pane->height()) / 2});
        menu.pane->setVisible(true);
        // Focuses the window when it opens; the Escape case then closes it with a key press alone.
        menu.pane->requestFocus();
    }

    // Whether the window shows on the frame: its title drawn at the centre.
    bool shown()
    {
        WidgetTests::Shot frame = shot();
        // More than 40 bright pixels on the title count as the window being drawn.
        return brightPixels(frame, menu.title) > 40;
    }

    NanoguiHelpMenu menu;
    int closes = 0;
};

TEST_F(NanoguiHelpMenuTest, OpensInTheMiddleAndClosesEveryWay)
{
    EXPECT_FALSE(shown());
    EXPECT_EQ(menu.title->caption(), "Getting help");
    EXPECT_EQ(menu.pane->size(), nanogui::Vector2i(500, 504));

    struct Case {
        const char* how;
        std::function<void()> close;
        int closes;
    };
    const Case cases[] = {
        {"cross", [this] { clickOn(menu.closeButton); }, 1},
        {"Escape", [this] { holdKey("Escape", 1); }, 1},
        {"Help again", [this] { helpPressed(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        closes = 0;
        helpPressed();
        EXPECT_EQ(menu.pane->position(), nanogui::Vector2i(150, 48));
        EXPECT_TRUE(shown());
        c.close();
        EXPECT_EQ(closes, c.closes);
        EXPECT_FALSE(shown());
    }
    // The clicks on the cross were taken by the window and none reached what lies below it.
    EXPECT_FALSE(passedBelow("button 0 1")) << "the window takes the clicks on it";
}

TEST_F(NanoguiHelpMenuTest, ShowsTheWebsiteToCopy)
{
    helpPressed();
    frame();
    // The address entry holds the class's websiteAddress, so the user can copy it from there.
    EXPECT_EQ(menu.address()->value(), NanoguiHelpMenu::websiteAddress);
    EXPECT_EQ(menu.address()->size(), nanogui::Vector2i(340, 40));
    WidgetTests::Shot frame = shot();
    EXPECT_GT(brightPixels(frame, menu.address()), 80);
    for (const char* line : {"Please consult documentation on the Vorlanex website.",
                             "Do not forget to look at the FAQ and tutorials,",
                             "they may provide some useful information :)", "Mouse and keys", "Middle click",
                             "add a vertex to the shape drawn", "Control + comma", "show or hide the settings", "Control + A",
                             "close the viewer (in a text entry: select all)", "Control + C, X, V",
                             "copy, cut, paste in a text entry"}) {
        nanogui::Widget* label = byCaption(menu.pane, line);
        ASSERT_NE(label, nullptr) << line;
        EXPECT_GT(brightPixels(frame, label), 80) << line;
        // Inside the window, none cut by its edges.
        EXPECT_GE(label->position().x(), 0);
        EXPECT_LE(label->absolutePosition().x() + label->width(), menu.pane->position().x() + 500);
        EXPECT_LE(label->absolutePosition().y() + label->height(), menu.pane->position().y() + 504);
    }
}

} // namespace
} // namespace ViewTests

/*
 * Drives the Layout tab of a settings window through simulated clicks and drags. Each row pairs a
 * SampleComponent with a NanoguiBlueprint frame made by the factory, and its editor shows move and
 * resize icons, a "Live edit" toggle and a popup of unit and side choices. Clicking the toggle
 * starts live edit, showing the frame and hiding the component; clicking it again turns the
 * frame's pixels into layout texts in the chosen units, places the component and, when the frame
 * was modified, calls the row's modifiedCallback. The fixture wraps that callback to count the
 * calls while still running it, so the save button's state can be checked as well.
 */
#include "SampleComponent.h"
#include "UIFixture.h"

#include "ui/NanoguiBlueprint.h"
#include "ui/NanoguiBlueprintEditor.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiBlueprintLiveedit.h"
#include "ui/NanoguiLayoutSettings.h"
#include "ui/NanoguiSettings.h"
#include "ui/widgets/NanoguiIcon.h"

#include <nanogui/button.h>
#include <nanogui/popup.h>
#include <nanogui/popupbutton.h>
#include <nanogui/theme.h>
#include <nanogui/window.h>

#include <string>
#include <vector>

using UITestSupport::kHeight;
using UITestSupport::kWidth;
using UITestSupport::SampleComponent;
using Vorlanex::NanoguiBlueprint;
using Vorlanex::NanoguiBlueprintEditor;

namespace {

// Joins the four texts in the order x, y, width, height, so a whole geometry compares in one
// expectation.
std::string geometry(NanoguiBlueprint* blueprint)
{
    std::string x, y, width, height;
    blueprint->getGeometry(x, y, width, height);
    return x + " | " + y + " | " + width + " | " + height;
}

// The Layout tab of a shown settings window, with one row per component.
class NanoguiBlueprintEditorTest : public UITestSupport::UIFixture {
protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        // The rest of SetUp uses the screen UIFixture made, so it stops once the base SetUp has
        // failed fatally.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(settings.init(*screen));
        // Without a parent the factory returns nullptr (see the factory test), so this has to come
        // before any addRow.
        factory.parent = screen.get();
        layout();
        clickOn(settings.layoutTab());
    }

    // Each call makes a new component and frame and overwrites the component and blueprint fields,
    // so they always name the latest row; the frame starts at 100px, 100px with 200px by 100px.
    NanoguiBlueprintEditor* addRow(const std::string& name, bool resizable = true, bool movable = true,
                                   const std::string& minWidth = "120px", const std::string& minHeight = "60px")
    {
        component = new SampleComponent(screen.get(), resizable, movable);
        blueprint = dynamic_cast<NanoguiBlueprint*>(factory.create(resizable, movable));
        blueprint->setGeometry("100px", "100px", "200px", "100px");
        blueprint->setMinSize(minWidth, minHeight);
        blueprint->setComponent(component);
        NanoguiBlueprintEditor* editor = settings.layout()->addBlueprint(name, blueprint);
        // The editor's own callback is captured by value and still called after counting, so its
        // effect, such as the save button being enabled, is kept.
        editor->modifiedCallback = [this, save = editor->modifiedCallback] {
            ++modifications;
            save();
        };
        layout();
        return editor;
    }

    void clickOn(const nanogui::Widget* widget)
    {
        // The widget's middle in screen coordinates: a widget at (100, 100) of 200 by 100 is
        // clicked at (200, 150).
        nanogui::Vector2i at = widget->absolutePosition() + widget->size() / 2;
        click(at.x(), at.y());
    }

    // A choice of the popup, as the user makes it.
    void choose(const std::vector<nanogui::Button*>& pair, int which)
    {
        clickOn(pair[which]);
        // The two buttons of a pair exclude each other: clicking one must leave it pushed and the
        // other not.
        ASSERT_TRUE(pair[which]->pushed());
        ASSERT_FALSE(pair[1 - which]->pushed());
    }

    // The cast gives nullptr when the second child of the rows is not an editor.
    NanoguiBlueprintEditor* editor() { return dynamic_cast<NanoguiBlueprintEditor*>(settings.layout()->rows()->childAt(1)); }

    Vorlanex::NanoguiSettings settings;
    Vorlanex::NanoguiBlueprintFactory factory;
    SampleComponent* component = nullptr;
    NanoguiBlueprint* blueprint = nullptr;
    // Counts calls of the wrapped modifiedCallback, one per finished edit that changed the frame.
    int modifications = 0;
};

TEST_F(NanoguiBlueprintEditorTest, RowShowsWhatTheComponentAllows)
{
    struct Case {
        bool resizable, movable;
    };
    const nanogui::Color enabled(230, 230, 230, 230);
    const nanogui::Color disabled = screen->theme()->mDisabledTextColor;
    // All four combinations of the two flags; each pass adds a new row, and the expectations read
    // that newest row.
    for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        // The minimum height 318px is passed so the resize tooltip can be checked with both
        // minimum texts as written.
        NanoguiBlueprintEditor* row = addRow("Camera", c.resizable, c.movable, "120px", "318px");
        std::string what = "resizable " + std::to_string(c.resizable) + " movable " + std::to_string(c.movable);
        EXPECT_EQ(row->moveIcon()->icon(), 0xf168);
        EXPECT_EQ(row->moveIcon()->color(), c.movable ? enabled : disabled) << what;
        EXPECT_EQ(row->moveIcon()->fontSize(), c.movable ? 18 : 14) << what;
        EXPECT_EQ(row->moveIcon()->tooltip(),
                  c.movable ? "Component can be moved using live edit" : "Component has fixed position");
        EXPECT_EQ(row->resizeIcon()->icon(), 0xf233);
        EXPECT_EQ(row->resizeIcon()->color(), c.resizable ? enabled : disabled) << what;
        EXPECT_EQ(row->resizeIcon()->tooltip(),
                  c.resizable ? "Component can be resized using live edit (min dimensions: 120px x 318px"
                              : "Component has fixed size");
        // The toggle is usable when the component can be moved or resized or both, and disabled
        // only when it can do neither.
        EXPECT_EQ(row->toggle()->enabled(), c.resizable || c.movable) << what;
        EXPECT_EQ(row->toggle()->caption(), "Live edit");
        EXPECT_EQ(row->toggle()->flags(), nanogui::Button::ToggleButton);
        EXPECT_EQ(row->toggle()->popup()->fixedSize(), nanogui::Vector2i(157, 132));
        // Outside live edit the frame stays hidden and the component shown, whatever the flags.
        EXPECT_FALSE(blueprint->nanogui::Widget::visible()) << "frame hidden, component shown";
        EXPECT_TRUE(component->visible());
    }
}

TEST_F(NanoguiBlueprintEditorTest, ToggleWithoutDragChangesNothing)
{
    // Starting and ending live edit without moving the frame must leave the texts as they were,
    // call no callback and keep save disabled.
    NanoguiBlueprintEditor* row = addRow("Timeline");
    std::string before = geometry(blueprint);
    clickOn(row->toggle());
    frame();
    EXPECT_TRUE(blueprint->liveEdit);
    EXPECT_TRUE(blueprint->nanogui::Widget::visible());
    EXPECT_TRUE(blueprint->handle()->visible());
    EXPECT_FALSE(component->visible());
    EXPECT_TRUE(row->toggle()->popup()->visible());
    EXPECT_TRUE(log.contains("Start editing", "debug"));

    clickOn(row->toggle());
    frame();
    EXPECT_FALSE(blueprint->liveEdit);
    EXPECT_FALSE(blueprint->nanogui::Widget::visible());
    EXPECT_TRUE(component->visible());
    EXPECT_FALSE(row->toggle()->popup()->visible());
    EXPECT_EQ(geometry(blueprint), before);
    EXPECT_EQ(modifications, 0);
    EXPECT_FALSE(settings.layout()->saveButton()->enabled());
}

TEST_F(NanoguiBlueprintEditorTest, FrameBecomesLayoutStringsInTheUnitsChosen)
{
    struct Case {
        nanogui::Vector2i position, size;
        int widthUnit, heightUnit, xUnit, xSide, yUnit, ySide; // 0: px / left / top
        int extraHeight;
        std::string expected; // x | y | width | height
    };
    // Units are 0 for px and 1 for %, sides 0 for left or top and 1 for the far edge, on an 800 by
    // 600 screen. For example {300, 200} with 400 by 100 on far sides in per cent: 800 - 300 - 400
    // = 100 is 12.5% and 600 - 200 - 100 = 300 is 50%, so "-12% | -50%". In the last case the text
    // height is 50 - (-86) = 136, and 600 - 464 - 136 = 0 gives "-0px".
    const std::vector<Case> cases{
        {{120, 40}, {400, 136}, 0, 0, 0, 0, 0, 0, 0, "120px | 40px | 400px | 136px"},
        // 33300 / 800 = 41.6, 13600 / 600 = 22.6: whole per cent, truncated.
        {{120, 40}, {333, 136}, 1, 1, 1, 0, 1, 0, 0, "15% | 6% | 41% | 22%"},
        {{400, 500}, {400, 100}, 0, 0, 0, 1, 0, 1, 0, "-0px | -0px | 400px | 100px"},
        {{300, 200}, {400, 100}, 0, 0, 1, 1, 1, 1, 0, "-12% | -50% | 400px | 100px"},
        // Past the far edge: the far edge plus the overshoot.
        {{700, 0}, {150, 30}, 0, 0, 0, 1, 0, 0, 0, "-0px + 50px | 0px | 150px | 30px"},
        // The frame holds the component's extra height; the text does not.
        // (placed flush with the bottom by its text height, 136).
        {{0, 464}, {800, 50}, 1, 0, 0, 0, 0, 1, -86, "0px | -0px | 100% | 136px"},
    };
    for (const auto& c : cases) {
        // Empty minimum texts, so the row is built with no minimum size.
        NanoguiBlueprintEditor* row = addRow("Component", true, true, "", "");
        component->extraH = c.extraHeight;
        Vorlanex::NanoguiBlueprintLiveedit* choices = row->liveedit();
        const std::vector<nanogui::Button*>* pairs[] = {&choices->widthUnit, &choices->heightUnit, &choices->xUnit,
                                                        &choices->xSide, &choices->yUnit, &choices->ySide};
        const int picks[] = {c.widthUnit, c.heightUnit, c.xUnit, c.xSide, c.yUnit, c.ySide};
        // The choices are pushed directly rather than clicked, as the popup only shows once live
        // edit is on.
        for (int i = 0; i < 6; ++i) {
            (*pairs[i])[picks[i]]->setPushed(true);
            (*pairs[i])[1 - picks[i]]->setPushed(false);
        }
        clickOn(row->toggle());
        blueprint->setPosition(c.position);
        blueprint->setSize(c.size);
        // Marked as a drag would mark it; the toggle below must then call the callback once and
        // clear the flag.
        blueprint->modified = true;
        int before = modifications;
        clickOn(row->toggle());
        EXPECT_EQ(geometry(blueprint), c.expected);
        EXPECT_EQ(modifications, before + 1);
        EXPECT_FALSE(blueprint->modified);
        EXPECT_EQ(component->position(), c.position) << c.expected;
        EXPECT_EQ(component->fixedSize(), c.size) << c.expected;
        // Placed from its new texts, it stays where the frame was, but for
        // the per cents cut to whole ones.
        if (c.widthUnit + c.heightUnit + c.xUnit + c.yUnit == 0) {
            // Places the component again from the stored texts alone, which must land it on the
            // frame's pixels.
            blueprint->resizeAuto();
            EXPECT_EQ(component->fixedSize(), c.size) << c.expected;
            EXPECT_EQ(component->position(), c.position) << c.expected;
        }
        settings.setVisible(true);
    }
}

// Per-cent texts of a 0 by 0 screen are all expected as 0%, with x on the far side written "-0%".
TEST_F(NanoguiBlueprintEditorTest, PerCentOfAParentWithoutSizeIsZero)
{
    NanoguiBlueprintEditor* row = addRow("Component");
    for (auto* pair : {&row->liveedit()->widthUnit, &row->liveedit()->heightUnit, &row->liveedit()->xUnit,
                       &row->liveedit()->yUnit}) {
        (*pair)[1]->setPushed(true);
        (*pair)[0]->setPushed(false);
    }
    row->liveedit()->xSide[1]->setPushed(true);
    row->liveedit()->xSide[0]->setPushed(false);
    screen->nanogui::Widget::setSize({0, 0}); // a minimised window
    std::string x, y, width, height;
    // convert is called directly, without a toggle, so only the text conversion against the empty
    // screen is checked.
    row->liveedit()->convert(x, y, width, height);
    EXPECT_EQ(x + " | " + y + " | " + width + " | " + height, "-0% | 0% | 0% | 0%");
}

// Frame at (100, 100), 200 by 100: the move takes it to (250, 150), and the handle drag makes it
// 300 by 140.
TEST_F(NanoguiBlueprintEditorTest, DraggedAndResizedByTheUserInTheUnitsChosen)
{
    NanoguiBlueprintEditor* row = addRow("Palette");
    clickOn(row->toggle());
    frame();
    choose(row->liveedit()->widthUnit, 1);
    choose(row->liveedit()->xSide, 1);
    choose(row->liveedit()->ySide, 1);
    EXPECT_TRUE(blueprint->liveEdit) << "choosing units keeps live edit on";

    // The frame by its middle, 150 pixels right and 50 down; the handle by
    // its centre, 100 pixels right and 40 down.
    nanogui::Vector2i from = blueprint->position() + nanogui::Vector2i(60, 40);
    drag(from.x(), from.y(), from.x() + 150, from.y() + 50);
    EXPECT_EQ(blueprint->position(), nanogui::Vector2i(250, 150));
    // The handle is 20 by 20 (see the factory test), so adding (10, 10) grabs its centre.
    from = blueprint->handle()->position() + nanogui::Vector2i(10, 10);
    drag(from.x(), from.y(), from.x() + 100, from.y() + 40);
    EXPECT_EQ(blueprint->size(), nanogui::Vector2i(300, 140));
    // The component stays where it was during live edit.
    EXPECT_EQ(component->position(), nanogui::Vector2i(100, 100)) << "placed when live edit ends";

    // Ending live edit converts with width in % and x, y on the far side: 300 of 800 is 37.5, cut
    // to 37%, x is 800 - 250 - 300 = 250 and y is 600 - 150 - 140 = 310 from the far edges.
    clickOn(row->toggle());
    // Width 300 of 800 in per cent; the far edges 800 - 550 and 600 - 290 away.
    EXPECT_EQ(geometry(blueprint), "-250px | -310px | 37% | 140px");
    EXPECT_EQ(component->position(), nanogui::Vector2i(250, 150));
    EXPECT_EQ(component->fixedSize(), nanogui::Vector2i(300, 140));
    EXPECT_TRUE(component->visible());
    EXPECT_EQ(modifications, 1);
    EXPECT_TRUE(settings.layout()->saveButton()->enabled());
}

} // namespace

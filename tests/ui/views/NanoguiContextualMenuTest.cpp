/*
 * Checks the contextual menu, which shows one of three dialogs (polygon, polyline, granule) for a
 * picked object inside a draggable pane. SetUp builds the menu on the screen, attaches the three
 * dialogs to its pane and hides it. open then repeats the picking path: showSelection with the id,
 * kind and granule info, then placing and showing the pane and focusing the dialog the kind
 * selects. Tests read which dialog is visible, the title, the pane size and the granule rows, and
 * press buttons to see which callbacks receive which id. A demo engine supplies real granule ids
 * and info where a test needs them.
 */
#include "DemoEngine.h"
#include "DialogsFixture.h"

#include "ui/views/NanoguiContextualMenu.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiPolylineDialog.h"
#include "ui/widgets/NanoguiAttribute.h"
#include "ui/widgets/NanoguiDraggablePane.h"

#include <nanogui/button.h>

#include <string>
#include <vector>

namespace ViewTests {
namespace {

using Vorlanex::GranuleInfo;
using Vorlanex::GranuleMetadata;
using Vorlanex::NanoguiContextualMenu;
using Vorlanex::RenderableId;

// The menu as main builds it, with the picking callback's last steps: the
// pane shown beside the object and the focus given to the dialog.
class NanoguiContextualMenuTest : public DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // init runs before the dialogs are created because they are given menu.pane as their
        // parent.
        menu.init(screen.get());
        menu.polygonDialog = new Vorlanex::NanoguiPolygonDialog(menu.pane);
        menu.polylineDialog = new Vorlanex::NanoguiPolylineDialog(menu.pane);
        menu.granuleDialog = new Vorlanex::NanoguiGranuleDialog(menu.pane);
        // Hidden, as before any pick; open makes it visible.
        menu.pane->setVisible(false);
        layout();
    }

    void open(const RenderableId& id, uint8_t kind, const GranuleInfo& info)
    {
        menu.showSelection(id, kind, info);
        menu.pane->setPosition({100, 80});
        menu.pane->setVisible(true);
        menu.pane->requestFocus();
        // The index order must match the kind values (0 polygon, 1 polyline, 2 granule), the same
        // order shownDialogs reports.
        nanogui::Widget* dialogs[] = {menu.polygonDialog, menu.polylineDialog, menu.granuleDialog};
        // Focus goes to the dialog of the kind showSelection kept, read back from menu.kind rather
        // than the argument.
        dialogs[menu.kind]->requestFocus();
        frame();
    }

    std::vector<bool> shownDialogs() const
    {
        return {menu.polygonDialog->visible(), menu.polylineDialog->visible(), menu.granuleDialog->visible()};
    }

    NanoguiContextualMenu menu;
};

TEST_F(NanoguiContextualMenuTest, OpensTheDialogOfThePickedKind)
{
    DemoEngine demo;
    ASSERT_TRUE(demo.start());
    RenderableId granule;
    // The granule id comes from picking the demo's sea surface temperature at its noon time, so
    // the granule case uses an id the engine produced.
    ASSERT_TRUE(demo.pick(kSst, kMarch7Noon, granule));
    GranuleInfo demoInfo;
    ASSERT_TRUE(demo.info(granule, demoInfo));

    struct Case {
        RenderableId id;
        uint8_t kind;
        const char* title;
        std::vector<bool> shown;
        const char* button; // a button of the dialog shown
    };
    // The last case returns to a polygon after the granule, checking that the menu switches back
    // and refits the pane.
    const Case cases[] = {
        {{false, 1, 1, 1, 3, 0}, 0, "Selected polygon", {true, false, false}, "Delete this polygon."},
        {{false, 1, 2, 1, 4, 0}, 1, "Selected polyline", {false, true, false}, "Delete this polyline."},
        {granule, 2, "Selected granule", {false, false, true}, "Info"},
        {{false, 1, 1, 1, 5, 0}, 0, "Selected polygon", {true, false, false}, "Delete this polygon."},
    };
    std::vector<RenderableId> reported;
    // The delete callbacks take no argument, so they read the id from the dialog's pickedId; the
    // granule callback receives it directly.
    menu.polygonDialog->deleteCallback = [&] { reported.push_back(menu.polygonDialog->pickedId); };
    menu.polylineDialog->deleteCallback = [&] { reported.push_back(menu.polylineDialog->pickedId); };
    menu.granuleDialog->infoCallback = [&](const RenderableId& id) { reported.push_back(id); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        reported.clear();
        // Only the granule kind gets real info; the others get empty info.
        open(c.id, c.kind, c.kind == 2 ? demoInfo : GranuleInfo());
        EXPECT_EQ(menu.kind, c.kind);
        EXPECT_EQ(menu.title->caption(), c.title);
        EXPECT_EQ(shownDialogs(), c.shown);
        // On each open, the pane is resized to fit the dialog now shown.
        EXPECT_EQ(menu.pane->size(), menu.pane->preferredSize(screen->nvgContext()));
        // The dialog shown is the one on the screen: its button works.
        nanogui::Widget* button = byTooltip(menu.pane, c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->visibleRecursive());
        clickOn(button);
        // Exactly one report, carrying this case's id, since reported was cleared at the start of
        // the case.
        EXPECT_EQ(reported, std::vector<RenderableId>{c.id});
    }
    EXPECT_TRUE(below.seen.empty()) << "the globe saw " << below.seen.front();
}

TEST_F(NanoguiContextualMenuTest, AnUnknownKindChangesNothing)
{
    open({false, 1, 2, 1, 4, 0}, 1, GranuleInfo());
    const nanogui::Vector2i size = menu.pane->size();
    log.clear();
    // Kind 3 matches none of the three dialogs: it logs an error, and every check after it sees
    // the polyline state from the first open, including the pane size.
    menu.showSelection({true, 2, 1, 2, 9, 1}, 3, GranuleInfo());
    EXPECT_TRUE(log.contains("Unsupported renderable type", "error"));
    EXPECT_EQ(menu.kind, 1);
    EXPECT_EQ(menu.title->caption(), "Selected polyline");
    EXPECT_EQ(shownDialogs(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(menu.polylineDialog->pickedId, (RenderableId{false, 1, 2, 1, 4, 0}));
    EXPECT_EQ(menu.pane->size(), size);
}

TEST_F(NanoguiContextualMenuTest, GranuleRowsFollowWhatIsKnown)
{
    DemoEngine demo;
    ASSERT_TRUE(demo.start());
    RenderableId wind;
    // Three hours after noon falls inside the six-hour wind granule that starts at noon, as the
    // demo coverage expected below shows.
    ASSERT_TRUE(demo.pick(kWind, kMarch7Noon + 3 * 3600, wind)); // in the six hours from noon
    GranuleInfo demoInfo;
    ASSERT_TRUE(demo.info(wind, demoInfo));
    ASSERT_NE(demoInfo.granule, nullptr);

    GranuleMetadata day;
    day.dataId = "day-one";
    // start and stop are in milliseconds: 86400000 is exactly one day, matching the one-day
    // coverage expected below.
    day.start = 0;
    day.stop = 86400000;
    GranuleInfo unlabelled;
    unlabelled.variable.label = "Wind";
    unlabelled.granule = &day;
    GranuleInfo noDescriptor;
    noDescriptor.collection.label = "Sea";
    noDescriptor.variable.label = "Salinity";
    GranuleInfo noDataId;
    noDataId.collection.label = "Sea";
    noDataId.granule = &day;
    // A copy of day with no data identifier, so the granule row hides while the coverage row still
    // shows.
    GranuleMetadata anonymous = day;
    anonymous.dataId.clear();
    noDataId.granule = &anonymous;

    struct Row {
        bool shown;
        std::string value;
    };
    struct Case {
        const char* name;
        const GranuleInfo& info;
        Row collection, granule, variable, coverage;
    };
    // Hidden rows are not cleared: their expected values are the ones left by the previous case,
    // so the cases must keep this order.
    const Case cases[] = {
        {"demo wind", demoInfo, {true, "Surface wind"}, {true, demoInfo.granule->dataId}, {true, "Wind arrows"},
         {true, "2025-03-07 12:00:00 ... 2025-03-07 18:00:00"}},
        {"no collection label", unlabelled, {false, "Surface wind"}, {true, "day-one"}, {true, "Wind"},
         {true, "1970-01-01 00:00:00 ... 1970-01-02 00:00:00"}},
        {"no descriptor", noDescriptor, {true, "Sea"}, {false, "day-one"}, {true, "Salinity"},
         {false, "1970-01-01 00:00:00 ... 1970-01-02 00:00:00"}},
        {"no data identifier", noDataId, {true, "Sea"}, {false, "day-one"}, {false, "Salinity"},
         {true, "1970-01-01 00:00:00 ... 1970-01-02 00:00:00"}},
    };
    Vorlanex::NanoguiGranuleDialog& dialog = *menu.granuleDialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(wind, 2, c.info);
        const std::pair<Vorlanex::NanoguiAttribute*, const Row*> rows[] = {{dialog.collectionRow, &c.collection},
                                                                            {dialog.granuleRow, &c.granule},
                                                                            {dialog.variableRow, &c.variable},
                                                                            {dialog.timeCoverageRow, &c.coverage}};
        for (const auto& [row, expected] : rows) {
            SCOPED_TRACE(row->name()->caption());
            EXPECT_EQ(row->visible(), expected->shown);
            if (!expected->value.empty()) {
                EXPECT_EQ(row->value()->caption(), expected->value);
            }
        }
    }
    // The pane follows the rows shown.
    open(wind, 2, noDescriptor);
    // noDescriptor hides the granule and coverage rows, so the pane is shorter than with all four
    // rows of demoInfo.
    const int shorter = menu.pane->height();
    open(wind, 2, demoInfo);
    EXPECT_GT(menu.pane->height(), shorter);
}

TEST_F(NanoguiContextualMenuTest, TheGranuleButtonsReportThePickedGranule)
{
    // Empty info: only the id matters for these buttons.
    open({true, 2, 1, 2, 77, 1}, 2, GranuleInfo());
    nanogui::Widget* info = byTooltip(menu.pane, "Info");
    nanogui::Widget* centre = byTooltip(menu.pane, "Center the timeline on this granule's datetime");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(centre, nullptr);
    // Clicks before any callback is installed must be harmless and record nothing.
    clickOn(info); // nothing installed: nothing happens
    clickOn(centre);

    std::vector<std::string> fired;
    menu.granuleDialog->infoCallback = [&](const RenderableId& id) { fired.push_back(fmt::format("info {}", id)); };
    menu.granuleDialog->centerTimelineCallback = [&](const RenderableId& id) {
        fired.push_back(fmt::format("centre {}", id));
    };
    clickOn(centre);
    // Opening the same kind again while shown only replaces the picked id, so the info click
    // reports the second granule.
    open({true, 2, 4, 2, 78, 1}, 2, GranuleInfo()); // re-enabled while shown: only the id changes
    clickOn(info);
    // One report per click after installation, each with the id that was picked when the click
    // happened.
    EXPECT_EQ(fired, (std::vector<std::string>{"centre 2/1/77:1", "info 2/4/78:1"}));
}

TEST_F(NanoguiContextualMenuTest, TheCloseButtonAndEscapeReportTheClose)
{
    open({false, 1, 1, 1, 3, 0}, 0, GranuleInfo());
    // No close callback yet: Escape goes on to the globe, the cross does nothing.
    tapKey("Escape");
    // Without a close callback, the key press is passed through to the globe.
    EXPECT_TRUE(passedBelow("key 256 1"));
    clickOn(menu.closeButton);
    // Cleared so the later passedBelow check only sees events from this point on.
    below.seen.clear();

    int closes = 0;
    menu.closeCallback = [&] {
        ++closes;
        menu.pane->setVisible(false); // as main's close callback does
    };
    // Only the press closes; the release that follows must not call the callback again.
    holdKey("Escape", 1, false);
    EXPECT_EQ(closes, 1);
    holdKey("Escape", 0, true); // the release closes nothing
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(menu.pane->visible());

    open({false, 1, 1, 1, 3, 0}, 0, GranuleInfo());
    clickOn(menu.closeButton);
    EXPECT_EQ(closes, 2);
    // The close click is consumed by the menu and does not reach the globe.
    EXPECT_FALSE(passedBelow("button 0 1")) << "the menu takes the clicks on it";
}

TEST_F(NanoguiContextualMenuTest, DrawsTheTitleAndTheDialogOverTheGlobe)
{
    GranuleMetadata day;
    day.dataId = "day-one";
    day.start = 0;
    day.stop = 86400000;
    GranuleInfo info;
    info.collection.label = "Sea";
    info.variable.label = "Salinity";
    info.granule = &day;
    open({true, 2, 1, 2, 77, 1}, 2, info);
    // Shot over a plain green background, so anything not green was drawn by the menu.
    WidgetTests::Shot frame = shot({0, 120, 0});
    EXPECT_GT(brightPixels(frame, menu.title), 40);
    EXPECT_GT(brightPixels(frame, menu.granuleDialog->timeCoverageRow->value()), 100);
    // The pane covers the globe; beside it the globe shows through.
    EXPECT_TRUE(WidgetTests::near(frame.at(90, 200), {0, 120, 0}));
    // A point four pixels inside the pane's right edge, 30 rows down, must differ from the green
    // by more than 20; x 90 above lies left of the pane, which starts at x 100.
    const nanogui::Vector2i inside = menu.pane->position() + nanogui::Vector2i(menu.pane->width() - 4, 30);
    EXPECT_FALSE(WidgetTests::near(frame.at(inside.x(), inside.y()), {0, 120, 0}, 20));
}

} // namespace
} // namespace ViewTests

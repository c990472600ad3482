/*
 * Checks the polygon and polyline shape dialogs with one parameterised suite: true builds a
 * polygon dialog, false a polyline one. Each dialog sits in a draggable pane, and its extract,
 * delete and edit callbacks append text to a shared event list. That list is the record of what
 * the dialog reported, in order. Tests open the dialog on a shape id, then click its buttons,
 * press keys or disable it. They compare the event list, the enabled state of the three buttons,
 * and the edit button's pushed state.
 */
#include "DialogsFixture.h"

#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiPolylineDialog.h"
#include "ui/widgets/NanoguiAttribute.h"
#include "ui/widgets/NanoguiDraggablePane.h"

#include <memory>
#include <string>
#include <vector>

namespace ViewTests {
namespace {

using Vorlanex::NanoguiShapeDialog;
using Vorlanex::RenderableId;

// One shape dialog in a pane as the contextual menu holds it, its three
// callbacks recorded in order.
class NanoguiShapeDialogsTest : public DialogsFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The pane is at (50, 50) and is the dialog's parent, so the dialog is owned by the screen's
    // widget tree and needs no delete.
    void SetUp() override
    {
        DialogsFixture::SetUp();
        if (HasFatalFailure())
            return;
        pane = new Vorlanex::NanoguiDraggablePane(screen.get());
        pane->setPosition({50, 50});
        if (GetParam())
            dialog = new Vorlanex::NanoguiPolygonDialog(pane);
        else
            dialog = new Vorlanex::NanoguiPolylineDialog(pane);
        dialog->extractCallback = [this] { events.push_back("extract"); };
        dialog->deleteCallback = [this] { events.push_back("delete"); };
        // Records each edit report as "edit <editing> <keepSelected>", e.g. "edit true true" when
        // an edition starts.
        dialog->editCallback = [this](const bool& editing, const bool& keepSelected) {
            events.push_back(fmt::format("edit {} {}", editing, keepSelected));
        };
        layout();
    }

    // As the contextual menu and main's picking callback open it.
    void open(const RenderableId& id)
    {
        dialog->enable(id);
        pane->setSize(pane->preferredSize(screen->nvgContext()));
        pane->setRelayout(true);
        frame();
        dialog->requestFocus();
    }

    std::vector<bool> enabled() const
    {
        // Order is extract, delete, edit, matching the vectors the tests expect.
        return {dialog->extractButton->enabled(), dialog->deleteButton->enabled(), dialog->editButton->enabled()};
    }

    Vorlanex::NanoguiDraggablePane* pane = nullptr;
    NanoguiShapeDialog* dialog = nullptr;
    std::vector<std::string> events;
    // A fixed shape id. Another test uses a second id that differs only in its fifth field.
    const RenderableId shape{false, 1, 1, 1, 7, 0};
};

INSTANTIATE_TEST_SUITE_P(PolygonAndPolyline, NanoguiShapeDialogsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives each instance a readable suffix in test names instead of 0 or
                             // 1.
                             return info.param ? "Polygon" : "Polyline";
                         });

TEST_P(NanoguiShapeDialogsTest, NamesTheShapeItActsOn)
{
    const std::string shapeName = GetParam() ? "polygon" : "polyline";
    const std::string extract = GetParam() ? "Extract granule data intersecting this polygon."
                                           : "Extract granule data along this polyline.";
    EXPECT_EQ(dialog->extractButton->tooltip(), extract);
    EXPECT_EQ(dialog->deleteButton->tooltip(), "Delete this " + shapeName + ".");
    EXPECT_EQ(dialog->editButton->tooltip(), "Edit this " + shapeName + ".");
    std::vector<std::pair<std::string, std::string>> rows;
    if (GetParam()) {
        auto* polygon = dynamic_cast<Vorlanex::NanoguiPolygonDialog*>(dialog);
        // Both rows show a placeholder value until the dialog has measured a shape.
        rows = {{polygon->areaRow->name()->caption(), polygon->areaRow->value()->caption()},
                {polygon->perimeterRow->name()->caption(), polygon->perimeterRow->value()->caption()}};
        EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Area", "_"}, {"Perimeter", "_"}}));
    } else {
        auto* polyline = dynamic_cast<Vorlanex::NanoguiPolylineDialog*>(dialog);
        EXPECT_EQ(polyline->distanceRow->name()->caption(), "Distance");
        EXPECT_EQ(polyline->distanceRow->value()->caption(), "-");
    }
    // The dialog starts hidden, so the debug line about enabling is looked for only after open.
    EXPECT_FALSE(dialog->visible()) << "hidden until a shape is picked";
    log.clear();
    open(shape);
    bool logged = false;
    // Passes if any logged line is the enable message at debug level from the dialog's own source
    // name.
    for (const auto& line : log.lines())
        logged |= line.message == "enable" && line.level == "debug" &&
                  line.source == (GetParam() ? "Polygon dialog" : "Polyline dialog");
    EXPECT_TRUE(logged);
}

TEST_P(NanoguiShapeDialogsTest, EditingLocksExtractAndDelete)
{
    open(shape);
    clickOn(dialog->editButton);
    EXPECT_TRUE(dialog->editButton->pushed());
    // Only the edit button stays usable while an edition runs.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true}));
    // Neither a click nor the Delete key reaches the shape being edited.
    clickOn(dialog->extractButton);
    clickOn(dialog->deleteButton);
    dialog->requestFocus();
    holdKey("Delete", 1);
    // The second click on edit ends the edition and gives back extract and delete.
    clickOn(dialog->editButton);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
    clickOn(dialog->extractButton);
    // The two clicks and the Delete press made during the edition left no events: only the two
    // edit reports and the extract made after it appear.
    EXPECT_EQ(events, (std::vector<std::string>{"edit true true", "edit false true", "extract"}));
}

TEST_P(NanoguiShapeDialogsTest, DeleteKeyDeletesOnPressAndRepeat)
{
    open(shape);
    // Each press and repeat calls delete once, so three events.
    holdKey("Delete", 3, false); // a press and two repeats
    EXPECT_EQ(events, (std::vector<std::string>{"delete", "delete", "delete"}));
    holdKey("Delete", 0, true); // the release deletes nothing
    EXPECT_EQ(events.size(), 3u);
    // Other keys go on to the globe; Delete without a callback too.
    dialog->deleteCallback = nullptr;
    tapKey("Delete");
    tapKey("a");
    EXPECT_TRUE(passedBelow("key 261 1"));
    EXPECT_TRUE(passedBelow("key 65 1"));
}

TEST_P(NanoguiShapeDialogsTest, DisableEndsAnEditionOnlyWhenShown)
{
    // A hidden dialog has no edition to end, so no edit report is made.
    dialog->disable(); // hidden: nothing
    EXPECT_TRUE(events.empty());

    open(shape);
    clickOn(dialog->editButton);
    events.clear();
    dialog->disable();
    // An edition cut short by disable is reported with both flags false.
    EXPECT_EQ(events, (std::vector<std::string>{"edit false false"}));
    EXPECT_FALSE(dialog->visible());
    EXPECT_FALSE(dialog->editButton->pushed());
    // Disabling also unpushes edit and disables all three buttons.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
    // A second disable on an already hidden dialog reports nothing more.
    dialog->disable();
    EXPECT_EQ(events.size(), 1u);

    // Shown again with every action back, the edit released without a report.
    open(shape);
    // Reopening does not report the end of the edition again: the single event is still the one
    // from disable.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(events.size(), 1u);
}

TEST_P(NanoguiShapeDialogsTest, EnablingAShownDialogOnlyTakesTheNewShape)
{
    open(shape);
    clickOn(dialog->editButton);
    const RenderableId other{false, 1, 1, 1, 8, 0};
    // Enabling a dialog that is already shown swaps the shape and keeps the running edition and
    // its locked buttons.
    open(other);
    EXPECT_EQ(dialog->pickedId, other);
    EXPECT_TRUE(dialog->editButton->pushed());
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(events, (std::vector<std::string>{"edit true true"}));
}

} // namespace
} // namespace ViewTests

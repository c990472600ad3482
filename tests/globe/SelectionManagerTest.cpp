/*
 * Tests the click logic of SelectionManager with fake entities and no rendering; the fixture
 * points selectionCallback at calls, which keeps each notification as a (granule id, selected)
 * pair. Each test sets hovered by hand, as a resolved pick would, then uses click: a press of
 * button 0 at one pixel, then a release of the given button at another. The tests check that press
 * and release must share a pixel, that a click on the selection deselects it, that deleteSelected
 * destroys only Deletable entities, and that forget clears the pointers while the next click still
 * ends the selection.
 */
#include "SceneFakes.h"

#include "globe/SceneGraph.h"
#include "globe/SelectionManager.h"

#include <gtest/gtest.h>

#include <vector>

using Vorlanex::RenderableId;

namespace {

// The click logic alone: what is hovered is set by hand, as a resolved pick would.
class SelectionManagerTest : public testing::Test {
protected:
    SelectionManagerTest()
    {
        // Only the granule id is kept, so assertions compare plain pairs such as (5, true).
        selection.selectionCallback = [this](const RenderableId& id, const bool& selected) {
            calls.emplace_back(id.granuleId, selected);
        };
    }

    void click(int button, glm::ivec2 press, glm::ivec2 release)
    {
        selection.onMouseButton(0, 1, 0, press);
        selection.onMouseButton(button, 0, 0, release);
    }

    SceneGraph graph;
    SelectionManager selection{nullptr, &graph};
    // The fifth constructor argument is the granule id the callback reports: 5 here and 9 for the
    // shape. The granule lacks Deletable, so deleteSelected refuses it.
    SceneFakes::Entity granule{RenderableId(true, 2, 1, 2, 5, 0), Pickable::PickableFlag | Pickable::LoadedData};
    SceneFakes::Entity shape{RenderableId(true, 1, 1, 1, 9, 0), Pickable::PickableFlag | Pickable::Deletable};
    std::vector<std::pair<uint64_t, bool>> calls;
};

TEST_F(SelectionManagerTest, AClickIsAPressAndAReleaseOnTheSamePixel)
{
    selection.hovered = &granule;
    // The release lands one pixel to the right of the press, at (11, 10) against (10, 10), so no
    // callback fires.
    click(0, {10, 10}, {11, 10});
    EXPECT_TRUE(calls.empty()) << "a drag is no click";

    click(1, {10, 10}, {10, 10});
    ASSERT_EQ(calls.size(), 1u) << "any button released where the left one was pressed clicks";
    EXPECT_EQ(calls[0], std::make_pair(uint64_t{5}, true));
    EXPECT_EQ(granule.state, Pickable::Selected);

    // The hovered entity is already selected, so this click only toggles it off and selects
    // nothing new.
    click(0, {10, 10}, {10, 10});
    ASSERT_EQ(calls.size(), 2u) << "a click on the selection only deselects it";
    EXPECT_EQ(calls[1], std::make_pair(uint64_t{5}, false));
    EXPECT_EQ(selection.selected, nullptr);
    EXPECT_EQ(granule.state, Pickable::Normal);
}

TEST_F(SelectionManagerTest, OnlyDeletableSelectionsAreDeleted)
{
    std::vector<Pickable*> destroyed;
    selection.destroyShape = [&destroyed](Pickable* pickable) { destroyed.push_back(pickable); };
    RenderableId out;

    selection.hovered = &granule;
    click(0, {3, 3}, {3, 3});
    // The selection lacks the Deletable flag, so nothing is deleted and destroyShape is never
    // called.
    EXPECT_FALSE(selection.deleteSelected(out));
    EXPECT_TRUE(destroyed.empty());

    selection.hovered = &shape;
    click(0, {4, 4}, {4, 4});
    // Deleting clears both selected and hovered and reports the deselection, so the last call is
    // (9, false).
    ASSERT_TRUE(selection.deleteSelected(out));
    EXPECT_EQ(out, shape.id);
    EXPECT_EQ(destroyed, std::vector<Pickable*>{&shape});
    EXPECT_EQ(selection.selected, nullptr);
    EXPECT_EQ(selection.hovered, nullptr);
    EXPECT_EQ(calls.back(), std::make_pair(uint64_t{9}, false));
}

// A selection whose object leaves the scene is still deselected by the next
// click (its window may still show it), wherever that click lands; on the
// object loaded again under its id, that click only deselects it.
TEST_F(SelectionManagerTest, AnObjectLeavingTheSceneIsForgottenAndItsSelectionEndsAtTheNextClick)
{
    // Same id and flags as granule, but a distinct object, as when the data is loaded again.
    SceneFakes::Entity again{granule.id, granule.flags};
    struct Case {
        const char* name;
        Pickable* hoveredAtTheClick;
    };
    for (const Case& c : {Case{"a click on nothing", nullptr}, Case{"a click on the object loaded again", &again}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        selection.hovered = &granule;
        click(0, {1, 1}, {1, 1});
        // forget drops both pointers but sends no callback; calls still holds only the selection,
        // and the deselection is reported at the next click.
        selection.forget(&granule);
        EXPECT_EQ(selection.selected, nullptr);
        EXPECT_EQ(selection.hovered, nullptr);
        selection.hovered = c.hoveredAtTheClick;
        click(0, {1, 1}, {1, 1});
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1], std::make_pair(uint64_t{5}, false));
        EXPECT_EQ(selection.selected, nullptr);
        // Once the pending deselection has been sent, a further click on nothing reports nothing.
        if (c.hoveredAtTheClick == nullptr) {
            click(0, {1, 1}, {1, 1});
            EXPECT_EQ(calls.size(), 2u) << "nothing left to deselect";
        }
    }
}

} // namespace

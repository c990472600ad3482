/*
 * Drives CollectionsControl through a fake catalogue view over a mediator that knows two local
 * collections. It checks the entries built, how a click or a direct call changes the selection,
 * and which callbacks fire. The fake view records what it is sent and keeps the selection callback
 * the controller installs, so a test can play a click as click(id, selected, shift). SetUp
 * registers the collections before init. Tests build entries before selecting, since a variable
 * without an entry cannot be selected.
 */
#include "engine/CollectionsControl.h"

#include "PluginFixtures.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Vorlanex;

namespace {

// Records what the catalogue panel is told and lets a test tick boxes.
class FakeCatalogueView : public ICollectionsControlView {
public:
    // Appends rather than replaces, so a test sees every entry announced over several builds.
    bool addVariables(const CatalogueEntries& entries) override
    {
        added.insert(added.end(), entries.begin(), entries.end());
        return true;
    }
    bool removeVariables(const CatalogueEntries&) override { return true; }
    void setSelected(const VariableId& id, bool selected) override { ticked[id] = selected; }
    // The controller installs its handler here during init; tests call the stored callback in
    // place of a user's click.
    void setSelectionCallback(const SelectionCallback& callback) override { click = callback; }

    CatalogueEntries added;
    std::map<VariableId, bool> ticked;
    SelectionCallback click;
};

// Builds a configuration whose one tag, kind, repeats the label, with one labelled variable per
// pair, keyed by the pair's id.
CollectionCfg collection(const std::string& label, std::initializer_list<std::pair<uint32_t, std::string>> variables)
{
    CollectionCfg cfg;
    cfg.label = label;
    cfg.tags = {{"kind", label}};
    for (const auto& [id, name] : variables)
        cfg.variables[id].label = name;
    return cfg;
}

// Two local collections known to the mediator, and the controller on a fake view.
class CollectionsControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the metadata and local stores are given; the second pointer is null.
        harness.mediator.init(&harness.metadata, nullptr, &harness.local);
        // Both collections are registered with an empty list of rendering configurations.
        harness.mediator.registerCollection(kShapes, collection("Shapes", {{0, "Polygons"}, {1, "Areas"}}), {});
        harness.mediator.registerCollection(kLines, collection("Lines", {{0, "Polylines"}}), {});
        ASSERT_TRUE(control.init(&harness.mediator, &view));
        // Selection and exclusive-selection reports are kept in order, so a test can tell which
        // callback fired and how often.
        control.variableSelectedCallback = [this](const VariableId& id, const bool& selected) {
            selections.emplace_back(id, selected);
        };
        control.exclusiveSelectionCallback = [this](const VariableId& id) { exclusives.push_back(id); };
    }

    const CollectionId kShapes{1, 1};
    const CollectionId kLines{1, 2};
    const VariableId polygons{kShapes, 0};
    const VariableId areas{kShapes, 1};
    const VariableId polylines{kLines, 0};

    TestSupport::LogCapture log;
    TestSupport::MediatorHarness harness;
    FakeCatalogueView view;
    CollectionsControl control;
    std::vector<std::pair<VariableId, bool>> selections;
    std::vector<VariableId> exclusives;
};

} // namespace

TEST_F(CollectionsControlTest, BuildsOneEntryPerVariableOnce)
{
    // Three variables over two collections give three entries, in collection then variable order:
    // polygons, areas, polylines.
    ASSERT_TRUE(control.model.buildEntries({kShapes, kLines}));
    ASSERT_EQ(view.added.size(), 3u);
    EXPECT_EQ(view.added[0].first, polygons);
    EXPECT_EQ(view.added[0].second.collectionLabel, "Shapes");
    EXPECT_EQ(view.added[0].second.variableLabel, "Polygons");
    EXPECT_EQ(view.added[0].second.collectionTags.at("kind"), "Shapes");
    EXPECT_FALSE(view.added[0].second.selected);
    EXPECT_EQ(view.added[2].first, polylines);
    EXPECT_TRUE(log.contains("Creating entry for Shapes:Areas", "debug"));

    view.added.clear();
    // Rebuilding a collection already shown announces nothing again, and an empty list succeeds
    // with nothing to do.
    EXPECT_TRUE(control.model.buildEntries({kShapes}));
    EXPECT_TRUE(view.added.empty());
    EXPECT_TRUE(control.model.buildEntries({}));
}

TEST_F(CollectionsControlTest, UnknownCollectionFailsButKnownEntriesAreShown)
{
    // The unknown 1/9 makes the build fail, yet the two Shapes entries are kept.
    EXPECT_FALSE(control.model.buildEntries({kShapes, CollectionId(1, 9)}));
    EXPECT_TRUE(log.contains("Could not retrieve configuration for collection 1/9", "error"));
    EXPECT_EQ(control.model.entries.size(), 2u);
    // Shown now, since no later call would announce them again.
    EXPECT_EQ(view.added.size(), 2u);
}

TEST_F(CollectionsControlTest, SelectingTicksTheBoxAndTellsTheApplication)
{
    control.model.buildEntries({kShapes, kLines});
    // A plain click, with the third argument false, ticks the box and reports one selection.
    view.click(areas, true, false);
    EXPECT_TRUE(view.ticked.at(areas));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], std::make_pair(areas, true));

    // The present state again fires nothing.
    EXPECT_TRUE(control.model.setSelected(areas, true, false));
    EXPECT_EQ(selections.size(), 1u);

    // An id with no entry is refused, and the log message carries the state that was asked for.
    EXPECT_FALSE(control.model.setSelected(VariableId(1, 9, 0), true, false));
    EXPECT_TRUE(log.contains(
        "Cannot change selection state of a variable that is not present in the store: 1/9:0 selected? true", "error"));
}

TEST_F(CollectionsControlTest, ShiftClickSelectsExclusively)
{
    control.model.buildEntries({kShapes, kLines});
    // Two other variables are selected first so that the exclusive click has boxes to clear; their
    // reports are then dropped.
    control.model.setSelected(polygons, true, false);
    control.model.setSelected(polylines, true, false);
    selections.clear();

    view.click(areas, false, true); // Shift-click on an unticked box still selects
    EXPECT_EQ(exclusives, std::vector<VariableId>{areas});
    // An exclusive selection reports only through the exclusive callback, not through the
    // per-variable one, even for the boxes it clears.
    EXPECT_TRUE(selections.empty());
    for (const auto& [id, entry] : control.model.entries)
        EXPECT_EQ(entry.selected, id == areas);
    EXPECT_EQ(view.ticked, (std::map<VariableId, bool>{{polygons, false}, {areas, true}, {polylines, false}}));
}

TEST_F(CollectionsControlTest, ExclusiveUnselectAlwaysReports)
{
    control.model.buildEntries({kShapes});
    // Unselecting an entry that was never selected, with the exclusive flag set, still returns
    // true and reports the false state once.
    EXPECT_TRUE(control.model.setSelected(polygons, false, true));
    EXPECT_EQ(selections, (std::vector<std::pair<VariableId, bool>>{{polygons, false}}));
}

TEST_F(CollectionsControlTest, CollectionRenderedFollowsItsFirstAndLastVariable)
{
    std::vector<std::pair<VariableId, bool>> rendered;
    control.collectionRenderedCallback = [&rendered](const VariableId& id, const bool& state) {
        rendered.emplace_back(id, state);
    };
    control.model.buildEntries({kShapes});
    // Sequence: polygons on reports polygons true, areas on adds nothing, polygons off adds
    // nothing while areas stays on, and areas off reports areas false. The id reported is the
    // variable whose change caused it.
    control.model.setSelected(polygons, true, false);
    control.model.setSelected(areas, true, false);
    control.model.setSelected(polygons, false, false);
    control.model.setSelected(areas, false, false);
    EXPECT_EQ(rendered, (std::vector<std::pair<VariableId, bool>>{{polygons, true}, {areas, false}}));
}

TEST(CollectionsControlInitTest, NeedsAView)
{
    TestSupport::LogCapture log;
    CollectionsControl control;
    // With a null mediator and a null view, init fails, and the logged reason names the view.
    EXPECT_FALSE(control.init(nullptr, nullptr));
    EXPECT_TRUE(log.contains("Cannot use a null view", "error"));
}

/*
 * Checks the catalogue panel, which lists collections as groups: a header label followed by one
 * checkbox row per variable. Most tests use the application's catalogue after SetUp adds the demo
 * source. They compare three views of each variable: the model entry's selected flag, the row's
 * checkbox, and whether a rendering row exists. The helpers read the widget tree directly and rely
 * on each group keeping its header as child 0 with its rows after it. The last test builds a
 * separate panel and feeds it entries through addVariables, to check ordering and callbacks
 * without the engine.
 */
#include "DataPanelsFixture.h"

#include "data/CollectionCfg.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/label.h>

#include <string>
#include <vector>

namespace DataPanelsTests {
namespace {

using Vorlanex::CatalogueEntries;
using Vorlanex::CatalogueEntry;
using Vorlanex::CollectionId;
using Vorlanex::NanoguiCheckbox;

// The catalogue of the demo source, as the application shows it.
class NanoguiCollectionsControlTest : public DataPanelsFixture {
protected:
    void SetUp() override
    {
        DataPanelsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Every test below expects the demo source's four collections to be present already.
        addDemoSource();
    }

    // The groups' headers, top to bottom.
    std::vector<std::string> headers() const
    {
        std::vector<std::string> shown;
        // Groups come in the sorted list's child order, which is the display order from top to
        // bottom.
        for (nanogui::Widget* group : catalogue->list()->sortedList()->children())
            shown.push_back(dynamic_cast<nanogui::Label*>(group->childAt(0))->caption());
        return shown;
    }

    // The captions of a group's rows, top to bottom.
    std::vector<std::string> rowsOf(const CollectionId& id) const
    {
        std::vector<std::string> shown;
        const nanogui::Widget* group = catalogue->group(id);
        // Starts at 1 to skip the header; an unknown collection yields an empty list instead of a
        // crash.
        for (int i = 1; group != nullptr && i < group->childCount(); ++i)
            shown.push_back(dynamic_cast<const NanoguiCheckbox*>(group->childAt(i))->caption());
        return shown;
    }

    // at() throws for an id the model has no entry for, so tests only ask about known variables.
    bool selected(const VariableId& id) { return engine.collectionsControl.model.entries.at(id).selected; }
};

TEST_F(NanoguiCollectionsControlTest, ListsTheDemoSourcesCollectionsAndTheirVariables)
{
    EXPECT_EQ(catalogue->titleLabel()->caption(), "Catalogue");
    // Headers sort alphabetically, not by collection id: the wind collection {2, 2} comes last.
    EXPECT_EQ(headers(), (std::vector<std::string>{"Drifter trajectories", "Satellite swath",
                                                   "Sea surface temperature", "Surface wind"}));
    EXPECT_EQ(rowsOf({2, 2}), (std::vector<std::string>{"Wind arrows", "Wind barbs", "Wind streamlines"}));
    EXPECT_EQ(rowsOf({2, 1}), (std::vector<std::string>{"Sea surface temperature"}));
    EXPECT_EQ(rowsOf({2, 3}), (std::vector<std::string>{"Drifter speed"}));
    EXPECT_EQ(rowsOf({2, 4}), (std::vector<std::string>{"Brightness temperature"}));
    // Tooltip layout: the collection and variable labels, a blank line, then the source,
    // collection and variable numbers of the id.
    EXPECT_EQ(catalogue->row(kWindBarbs)->tooltip(),
              "Surface wind: Wind barbs\n\n - Source: 2\n - Collection: 2\n - Variable: 2\n");
    for (const VariableId& id : {kSst, kWindArrows, kWindBarbs, kDrifters, kSwath})
        EXPECT_FALSE(catalogue->row(id)->checked());

    // Drawn one under the other, headers above their rows.
    const nanogui::Widget* wind = catalogue->group({2, 2});
    // Groups and rows stack vertically, so a lower y means drawn higher.
    EXPECT_LT(catalogue->group({2, 1})->absolutePosition().y(), wind->absolutePosition().y());
    EXPECT_LT(wind->childAt(0)->absolutePosition().y(), catalogue->row(kWindArrows)->absolutePosition().y());
    EXPECT_LT(catalogue->row(kWindArrows)->absolutePosition().y(), catalogue->row(kWindBarbs)->absolutePosition().y());
}

TEST_F(NanoguiCollectionsControlTest, ATickReachesTheControllerForTheVariableOfItsRow)
{
    // Each case starts from the state the previous one left, so the order of cases matters.
    struct Case {
        const char* what;
        VariableId row;
        bool shift;
        std::vector<VariableId> ticked; // afterwards, with their rendering rows
    };
    // A shift-click leaves only the clicked variable ticked, and ticks it even if it already was,
    // as the last case shows.
    const Case cases[] = {
        {"tick wind barbs", kWindBarbs, false, {kWindBarbs}},
        {"tick the swath", kSwath, false, {kWindBarbs, kSwath}},
        {"untick wind barbs", kWindBarbs, false, {kSwath}},
        {"shift-click unticked sea surface: it alone", kSst, true, {kSst}},
        {"tick drifters", kDrifters, false, {kSst, kDrifters}},
        {"shift-click ticked drifters: it alone, still ticked", kDrifters, true, {kDrifters}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The click lands 8 pixels into the row, on its checkbox; the last argument holds shift
        // down.
        clickAt(catalogue->row(c.row)->absolutePosition().x() + 8, catalogue->row(c.row)->absolutePosition().y() + 8,
                GLFW_MOUSE_BUTTON_LEFT, c.shift);
        for (const VariableId& id : {kSst, kWindArrows, kWindBarbs, kDrifters, kSwath}) {
            // Every variable not listed in ticked must be unticked in all three views, so each
            // click is also checked for side effects on the other rows.
            const bool ticked = std::find(c.ticked.begin(), c.ticked.end(), id) != c.ticked.end();
            EXPECT_EQ(selected(id), ticked) << fmt::format("{}", id);
            EXPECT_EQ(catalogue->row(id)->checked(), ticked) << fmt::format("{}", id);
            EXPECT_EQ(rowOf(id) != nullptr, ticked) << fmt::format("{}", id);
        }
    }
}

TEST_F(NanoguiCollectionsControlTest, CollectionsOfTwoSourcesLabelledAlikeKeepTheirOwnGroups)
{
    // A local collection named as the demo's sea surface temperature.
    const CollectionId local{1, 7};
    // Source 1, collection 7, labelled like the demo's sea surface temperature collection and its
    // variable.
    Vorlanex::CollectionCfg cfg;
    cfg.label = "Sea surface temperature";
    cfg.variables[0].label = "Sea surface temperature";
    auto* rendering = new Vorlanex::RenderingCfg();
    rendering->id = Vorlanex::RenderableId(false, 1, 7, 0, 0, 0);
    rendering->opacity = 1.f;
    // The collection is registered with one rendering, then buildEntries creates its catalogue
    // entries; frame() lets the panel update before it is inspected.
    engine.metadataMediator.registerCollection(local, cfg, {rendering});
    ASSERT_TRUE(engine.collectionsControl.model.buildEntries({local}));
    frame();

    // Two groups under the same header, the local source's first.
    EXPECT_EQ(headers(), (std::vector<std::string>{"Drifter trajectories", "Satellite swath", "Sea surface temperature",
                                                   "Sea surface temperature", "Surface wind"}));
    // Equal labels do not merge: the groups are distinct widgets, adjacent, with the source-1
    // group right before the demo's.
    EXPECT_NE(catalogue->group(local), catalogue->group(kSst.collection));
    EXPECT_EQ(catalogue->list()->sortedList()->childIndex(catalogue->group(local)) + 1,
              catalogue->list()->sortedList()->childIndex(catalogue->group(kSst.collection)));
    EXPECT_EQ(rowsOf(local), (std::vector<std::string>{"Sea surface temperature"}));
    EXPECT_EQ(rowsOf(kSst.collection), (std::vector<std::string>{"Sea surface temperature"}));

    // Each row ticks the variable it stands for.
    const VariableId localSst{local, 0};
    // Ticking one of the two same-named rows must touch only its own variable.
    clickOn(catalogue->row(localSst));
    EXPECT_TRUE(selected(localSst));
    EXPECT_FALSE(selected(kSst));
    EXPECT_NE(rowOf(localSst), nullptr);
    // A plain click on the other row adds to the selection, so both stay ticked.
    clickOn(catalogue->row(kSst));
    EXPECT_TRUE(selected(kSst));
    EXPECT_TRUE(selected(localSst));
}

TEST_F(NanoguiCollectionsControlTest, GroupsSortWithoutCaseAndRowsKeepTheirFirstPlace)
{
    // Built directly on the screen rather than through the engine, so only what the test feeds it
    // appears.
    auto* panel = new Vorlanex::NanoguiCollectionsControl(screen.get());
    int added = 0;
    panel->variablesAddedCallback = [&added] { ++added; };
    std::vector<std::tuple<VariableId, bool, bool>> reported;
    // Records every selection report; the end of the test expects none.
    panel->setSelectionCallback([&](const VariableId& id, const bool& selected, const bool& shift) {
        reported.emplace_back(id, selected, shift);
    });
    auto entry = [](const char* collection, const char* variable) {
        CatalogueEntry e;
        e.collectionLabel = collection;
        e.variableLabel = variable;
        return e;
    };
    // Ids are {source, collection, variable}; collection 5/1 gets rows b and a here, out of id
    // order.
    const CatalogueEntries first{{{5, 1, 2}, entry("sea surface", "b")},
                                 {{5, 1, 1}, entry("sea surface", "a")},
                                 {{5, 2, 0}, entry("Ocean", "o")},
                                 {{5, 3, 0}, entry("ABCD", "x")}};
    // The second batch adds a new group, re-sends 5/1/2 with other labels, and adds row c to the
    // existing 5/1 group.
    const CatalogueEntries second{{{5, 4, 0}, entry("abc", "y")},
                                  {{5, 1, 2}, entry("renamed", "renamed")}, // a known variable: left alone
                                  {{5, 1, 0}, entry("sea surface", "c")}};
    EXPECT_TRUE(panel->addVariables(first));
    EXPECT_TRUE(panel->addVariables(second));
    // The added callback fires once per addVariables call, not once per entry.
    EXPECT_EQ(added, 2);
    // removeVariables returns false here, and the groups checked next are all still present.
    EXPECT_FALSE(panel->removeVariables(first));

    std::vector<std::string> shown;
    for (nanogui::Widget* group : panel->list()->sortedList()->children())
        shown.push_back(dynamic_cast<nanogui::Label*>(group->childAt(0))->caption());
    // Sorting ignores case: abc comes before ABCD because it is a prefix, then Ocean, then sea
    // surface; no renamed group appears.
    EXPECT_EQ(shown, (std::vector<std::string>{"abc", "ABCD", "Ocean", "sea surface"}));
    const nanogui::Widget* sea = panel->group({5, 1});
    // Four children: the header plus rows b, a, c in arrival order, not sorted by caption or id.
    // 5/1/2 keeps its first caption, b.
    ASSERT_EQ(sea->childCount(), 4);
    EXPECT_EQ(dynamic_cast<const NanoguiCheckbox*>(sea->childAt(1))->caption(), "b");
    EXPECT_EQ(dynamic_cast<const NanoguiCheckbox*>(sea->childAt(2))->caption(), "a");
    EXPECT_EQ(dynamic_cast<const NanoguiCheckbox*>(sea->childAt(3))->caption(), "c");

    // setSelected ticks without reporting; an unknown variable changes nothing.
    panel->setSelected({5, 2, 0}, true);
    // An id with no row is ignored, and row() returns nullptr for it.
    panel->setSelected({9, 9, 9}, true);
    EXPECT_TRUE(panel->row({5, 2, 0})->checked());
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(panel->row({9, 9, 9}), nullptr);
}

} // namespace
} // namespace DataPanelsTests

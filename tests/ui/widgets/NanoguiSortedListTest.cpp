#include "WidgetFixture.h"

#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/button.h>
#include <nanogui/label.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiList;
using Vorlanex::NanoguiSortedList;

// Five 200 x 30 rows stacked from (100, 50); a drop reports rows by their
// creation numbers, -1 for none.
class NanoguiSortedListTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        list = new NanoguiSortedList(screen.get());
        list->setPosition({100, 50});
        for (int i = 0; i < 5; ++i)
            addRow(i);
        list->setMoveCallback([this](nanogui::Widget* moved, nanogui::Widget* following, nanogui::Widget* preceding) {
            moves.push_back({number(moved), number(following), number(preceding)});
            return true;
        });
        layout();
    }

    nanogui::Widget* addRow(int i)
    {
        auto* row = new nanogui::Label(list, "row " + std::to_string(i));
        row->setFixedSize({200, 30});
        rows.push_back(row);
        return row;
    }

    int number(nanogui::Widget* row) const
    {
        auto found = std::find(rows.begin(), rows.end(), row);
        return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
    }

    // Screen y of a point of row i, offset pixels below its top.
    static int rowY(int i, int offset) { return 50 + 30 * i + offset; }

    NanoguiSortedList* list = nullptr;
    std::vector<nanogui::Widget*> rows;
    std::vector<std::array<int, 3>> moves;
};

TEST_F(NanoguiSortedListTest, DropReportsTheMovedRowAndItsNewNeighbours)
{
    struct Case {
        const char* where;
        int y;
        std::array<int, 3> reported;
    };
    const Case cases[] = {
        {"upper half of the next row", rowY(3, 5), {2, 4, 3}},
        {"lower half of the previous row", rowY(1, 25), {2, 1, 0}},
        {"upper half of the first row", rowY(0, 5), {2, 0, -1}},
        {"lower half of the last row", rowY(4, 25), {2, -1, 4}},
        {"lower half of the first row", rowY(0, 25), {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        moves.clear();
        dragAt(150, rowY(2, 15), 150, c.y);
        EXPECT_EQ(moves, (std::vector<std::array<int, 3>>{c.reported}));
        EXPECT_EQ(list->dragged(), nullptr);
    }
    // The list itself moved nothing.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->children()[static_cast<size_t>(i)], rows[static_cast<size_t>(i)]);
}

TEST_F(NanoguiSortedListTest, OwnerReordersThroughTheCallbackAndSort)
{
    // The owner keeps an order value per row and gives the moved row one
    // between its new neighbours'.
    std::vector<double> order{0, 1, 2, 3, 4};
    list->setSorter([&](nanogui::Widget* a, nanogui::Widget* b) { return order[number(a)] < order[number(b)]; });
    list->setMoveCallback([&](nanogui::Widget* moved, nanogui::Widget* following, nanogui::Widget* preceding) {
        double before = preceding != nullptr ? order[number(preceding)] : -1;
        double after = following != nullptr ? order[number(following)] : 5;
        order[number(moved)] = (before + after) / 2;
        list->sort();
        return true;
    });
    dragAt(150, rowY(4, 15), 150, rowY(0, 5));
    frame();
    std::vector<int> shown;
    for (nanogui::Widget* row : list->children())
        shown.push_back(number(row));
    EXPECT_EQ(shown, (std::vector<int>{4, 0, 1, 2, 3}));
    EXPECT_EQ(list->children()[0]->position().y(), 0);
    EXPECT_EQ(list->children()[1]->position().y(), 30);
    EXPECT_TRUE(log.contains("Number of children: 5", "debug"));
}

TEST_F(NanoguiSortedListTest, NoDropOnItselfOrAfterLeavingTheList)
{
    dragAt(150, rowY(2, 15), 150, rowY(2, 25));
    // Out of the list and back onto a row: the drag ended on the way out.
    pointAt(150, rowY(2, 15));
    pressApart();
    pointAt(150, rowY(3, 15));
    pointAt(450, rowY(3, 15));
    EXPECT_EQ(list->dragged(), nullptr);
    pointAt(150, rowY(4, 15));
    releaseHere();
    EXPECT_TRUE(moves.empty());
}

// The list stands on the screen, so a release above it lands on nothing that
// belongs to the list: only the list's hold on the press brings it there.
TEST_F(NanoguiSortedListTest, DropWithinARowsHeightAboveTheListPutsTheRowFirst)
{
    struct Case {
        const char* path;
        int fromRow;
        std::vector<std::array<int, 2>> points; // after the press, in order; the release at the last
        std::vector<std::array<int, 3>> reported;
    };
    const Case cases[] = {
        {"just above the first row", 3, {{150, rowY(0, -3)}}, {{3, 0, -1}}},
        {"a row's height above it", 2, {{150, rowY(0, 5)}, {150, rowY(0, -30)}}, {{2, 0, -1}}},
        {"over the top and back onto a row", 3, {{150, rowY(0, -10)}, {150, rowY(1, 5)}}, {{3, 1, 0}}},
        {"the row just after the first", 1, {{150, rowY(0, -2)}}, {{1, 0, -1}}},
        {"the first row itself", 0, {{150, rowY(0, -5)}}, {}},
        {"higher than a row's height", 2, {{150, rowY(0, -31)}}, {}},
        {"out above and back into the list", 2, {{150, rowY(0, -40)}, {150, rowY(0, 5)}}, {}},
        {"above but beside the list", 2, {{150, rowY(0, 5)}, {320, rowY(0, -5)}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        moves.clear();
        pointAt(150, rowY(c.fromRow, 15));
        pressApart();
        for (const auto& [x, y] : c.points)
            pointAt(x, y);
        releaseHere();
        EXPECT_EQ(moves, c.reported);
        EXPECT_EQ(list->dragged(), nullptr);
    }
}

TEST_F(NanoguiSortedListTest, DrawsTheDropLineAtTheTopWhileAboveTheList)
{
    pointAt(150, rowY(3, 15));
    pressApart();
    pointAt(150, rowY(0, 5));
    pointAt(150, rowY(0, -8));
    const Rgb line{128, 25, 15};
    EXPECT_GT(shot().count(100, 49, 200, 2, line, 40), 150);
    releaseHere();
    EXPECT_EQ(moves, (std::vector<std::array<int, 3>>{{3, 0, -1}}));
}

TEST_F(NanoguiSortedListTest, NoDragWithoutTwoRowsOrACallbackOrOnARowThatTakesThePress)
{
    list->setMoveCallback({});
    pointAt(150, rowY(1, 15));
    pressApart();
    EXPECT_EQ(list->dragged(), nullptr);
    releaseHere();

    // A row that takes the press itself.
    list->setMoveCallback([this](nanogui::Widget*, nanogui::Widget*, nanogui::Widget*) {
        moves.push_back({});
        return true;
    });
    int pressed = 0;
    auto* button = new nanogui::Button(list, "take");
    button->setFixedSize({200, 30});
    button->setCallback([&] { ++pressed; });
    layout();
    dragAt(150, rowY(5, 15), 150, rowY(0, 5));
    EXPECT_EQ(pressed, 0); // released elsewhere
    clickAt(150, rowY(5, 15));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(moves.empty());

    for (int i = 0; i < 5; ++i)
        list->removeChild(rows[static_cast<size_t>(i)]);
    rows.clear();
    layout();
    pointAt(150, rowY(0, 15));
    pressApart();
    EXPECT_EQ(list->dragged(), nullptr);
    releaseHere();
}

TEST_F(NanoguiSortedListTest, SortWithoutSorterKeepsTheOrderAndLaysOutAgain)
{
    rows[1]->setPosition({0, 400});
    list->sort();
    EXPECT_TRUE(list->needsLayout());
    frame();
    EXPECT_FALSE(list->needsLayout());
    EXPECT_EQ(rows[1]->position().y(), 30);
    EXPECT_EQ(list->children()[1], rows[1]);
    EXPECT_TRUE(log.contains("Number of children: 5", "debug"));
}

TEST_F(NanoguiSortedListTest, DrawsTheDraggedRowAndWhereItWouldDrop)
{
    pointAt(150, rowY(2, 15));
    pressApart();
    pointAt(150, rowY(0, 5));
    Shot dragging = shot();
    // The drop line on the top edge of row 0, across the whole list.
    const Rgb line{128, 25, 15};
    EXPECT_GT(dragging.count(100, 49, 200, 2, line, 40), 150);
    // The row's shade where it stands and under the pointer.
    const Rgb shade{20, 20, 20};
    EXPECT_TRUE(near(dragging.at(290, rowY(2, 28)), shade, 4));
    EXPECT_TRUE(near(dragging.at(290, rowY(0, 10)), shade, 4));
    releaseHere();
    EXPECT_EQ(shot().count(100, 49, 200, 2, line, 40), 0);
}

TEST_F(NanoguiSortedListTest, RowRemovedDuringADragEndsIt)
{
    pointAt(150, rowY(2, 15));
    pressApart();
    pointAt(150, rowY(3, 15));
    // Kept alive: the screen itself still sends the drag to the row pressed.
    nanogui::ref<nanogui::Widget> removed = rows[2];
    list->removeChild(rows[2]);
    frame();
    pointAt(150, rowY(0, 15));
    releaseHere();
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(list->dragged(), nullptr);
}

class NanoguiListTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        list = new NanoguiList(screen.get());
        list->setPosition({100, 50});
        list->setFixedSize({200, 200});
    }

    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
            (new nanogui::Label(list->sortedList(), "row"))->setFixedSize({180, 30});
        layout();
    }

    NanoguiList* list = nullptr;
};

TEST_F(NanoguiListTest, ScrollsWithinItsEndsThenPassesTheScrollOn)
{
    fill(20);
    // Down one notch: 10 pixels over a track of 200 - 8 - 66.7.
    scrollAt(150, 100, false);
    EXPECT_NEAR(list->scroll(), 10.f / (200.f - 8.f - 200.f / 3.f), 1e-4);
    // Up two notches: the first stops at the top, the second is not taken.
    scroll(true);
    EXPECT_EQ(list->scroll(), 0.f);
    EXPECT_TRUE(below.seen.empty());
    scroll(true);
    EXPECT_EQ(below.seen, (std::vector<std::string>{"scroll 1 0"}));
    list->setScroll(1.f);
    scroll(false);
    EXPECT_TRUE(passedBelow("scroll -1 0"));
}

TEST_F(NanoguiListTest, ContentThatFitsNeverScrolls)
{
    fill(3);
    scrollAt(150, 100, false);
    EXPECT_TRUE(passedBelow("scroll -1 0"));
    EXPECT_EQ(list->scroll(), 0.f);
}

// Half scrolled, the panel shows rows 6 to 13 of 20: above it a drop goes
// before row 0, below it (over rows the panel hides) the drag ends.
TEST_F(NanoguiListTest, ADragLeavingAScrolledPanelDropsFirstFromAboveAndCancelsBelow)
{
    fill(20);
    std::vector<std::array<nanogui::Widget*, 3>> moves;
    NanoguiSortedList& rows = *list->sortedList();
    rows.setMoveCallback([&](nanogui::Widget* moved, nanogui::Widget* following, nanogui::Widget* preceding) {
        moves.push_back({moved, following, preceding});
        return true;
    });
    list->setScroll(0.5f);
    layout();
    ASSERT_EQ(rows.position().y(), -200);
    nanogui::Widget* row10 = rows.childAt(10);
    const int row10Y = 50 - 200 + 10 * 30 + 15;

    dragAt(150, row10Y, 150, 45);
    EXPECT_EQ(moves, (std::vector<std::array<nanogui::Widget*, 3>>{{row10, rows.childAt(0), nullptr}}));
    moves.clear();
    dragAt(150, row10Y, 150, 262);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(rows.dragged(), nullptr);
}

// A row that takes every scroll over it.
class ScrollTaker : public nanogui::Widget {
public:
    using nanogui::Widget::Widget;
    bool scrollEvent(const nanogui::Vector2i&, const nanogui::Vector2f&) override
    {
        ++scrolls;
        return true;
    }
    int scrolls = 0;
};

TEST_F(NanoguiListTest, ARowThatTakesTheScrollKeepsThePanelStill)
{
    auto* taker = new ScrollTaker(list->sortedList());
    taker->setFixedSize({180, 30});
    fill(20);
    scrollAt(150, 60, false);
    EXPECT_EQ(taker->scrolls, 1);
    EXPECT_TRUE(below.seen.empty());
    EXPECT_EQ(list->scroll(), 0.f);
}

} // namespace
} // namespace WidgetTests

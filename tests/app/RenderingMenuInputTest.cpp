#include "AssembledViewer.h"

#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiFixedSizeLabel.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/label.h>

#include <vector>

namespace AppTests {
namespace {

using namespace Vorlanex;

const VariableId kDrifters{2, 3, 1};
const VariableId kSwath{2, 4, 1};

// The "Display data" panel of the assembled viewer under real input.
class RenderingMenuInputTest : public AssembledViewer {
protected:
    // nanogui reads the pointer one pixel left of and two above where the
    // window has it: this aims at the pixel nanogui sees.
    void pointAt(int x, int y)
    {
        moveMouse(x + 1, y + 2);
        loopOnce();
    }
    void showRows(const std::vector<VariableId>& ids)
    {
        for (const VariableId& id : ids)
            ASSERT_TRUE(engine().collectionsControl.model.setSelected(id, true, false));
        ASSERT_TRUE(loopUntil([&] {
            for (const VariableId& id : ids)
                if (rowOf(id) == nullptr)
                    return false;
            return true;
        }));
        loopOnce();
    }
    NanoguiRenderingWidget* rowOf(const VariableId& id)
    {
        auto found = engine().renderingControl.widgets().find(id);
        return found == engine().renderingControl.widgets().end()
                   ? nullptr
                   : dynamic_cast<NanoguiRenderingWidget*>(found->second);
    }
    std::vector<nanogui::Widget*> rowsShown() { return tree().renderingMenu.control()->rows()->children(); }
};

TEST_F(RenderingMenuInputTest, ARowDroppedJustAboveTheFirstRowBecomesFirst)
{
    showRows({kSst, kSwath, kDrifters});
    ASSERT_NE(rowsShown().front(), rowOf(kSst));
    const NanoguiList& list = *tree().renderingMenu.control()->list();
    const int listTop = list.absolutePosition().y();
    const nanogui::Widget& title = *tree().renderingMenu.titleLabel();

    struct Case {
        const char* dropOn;
        VariableId moved;
        int y;
    };
    const Case cases[] = {
        {"the gap between the header and the list", kSst, listTop - 3},
        {"the title in the header", kSwath, title.absolutePosition().y() + title.height() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropOn);
        const nanogui::Widget& name = *rowOf(c.moved)->nameLabel();
        const nanogui::Vector2i from = name.absolutePosition() + name.size() / 2;
        pointAt(from.x(), from.y());
        glfwSetTime(glfwGetTime() + 1.0);
        press(GLFW_MOUSE_BUTTON_LEFT);
        loopOnce();
        for (int y = from.y() - 10; y > c.y; y -= 10)
            pointAt(from.x(), y);
        pointAt(from.x(), c.y);
        release(GLFW_MOUSE_BUTTON_LEFT);
        loopOnce();
        loopOnce();
        const std::vector<nanogui::Widget*> shown = rowsShown();
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.front(), rowOf(c.moved));
        EXPECT_LT(shown[0]->position().y(), shown[1]->position().y()) << "laid out first";
        const float moved = rowOf(c.moved)->zIndex();
        EXPECT_EQ(engine().renderingControl.model.collectionCfg(c.moved)->zIndex, moved);
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_GT(moved, dynamic_cast<NanoguiRenderingWidget*>(shown[i])->zIndex()) << "row " << i;
        EXPECT_EQ(tree().renderingMenu.pane()->position(), nanogui::Vector2i(20, 100)) << "the pane stays";
    }
}

} // namespace
} // namespace AppTests

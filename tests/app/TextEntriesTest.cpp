// Every kind of text entry of the assembled viewer given the longest paste a
// user can make, with real keys through the window's clipboard: each keeps
// what fits, says the rest was cut, and the frames after it draw.
#include "AssembledViewer.h"
#include "support/ClipboardLock.h"

#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiDatetimeBox.h"
#include "ui/widgets/NanoguiNumberBox.h"
#include "ui/widgets/NanoguiSelectableLabel.h"
#include "ui/widgets/NanoguiTextBox.h"
#include "ui/widgets/TextEntry.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace AppTests {
namespace {

using namespace Vorlanex;

// Pixels of the cut's orange outline over a widget on a frame.
int cutPixels(const UITestSupport::FramePixels& frame, const nanogui::Widget& widget)
{
    const nanogui::Vector2i at = widget.absolutePosition();
    int count = 0;
    for (int y = at.y(); y < at.y() + widget.height(); ++y)
        for (int x = at.x(); x < at.x() + widget.width(); ++x) {
            const UITestSupport::RGBA c = frame.at(x, y);
            count += std::abs(c[0] - 255) < 25 && std::abs(c[1] - 110) < 25 && std::abs(c[2] - 40) < 25;
        }
    return count;
}

class TextEntriesTest : public AssembledViewer {
protected:
    TestSupport::ClipboardLock clipboardLock;
};

// One test for the display's one clipboard, so that no two of them race for it.
TEST_F(TextEntriesTest, EveryEntryKeepsWhatFitsOfTheLongestPasteAndDrawsOn)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    UserInterfaceTree& views = tree();
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    ASSERT_TRUE(loopUntil([&] { return rowOf(kSst) != nullptr; }));
    clickOn(*rowOf(kSst)->settingsButton());
    ASSERT_TRUE(views.palette->visible());

    NanoguiTextBox& uri = *views.sourcesPanel->textBox();
    NanoguiDatetimeBox& datetime = *views.timeline->datetimeBox();
    NanoguiNumberBox& minimum = *views.palette->minBox();
    NanoguiSelectableLabel& address = *views.helpMenu.address();
    struct Entry {
        const char* name;
        std::function<void()> open;
        nanogui::TextBox& box;
        std::function<std::string()> shown;
        const TextEntry* entry; // null for a text that takes no keys
        size_t longest;
    };
    const Entry entries[] = {
        {"the sources panel's URI", [&] { clickOn(*views.sourcesButton); }, uri, [&] { return uri.editedText(); },
         &uri.textEntry(), 1000},
        {"the timeline's datetime", [] {}, datetime, [&] { return datetime.editedText(); }, &datetime.textEntry(),
         20},
        {"the help window's address", [&] { clickOn(*views.helpButton); }, address, [&] { return address.value(); },
         nullptr, 0},
        {"the palette's minimum", [&] { clickOn(*views.helpButton); }, minimum, [&] { return minimum.editedText(); },
         &minimum.textEntry(), 32},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        e.open();
        ASSERT_TRUE(e.box.visible());
        const std::string before = e.shown();
        // The longest paste, then one that just fits.
        std::vector<size_t> pastes{20000};
        if (e.entry != nullptr)
            pastes.push_back(e.longest);
        for (const size_t pasted : pastes) {
            SCOPED_TRACE(pasted);
            clickOn(e.box);
            ASSERT_TRUE(e.box.focused());
            glfwSetClipboardString(handle(), std::string(pasted, '7').c_str());
            tapKey("a", false, true);
            tapKey("v", false, true);
            loopOnce();
            UITestSupport::FramePixels frame = capture();
            loopOnce();
            EXPECT_FALSE(glfwWindowShouldClose(handle()));
            if (e.entry == nullptr) {
                EXPECT_EQ(e.shown(), before);
                EXPECT_EQ(cutPixels(frame, e.box), 0);
                continue;
            }
            const size_t kept = std::min(pasted, e.longest);
            EXPECT_EQ(e.shown(), std::string(kept, '7'));
            const bool cut = pasted > kept;
            EXPECT_EQ(e.entry->cut(), cut);
            EXPECT_EQ(e.box.tooltip() == e.entry->cutTooltip(), cut);
            if (cut) {
                EXPECT_GT(cutPixels(frame, e.box), 100);
            } else {
                EXPECT_EQ(cutPixels(frame, e.box), 0);
            }
        }
    }
}

} // namespace
} // namespace AppTests

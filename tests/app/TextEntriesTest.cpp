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
#include <cstdint>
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
    // The sea temperature on the globe and its palette open, so that the
    // palette's number boxes take keys beside the datetime box and the
    // sources entry.
    bool openThePalette()
    {
        engine().timeline.model.setDatetime(kMarch7Noon, false);
        RenderableId shown;
        if (!showOnGlobe(kSst, shown) || !loopUntil([&] { return rowOf(kSst) != nullptr; }))
            return false;
        clickOn(*rowOf(kSst)->settingsButton());
        return tree().palette->visible();
    }

    TestSupport::ClipboardLock clipboardLock;
};

// One test for the display's one clipboard, so that no two of them race for it.
TEST_F(TextEntriesTest, EveryEntryKeepsWhatFitsOfTheLongestPasteAndDrawsOn)
{
    ASSERT_TRUE(openThePalette());
    UserInterfaceTree& views = tree();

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

// What a copy brings around a line goes, a line break inside it ends what is
// pasted, and the tooltip says what the entry kept and what it counts.
TEST_F(TextEntriesTest, APasteKeepsOneLineAndSaysWhatItKeptInWhatItCounts)
{
    ASSERT_TRUE(openThePalette());
    UserInterfaceTree& views = tree();
    NanoguiNumberBox& minimum = *views.palette->minBox();
    ASSERT_TRUE(minimum.visible());
    NanoguiTextBox& uri = *views.sourcesPanel->textBox();
    NanoguiDatetimeBox& datetime = *views.timeline->datetimeBox();
    const std::string ownUriTooltip = uri.tooltip();

    std::string emoji;
    for (int i = 0; i < 2000; ++i)
        emoji += "\xF0\x9F\x98\x80"; // four bytes each
    const std::function<void()> stay = [] {};
    auto datetimeIs = [&](uint64_t t) { return [this, t] { return engine().timeline.model.current() == t; }; };
    struct Case {
        const char* name;
        std::function<void()> open;
        nanogui::TextBox& box;
        std::function<std::string()> shown;
        const TextEntry& entry;
        std::string typed; // before Control+A
        std::string pasted;
        std::string kept;
        const char* tooltip;              // while cut; null when nothing was
        std::function<bool()> committed; // after Enter, for a text the box commits
    };
    const Case cases[] = {
        {"a number in white space, over a refused one", stay, minimum, [&] { return minimum.editedText(); },
         minimum.textEntry(), "1e", "\n 2.5\t\n", "2.5", nullptr, [&] { return minimum.value() == 2.5; }},
        {"a datetime after a line break", stay, datetime, [&] { return datetime.editedText(); },
         datetime.textEntry(), "", "\n2025-03-04 05:06:07", "2025-03-04 05:06:07", nullptr,
         datetimeIs(1741064767)},
        {"a datetime in white space, over a refused one", stay, datetime, [&] { return datetime.editedText(); },
         datetime.textEntry(), "2025-13", " \t2025-03-05 06:07:08 \r\n", "2025-03-05 06:07:08", nullptr,
         datetimeIs(1741154828)},
        {"emoji in the datetime box", stay, datetime, [&] { return datetime.editedText(); }, datetime.textEntry(),
         "", emoji, emoji.substr(0, 20), "Holds at most 20 bytes, a character taking 1 to 4: the rest was cut", {}},
        {"an address and a second line", [&] { clickOn(*views.sourcesButton); }, uri,
         [&] { return uri.editedText(); }, uri.textEntry(), "", "file:///first\nsecond line", "file:///first",
         "Holds one line: only the first line was pasted", {}},
        {"2 000 emoji", stay, uri, [&] { return uri.editedText(); }, uri.textEntry(), "", emoji,
         emoji.substr(0, 1000), "Holds at most 1000 bytes, a character taking 1 to 4: the rest was cut", {}},
        {"a long first line of several", stay, uri, [&] { return uri.editedText(); }, uri.textEntry(), "",
         std::string(1500, 'x') + "\r\nnext", std::string(1000, 'x'),
         "Holds one line of at most 1000 characters: only the start of the first line was pasted", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(c.box.visible());
        clickOn(c.box);
        ASSERT_TRUE(c.box.focused());
        if (!c.typed.empty()) {
            tapKey("a", false, true);
            type(c.typed);
        }
        glfwSetClipboardString(handle(), c.pasted.c_str());
        tapKey("a", false, true);
        tapKey("v", false, true);
        loopOnce();
        const UITestSupport::FramePixels frame = capture();
        EXPECT_EQ(c.shown(), c.kept);
        EXPECT_EQ(c.entry.cut(), c.tooltip != nullptr);
        if (c.tooltip != nullptr) {
            EXPECT_EQ(c.box.tooltip(), c.tooltip);
            EXPECT_GT(cutPixels(frame, c.box), 100);
        } else {
            EXPECT_EQ(cutPixels(frame, c.box), 0);
        }
        if (c.committed) {
            tapKey("Return");
            loopOnce();
            EXPECT_TRUE(c.committed());
        }
    }
    tapKey("BackSpace");
    loopOnce();
    EXPECT_FALSE(uri.textEntry().cut());
    EXPECT_EQ(uri.tooltip(), ownUriTooltip) << "the owner's tooltip, once the text is another";
}

} // namespace
} // namespace AppTests

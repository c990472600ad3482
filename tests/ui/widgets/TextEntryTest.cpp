#include "WidgetFixture.h"
#include "support/ClipboardLock.h"

#include "ui/widgets/NanoguiTextBox.h"

#include <GLFW/glfw3.h>

#include <string>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiTextBox;


// An entry that holds 10 characters, at (100, 100), 200 x 24, with a
// tooltip of its own; every case starts with the entry focused and empty.
class TextEntryTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        box = new NanoguiTextBox(screen.get(), "", 10);
        box->setEditable(true);
        box->setPosition({100, 100});
        box->setFixedSize({200, 24});
        box->setTooltip("The owner's tooltip");
        layout();
        clickAt(200, 112);
        ASSERT_TRUE(box->focused());
    }

    void paste(const std::string& clipboard)
    {
        glfwSetClipboardString(handle(), clipboard.c_str());
        tapKey("v", false, true);
    }

    // The cut's outline on the frame: pixels of its orange over the entry.
    int signPixels() { return shot().count(100, 100, 200, 24, {255, 110, 40}, 25); }

    Vorlanex::TestSupport::ClipboardLock clipboardLock;
    NanoguiTextBox* box = nullptr;
};

// One test for the display's one clipboard, so that no two of them race for it.
TEST_F(TextEntryTest, APasteKeepsWhatFitsAndSaysWhenItWasCut)
{
    const std::string euros = "\xE2\x82\xAC\xE2\x82\xAC"; // two characters of three bytes each
    struct Case {
        const char* name;
        bool fresh;          // from an empty entry, else from the last case's text
        std::string before;  // typed first
        bool selectAll;      // then Control+A
        std::string pasted;
        std::string kept;
        bool cut;
    };
    const Case cases[] = {
        {"exactly the length", true, "", false, "0123456789", "0123456789", false},
        {"one more", true, "", false, "0123456789X", "0123456789", true},
        {"what was kept, pasted over itself", false, "", true, "0123456789", "0123456789", false},
        {"20 000 characters", true, "", false, std::string(20000, '7'), std::string(10, '7'), true},
        {"over a selection, which makes room", true, "abcdefgh", true, "0123456789", "0123456789", false},
        {"after typed text", true, "abcdefgh", false, "0123456789", "abcdefgh01", true},
        {"never half a character", true, "abcdefgh", false, euros, "abcdefgh", true},
        {"one line of several", true, "", false, "abc\ndefghijklmnop", "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fresh) {
            tapKey("a", false, true);
            tapKey("BackSpace");
        }
        type(c.before);
        if (c.selectAll)
            tapKey("a", false, true);
        paste(c.pasted);
        EXPECT_EQ(box->editedText(), c.kept);
        EXPECT_EQ(box->textEntry().cut(), c.cut);
        EXPECT_EQ(box->tooltip(), c.cut ? "Holds at most 10 characters: the rest was cut" : "The owner's tooltip");
        if (c.cut) {
            EXPECT_GT(signPixels(), 200);
        } else {
            EXPECT_EQ(signPixels(), 0);
        }
    }
}

TEST_F(TextEntryTest, TypingStopsAtTheLengthUntilTheTextChanges)
{
    type("abcdefghijkl");
    EXPECT_EQ(box->editedText(), "abcdefghij");
    EXPECT_TRUE(box->textEntry().cut());
    EXPECT_GT(signPixels(), 200);
    EXPECT_TRUE(below.seen.empty()) << "a dropped key is the entry's, never the globe's";

    // Another text, even one typed back to the same, is no cut one.
    tapKey("BackSpace");
    EXPECT_FALSE(box->textEntry().cut());
    type("j");
    EXPECT_EQ(box->editedText(), "abcdefghij");
    EXPECT_FALSE(box->textEntry().cut());
    EXPECT_EQ(box->tooltip(), "The owner's tooltip");
    EXPECT_EQ(signPixels(), 0);

    // Typing over a selection fits.
    tapKey("a", false, true);
    type("z");
    EXPECT_EQ(box->editedText(), "z");

    // Committed as it was cut, the text still says so once the entry is left.
    type("zzzzzzzzzzz");
    clickAt(500, 400);
    ASSERT_FALSE(box->focused());
    EXPECT_EQ(box->value(), "zzzzzzzzzz");
    EXPECT_TRUE(box->textEntry().cut());
}

} // namespace
} // namespace WidgetTests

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
    const std::string longer = "Holds at most 10 characters: the rest was cut";
    const std::string lines = "Holds one line: only the first line was pasted";
    struct Case {
        const char* name;
        bool fresh;          // from an empty entry, else from the last case's text
        std::string before;  // typed first
        bool selectAll;      // then Control+A
        std::string pasted;
        std::string kept;
        std::string tooltip; // the entry's own unless cut
    };
    const Case cases[] = {
        {"exactly the length", true, "", false, "0123456789", "0123456789", ""},
        {"one more", true, "", false, "0123456789X", "0123456789", longer},
        {"what was kept, pasted over itself", false, "", true, "0123456789", "0123456789", ""},
        {"20 000 characters", true, "", false, std::string(20000, '7'), std::string(10, '7'), longer},
        {"over a selection, which makes room", true, "abcdefgh", true, "0123456789", "0123456789", ""},
        {"after typed text", true, "abcdefgh", false, "0123456789", "abcdefgh01", longer},
        {"never half a character", true, "abcdefgh", false, euros, "abcdefgh",
         "Holds at most 10 bytes, a character taking 1 to 4: the rest was cut"},
        {"white space and line breaks around one line", true, "", false, "\r\n \tabc def \n\n", "abc def", ""},
        {"nothing but white space", true, "ab", false, " \n\t", "ab", ""},
        {"one line of several", true, "", false, "abc \ndefghijklmnop", "abc", lines},
        {"a first line too long", true, "", false, "\n0123456789X\r\nnext", "0123456789",
         "Holds one line of at most 10 characters: only the start of the first line was pasted"},
        {"one line of several, then the same line alone", false, "", true, "abc", "abc", ""},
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
        const bool cut = !c.tooltip.empty();
        EXPECT_EQ(box->editedText(), c.kept);
        EXPECT_EQ(box->textEntry().cut(), cut);
        EXPECT_EQ(box->tooltip(), cut ? c.tooltip : "The owner's tooltip");
        if (cut) {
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

#include "WidgetFixture.h"
#include "support/ClipboardLock.h"

#include "ui/widgets/NanoguiSelectableLabel.h"

#include <string>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiSelectableLabel;

// The label with its selection set as a mouse drag leaves it.
class SelectedLabel : public NanoguiSelectableLabel {
public:
    explicit SelectedLabel(nanogui::Widget* parent) : nanogui::TextBox(parent, ""), NanoguiSelectableLabel(parent)
    {
    }
    void select(int from, int to)
    {
        mSelectionPos = from;
        mCursorPos = to;
    }
};

class NanoguiSelectableLabelTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        label = new SelectedLabel(screen.get());
        label->setValue("https://example.org/docs");
        label->setPosition({100, 100});
        label->setFixedSize({300, 30});
        layout();
        glfwSetClipboardString(handle(), "");
    }

    std::string clipboard() const
    {
        const char* text = glfwGetClipboardString(handle());
        return text != nullptr ? text : "";
    }

    Vorlanex::TestSupport::ClipboardLock clipboardLock;
    SelectedLabel* label = nullptr;
};

// One test for the display's one clipboard, so that no two of them race for it.
TEST_F(NanoguiSelectableLabelTest, TheSelectionGoesToTheClipboardOnRelease)
{
    clickAt(150, 115); // focuses the label
    for (auto [from, to] : {std::pair{4, 9}, std::pair{9, 4}}) {
        glfwSetClipboardString(handle(), "");
        label->select(from, to);
        clickAt(150, 115);
        EXPECT_EQ(clipboard(), "s://e") << from << " to " << to;
    }

    // A drag across the whole text, drawn on the way as the user sees it.
    pointAt(102, 115);
    pressApart();
    frame();
    for (int x = 120; x <= 390; x += 30) {
        pointAt(x, 115);
        frame();
    }
    releaseHere();
    EXPECT_EQ(clipboard(), "https://example.org/docs");
}

TEST_F(NanoguiSelectableLabelTest, TypingChangesNothing)
{
    clickAt(150, 115);
    type("xyz");
    tapKey("BackSpace");
    tapKey("Return");
    EXPECT_EQ(label->value(), "https://example.org/docs");
    EXPECT_TRUE(passedBelow("char 120 0"));
}

} // namespace
} // namespace WidgetTests

#include "DialogsFixture.h"

#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/label.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ViewTests {
namespace {

using Vorlanex::ExtractionBucket;
using Vorlanex::RenderableId;
using Extractions = std::map<RenderableId, ExtractionBucket>;

// The dialog in the main menu's column, titled and re-flowed as main does
// after an extraction.
class NanoguiExtractionDialogTest : public DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        if (HasFatalFailure())
            return;
        menu = new Vorlanex::NanoguiMainMenu(screen.get());
        menu->setPosition({10, 20});
        menu->setFixedSize({320, 500});
        menu->setSize({320, 500});
        dialog = new Vorlanex::NanoguiExtractionDialog(menu);
        dialog->titleLabel()->setCaption("Extracted data");
        layout();
    }

    void display(const Extractions& extractions)
    {
        dialog->displayExtraction(extractions);
        menu->reflow();
        frame();
    }

    // Each row's text and tooltip, top to bottom.
    std::vector<std::pair<std::string, std::string>> rows() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (nanogui::Widget* row : dialog->list()->sortedList()->children()) {
            auto* label = dynamic_cast<nanogui::Label*>(row);
            out.emplace_back(label != nullptr ? label->caption() : "?", row->tooltip());
        }
        return out;
    }

    static Extractions extractions(const std::vector<std::string>& uris)
    {
        Extractions out;
        uint64_t granule = 1;
        for (const std::string& uri : uris)
            out[RenderableId(true, 2, 1, 2, granule++, 1)].uri = uri;
        return out;
    }

    Vorlanex::NanoguiMainMenu* menu = nullptr;
    Vorlanex::NanoguiExtractionDialog* dialog = nullptr;
};

TEST_F(NanoguiExtractionDialogTest, OneRowPerExtractedGranuleNamedByItsFile)
{
    const std::string fifty(50, 'f');
    const std::string fiftyOne = "a" + std::string(24, 'b') + "c" + std::string(24, 'd') + "e";
    display(extractions({"embedded/4/12/512x256", "s3://bucket/" + fifty, "/data/" + fiftyOne, "mask",
                         "no-slash", "trailing/"}));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"512x256", "512x256"},
        {fifty, fifty},
        {"a" + std::string(24, 'b') + "..." + std::string(24, 'd') + "e", fiftyOne},
        {"no-slash", "no-slash"},
        {"", ""},
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(rows()[2].first.size(), 53u);
    // Every entry is logged, the mask too, though it gets no row.
    EXPECT_TRUE(log.contains("2/1/4:1", "debug"));

    // The next extraction replaces the rows; an empty one leaves none.
    display(extractions({"x/one", "x/two"}));
    EXPECT_EQ(rows(), (std::vector<std::pair<std::string, std::string>>{{"one", "one"}, {"two", "two"}}));
    display({});
    EXPECT_TRUE(rows().empty());
}

TEST_F(NanoguiExtractionDialogTest, RowsAreDrawnInTheList)
{
    display(extractions({"a/first-granule.nc", "a/second-granule.nc"}));
    WidgetTests::Shot frame = shot();
    const auto& list = dialog->list()->sortedList()->children();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_GT(list[1]->absolutePosition().y(), list[0]->absolutePosition().y());
    for (nanogui::Widget* row : list)
        EXPECT_GT(brightPixels(frame, row), 10);
    EXPECT_GT(brightPixels(frame, dialog->titleLabel()), 50);
    EXPECT_GT(brightPixels(frame, dialog->pngButton), 30);
}

TEST_F(NanoguiExtractionDialogTest, SaveButtonsReportOnceInstalled)
{
    std::vector<std::string> fired;
    clickOn(dialog->pngButton);
    clickOn(dialog->objectButton);
    EXPECT_TRUE(fired.empty());
    dialog->pngCallback = [&] { fired.push_back("png"); };
    dialog->objectCallback = [&] { fired.push_back("object"); };
    clickOn(dialog->objectButton);
    clickOn(dialog->pngButton);
    EXPECT_EQ(fired, (std::vector<std::string>{"object", "png"}));
    EXPECT_EQ(dialog->pngButton->caption(), "PNG images");
    EXPECT_EQ(dialog->objectButton->caption(), "Python object");
    EXPECT_TRUE(below.seen.empty()) << "the globe saw " << below.seen.front();
}

// The screen keeps plain pointers to the focused widgets and to the one a
// held button drags: replacing the rows must not leave it pointing at them.
TEST_F(NanoguiExtractionDialogTest, ReplacedRowsLeaveTheScreenNoPointerToThem)
{
    display(extractions({"a/first", "a/second", "a/third"}));
    nanogui::Widget* second = dialog->list()->sortedList()->children()[1];
    clickOn(second);
    ASSERT_TRUE(second->focused());

    // The user holds the button on a row while the rows are replaced.
    const nanogui::Vector2i at = second->absolutePosition() + second->size() / 2;
    pointAt(at.x(), at.y());
    pressApart();
    display(extractions({"b/one"}));
    pointAt(at.x() + 5, at.y() + 30);
    releaseHere();
    tapKey("a");
    clickAt(at.x(), at.y());
    EXPECT_EQ(rows(), (std::vector<std::pair<std::string, std::string>>{{"one", "one"}}));

    // And the buttons still work afterwards.
    int pushed = 0;
    dialog->pngCallback = [&] { ++pushed; };
    clickOn(dialog->pngButton);
    EXPECT_EQ(pushed, 1);
}

} // namespace
} // namespace ViewTests

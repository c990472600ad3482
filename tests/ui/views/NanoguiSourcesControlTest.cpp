/*
 * Checks the sources panel: adding a source by typed URI, refusing empty URIs with a visible
 * message, ordering rows, and sizing the text box and list. Rows are added in two ways. One goes
 * through the engine by typing a URI and pressing "Add". The other creates rows and hands them to
 * the panel directly. The shown order is read from the sorted list's visible children, top to
 * bottom. Selection and info callbacks are captured in local vectors to check what text each one
 * reports.
 */
#include "DataPanelsFixture.h"

#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiSourceWidget.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/textbox.h>

#include <string>
#include <utility>
#include <vector>

namespace DataPanelsTests {
namespace {

using Vorlanex::NanoguiSourceWidget;

class NanoguiSourcesControlTest : public DataPanelsFixture {
protected:
    // Types the URI in the emptied box and presses "Add".
    void add(const std::string& uri)
    {
        sources->textBox()->setValue("");
        clickOn(sources->textBox());
        type(uri);
        clickOn(sources->addButton());
        frame();
    }

    // The names of the rows shown, top to bottom.
    std::vector<std::string> names() const
    {
        std::vector<std::string> shown;
        // Skips hidden children. The cast assumes every child of the sorted list is a source
        // widget.
        for (nanogui::Widget* row : sources->list()->sortedList()->children())
            if (row->visible())
                shown.push_back(dynamic_cast<NanoguiSourceWidget*>(row)->name());
        return shown;
    }

    // The label "uri of <name>" differs from the name, so tests can tell which of the two texts a
    // callback reports. The row is expected to be accepted.
    NanoguiSourceWidget* makeRow(const std::string& name)
    {
        auto* row = dynamic_cast<NanoguiSourceWidget*>(sources->createSource());
        row->setName(name);
        row->setLabel("uri of " + name);
        EXPECT_TRUE(sources->addSource(row));
        return row;
    }
};

TEST_F(NanoguiSourcesControlTest, AddsTheSourceWhoseUriIsTyped)
{
    add("embedded");
    // The model maps the new source's id to the typed URI, and the warning message stays hidden.
    EXPECT_EQ(engine.sourcesControl.model.uriById(), (std::map<uint32_t, std::string>{{2, "embedded"}}));
    EXPECT_EQ(names(), std::vector<std::string>{"embedded"});
    EXPECT_FALSE(sources->message()->visible());
    // The source's collections reach the catalogue.
    EXPECT_NE(catalogue->group({2, 4}), nullptr);

    // Shown where the list is, inside the panel.
    nanogui::Widget* row = sources->list()->sortedList()->childAt(0);
    // The row lies below the add button and ends inside the panel's bottom edge.
    EXPECT_GT(row->absolutePosition().y(), sources->addButton()->absolutePosition().y());
    EXPECT_LT(row->absolutePosition().y() + row->height(), sources->absolutePosition().y() + sources->height());
}

TEST_F(NanoguiSourcesControlTest, AnEmptyUriAddsNothingAndSaysWhy)
{
    // A blank URI of spaces counts as empty, just like "".
    const std::pair<const char*, std::string> cases[] = {{"empty", ""}, {"blank", "   "}};
    for (const auto& [what, uri] : cases) {
        SCOPED_TRACE(what);
        log.clear();
        add(uri);
        EXPECT_TRUE(engine.sourcesControl.model.uriById().empty());
        EXPECT_TRUE(names().empty());
        EXPECT_TRUE(log.contains("No source added: the URI is empty", "info"));
        // The message must be shown after each case. Stopping here keeps the layout checks below
        // from running on a missing message.
        ASSERT_TRUE(sources->message()->visible());
    }
    // The message is drawn, readable, between the text box and the list.
    nanogui::Label* message = sources->message();
    EXPECT_EQ(message->caption(), "Nothing added: type the URI of a source first.");
    EXPECT_GT(message->absolutePosition().y(), sources->textBox()->absolutePosition().y());
    EXPECT_LT(message->absolutePosition().y(), sources->list()->absolutePosition().y());
    const nanogui::Vector2i at = message->absolutePosition();
    Shot drawn = shot();
    // More than 40 pixels inside the message's box must match the colour filter, so the text is
    // really drawn and not just marked visible.
    EXPECT_GT(drawn.countIf(at.x(), at.y(), message->width(), message->height(),
                            [](const Rgb& c) { return c[0] > 150 && c[1] > 100 && c[2] < 100; }),
              40);
    // The list still ends inside the panel with the message taking space above it.
    EXPECT_LE(sources->list()->absolutePosition().y() + sources->list()->height(),
              sources->absolutePosition().y() + sources->height());

    // A real URI then goes through, and the message goes.
    add("embedded");
    EXPECT_EQ(names(), std::vector<std::string>{"embedded"});
    EXPECT_FALSE(sources->message()->visible());
}

TEST_F(NanoguiSourcesControlTest, TickedRowsComeFirstThenNamesByteByByte)
{
    std::vector<std::pair<std::string, bool>> selections;
    std::vector<std::string> infos;
    sources->setSelectionCallback([&](const std::string& text, bool selected) { selections.emplace_back(text, selected); });
    sources->setInfoCallback([&](const std::string& text) { infos.push_back(text); });

    NanoguiSourceWidget* zeta = makeRow("zeta");
    makeRow("alpha");
    makeRow("\xc3\xa9t\xc3\xa9"); // a first byte above 127 comes first
    makeRow("alp");              // a prefix comes first
    // Created but never passed to addSource, so it is not among the shown names.
    auto* hidden = dynamic_cast<NanoguiSourceWidget*>(sources->createSource());
    hidden->setName("created, never added");
    frame();
    // The expected order shows a prefix before its longer name ("alp" before "alpha").
    EXPECT_EQ(names(), (std::vector<std::string>{"\xc3\xa9t\xc3\xa9", "alp", "alpha", "zeta"}));

    // Ticking reports the row's second text, not its name, and sorts again.
    clickOn(zeta->checkbox());
    frame();
    EXPECT_EQ(selections, (std::vector<std::pair<std::string, bool>>{{"uri of zeta", true}}));
    EXPECT_EQ(names(), (std::vector<std::string>{"zeta", "\xc3\xa9t\xc3\xa9", "alp", "alpha"}));
    clickOn(zeta->infoButton());
    EXPECT_EQ(infos, std::vector<std::string>{"uri of zeta"});

    // Taken out while its tick box has the focus: the screen lets go of it.
    EXPECT_TRUE(sources->removeSource(zeta));
    frame();
    EXPECT_EQ(names(), (std::vector<std::string>{"\xc3\xa9t\xc3\xa9", "alp", "alpha"}));
    // Moving the focus and clicking elsewhere after the removal must not touch the removed widget.
    tapKey("Tab");
    clickOn(sources->textBox());

    // Pointers that are not rows of this panel are refused.
    nanogui::ref<NanoguiSourceWidget> stranger = new NanoguiSourceWidget(nullptr);
    EXPECT_FALSE(sources->addSource(stranger.get()));
    EXPECT_FALSE(sources->removeSource(stranger.get()));
    // A null pointer is refused too. The two error lines show refused pointers are logged under
    // each method's name.
    EXPECT_FALSE(sources->removeSource(nullptr));
    EXPECT_TRUE(log.contains("removeSource: provided widget should be a NanoguiSourceWidget but is not", "error"));
    EXPECT_TRUE(log.contains("addSource: provided widget should be a NanoguiSourceWidget but is not", "error"));
}

TEST_F(NanoguiSourcesControlTest, SetSizeFitsTheTextBoxAndTheList)
{
    // At 300 by 150 the text box becomes 230 by 18, and the list becomes 10 narrower and 28
    // shorter than the panel, 290 by 122.
    sources->setSize(300, 150);
    EXPECT_EQ(sources->fixedSize(), nanogui::Vector2i(300, 150));
    EXPECT_EQ(sources->textBox()->fixedSize(), nanogui::Vector2i(230, 18));
    EXPECT_EQ(sources->list()->fixedSize(), nanogui::Vector2i(290, 122));
    EXPECT_TRUE(log.contains("Set size: 300 150", "debug"));
}

} // namespace
} // namespace DataPanelsTests

/*
 * Builds the help window on the shared floating-menu frame: a scrollable body holding a web-site
 * line, whose address is a selectable text box, and a two-column table of inputs and their
 * effects. init fills the body once and then gives the window its full size. fitTo can later
 * shrink it to the room available, within fixed minimum and maximum sizes, and the scroll panel
 * then shows what no longer fits.
 */
#include "ui/views/NanoguiHelpMenu.h"

#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiSelectableLabel.h"

#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/vscrollpanel.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Vorlanex {

namespace {

// Full size of the window, title bar included; fitTo never goes above it.
constexpr int kWidth = 500;
constexpr int kHeight = 504;
// Fitted to a small room, the window keeps its title bar and a few lines.
constexpr int kNarrowest = 200;
constexpr int kShortest = 120;
// The pane's layout leaves this much between the title bar and the body.
constexpr int kPaneSpacing = 1;

// The README's table of mouse and keys, in the window where the user looks.
const std::vector<std::pair<const char*, const char*>>& usage()
{
    // Built on the first call and kept for the program's life; each pair is one table row, input
    // then effect.
    static const std::vector<std::pair<const char*, const char*>> rows = {
        {"Wheel, Page Up, Page Down", "zoom towards the cursor"},
        {"Left drag", "move the view"},
        {"Left click", "pick an object: its window opens"},
        {"B", "fly to Brest"},
        {"F, L, P", "draw the data filled, outlined, as points"},
        {"I, U", "thicker or thinner lines"},
        {"O, C", "picking buffer; GPU memory in the log"},
        {"Middle click", "add a vertex to the shape drawn"},
        {"Control + right click", "add a vertex to the shape drawn"},
        {"Enter", "finish a polyline"},
        {"Shift + Enter", "finish a polygon"},
        {"Escape", "drop the shape drawn, close a window"},
        {"Delete", "delete the selected shape"},
        {"E", "extract the data inside the selected polygon"},
        {"Shift + click on a tick", "show that variable alone"},
        {"Control + comma", "show or hide the settings"},
        {"Control + A", "close the viewer (in a text entry: select all)"},
        {"Control + C, X, V", "copy, cut, paste in a text entry"},
    };
    return rows;
}

} // namespace

void NanoguiHelpMenu::init(nanogui::Widget* parent)
{
    buildPane(parent, "Getting help");
    _body = new nanogui::VScrollPanel(pane);
    auto* body = new nanogui::Widget(_body);
    body->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 5, 0));
    // Labels holding a single space act as blank lines between the text blocks.
    new nanogui::Label(body, " ", "sans");
    new nanogui::Label(body, "Please consult documentation on the Vorlanex website.", "sans-bold");
    new nanogui::Label(body, " ", "sans");
    _address = new NanoguiSelectableLabel(body);
    _address->setValue(websiteAddress);
    _address->setAlignment(nanogui::TextBox::Alignment::Center);
    _address->setFixedSize({340, 40});
    new nanogui::Label(body, " ", "sans");
    new nanogui::Label(body, "Do not forget to look at the FAQ and tutorials,", "sans-bold");
    new nanogui::Label(body, "they may provide some useful information :)", "sans-bold");
    new nanogui::Label(body, " ", "sans");
    new nanogui::Label(body, "Mouse and keys", "sans-bold");

    auto* table = new nanogui::Widget(body);
    // Two columns filled row by row: inputs are right-aligned against the left-aligned effects,
    // with 12 pixels between the columns.
    auto* grid = new nanogui::GridLayout(nanogui::Orientation::Horizontal, 2, nanogui::Alignment::Minimum, 4, 1);
    grid->setColAlignment({nanogui::Alignment::Maximum, nanogui::Alignment::Minimum});
    grid->setSpacing(0, 12);
    table->setLayout(grid);
    for (const auto& [input, effect] : usage()) {
        new nanogui::Label(table, input, "sans-bold", 15);
        new nanogui::Label(table, effect, "sans", 15);
    }

    fitTo({kWidth, kHeight});
}

void NanoguiHelpMenu::fitTo(const nanogui::Vector2i& room)
{
    // Each side is clamped on its own: a room of 800 by 300 gives 500 by 300, and 150 by 100 gives
    // the minimum of 200 by 120.
    const int width = std::clamp(room.x(), kNarrowest, kWidth);
    const int height = std::clamp(room.y(), kShortest, kHeight);
    // The usage table needs more room than the title bar's default.
    title->parent()->setFixedWidth(width);
    // 20 pixels of the bar are left free for the close cross.
    title->setFixedWidth(width - 20);
    // The scroll panel gets what remains below the header: with the 20 pixel header set by
    // buildPane, a 300 pixel window leaves 279.
    _body->setFixedSize({width, height - pane->headerHeight() - kPaneSpacing});
    pane->setFixedSize({width, height});
    pane->setSize({width, height}); // placed by its size before the screen next lays it out
    pane->setRelayout(true);
}

} // namespace Vorlanex

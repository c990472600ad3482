/*
 * Stacks its child panels vertically. In reflow it shares its fixed height among the visible
 * children and fits titled scrollable panels part by part. reflow needs a screen with a NanoVG
 * context. It installs a box layout with the gap and sets _relayout, and the next draw then runs
 * performLayout once. Scrolls are offered to WidgetTree and always reported as taken.
 */
#include "ui/widgets/NanoguiMainMenu.h"

#include "runtime/Log.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiScrollableWithTitle.h"
#include "ui/widgets/NanoguiSortedList.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/layout.h>
#include <nanogui/screen.h>

namespace Vorlanex {

namespace {
constexpr int gap = 12;

// Sets both the fixed width, which layouts keep, and the current width.
void setWidth(nanogui::Widget* widget, int width)
{
    widget->setFixedWidth(width);
    widget->setWidth(width);
}

// Fits a titled panel into the menu's width and the height it was given.
void fitPanel(NanoguiScrollableWithTitle& panel, int menuWidth, int height)
{
    // Widths are reset only when the menu width differs from the panel's, and list entries are
    // made 8 pixels narrower.
    if (panel.fixedWidth() != menuWidth) {
        for (nanogui::Widget* part : {panel.titleBar(), panel.header(), static_cast<nanogui::Widget*>(panel.list()),
                                      panel.footer()})
            setWidth(part, menuWidth);
        for (nanogui::Widget* entry : panel.list()->sortedList()->children())
            setWidth(entry, menuWidth - 8);
    }
    // The list gets what the title bar, header and footer leave, less 3 pixels. Example: height
    // 300 with parts of 30, 20 and 30 gives 217. Without room the list is hidden.
    const int listHeight =
        height - 3 - (panel.titleBar()->fixedHeight() + panel.header()->fixedHeight() + panel.footer()->fixedHeight());
    if (listHeight > 0) {
        panel.list()->setFixedHeight(listHeight);
        panel.list()->setHeight(listHeight);
        panel.list()->sortedList()->sort();
        panel.list()->setVisible(true);
    } else {
        panel.list()->setVisible(false);
    }
    panel.setFixedSize({menuWidth, height});
    panel.setSize({menuWidth, height});
    panel.setRelayout(true);
}

} // namespace

NanoguiMainMenu::NanoguiMainMenu(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 0));
}

void NanoguiMainMenu::draw(NVGcontext* ctx)
{
    if (_relayout) {
        performLayout(ctx);
        _relayout = false;
    }
    nanogui::Widget::draw(ctx);
}

bool NanoguiMainMenu::scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    WidgetTree::offerScroll(*this, p, rel);
    return true;
}

void NanoguiMainMenu::reflow()
{
    if (mChildren.empty())
        return;
    nanogui::Screen* screen = WidgetTree::screenAbove(this);
    if (screen == nullptr || screen->nvgContext() == nullptr)
        return;
    NVGcontext* ctx = screen->nvgContext();

    int shown = 0;
    for (nanogui::Widget* child : mChildren)
        if (child->visible())
            ++shown;
    if (shown == 0)
        return;

    // The room is the fixed height less the gaps between the visible children.
    int room = fixedHeight() - gap * (shown - 1);
    for (nanogui::Widget* child : mChildren) {
        if (!child->visible())
            continue;
        const int preferred = child->preferredSize(ctx).y();
        logMessage(LogLevel::debug, "Main menu", "Child preferred height: {}", preferred);
        // A child keeps its preferred height unless that exceeds an equal share of the room left.
        // Example: room 600 and preferred heights 100, 400 and 400 give 100, then 250, then 250.
        const int height = (room >= 0 && room / shown < preferred) ? room / shown : preferred;
        logMessage(LogLevel::debug, "Main menu", "Child actual height: {}", height);
        if (auto* panel = dynamic_cast<NanoguiScrollableWithTitle*>(child))
            fitPanel(*panel, fixedWidth(), height);
        else
            child->setFixedHeight(height);
        room -= height;
        --shown;
    }
    // A new layout adds the gap, which the constructor's layout lacks.
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, gap));
    _relayout = true;
}

} // namespace Vorlanex

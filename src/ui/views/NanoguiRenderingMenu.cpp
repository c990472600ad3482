/*
 * Builds and resizes the floating rendering pane: a header bar, a spacer and the rendering control
 * stacked in a draggable pane. init must run first, and later calls do nothing; setExpanded and
 * fitPane use its widgets unchecked, while the list height methods check for the control and give
 * up or return zero without it. Height changes and collapsing both end in fitPane, which
 * recomputes the pane's size from its visible children.
 */
#include "ui/views/NanoguiRenderingMenu.h"

#include "ui/views/NanoguiRenderingControl.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiIcon.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/screen.h>

namespace Vorlanex {

namespace {

constexpr int kHeaderHeight = 24;
constexpr int kSpacerHeight = 4;
// The pane's layout leaves this much between its three children.
constexpr int kPaneSpacing = 1;
// Full width of the header bar and the list; collapsed, the header shrinks to kCollapsedWidth,
// which holds the icon and the show button: 2 + 20 + 3 + 18 + 2 = 45 with the bar's margin and
// spacing.
constexpr int kWidth = 365;
constexpr int kCollapsedWidth = 50;
const nanogui::Color kWhite(1.f, 1.f, 1.f, 1.f);

nanogui::Button* headerButton(nanogui::Widget* parent, int icon, const std::string& tooltip)
{
    auto* button = new nanogui::Button(parent, "", icon);
    button->setTooltip(tooltip);
    button->setFixedSize({18, 18});
    button->setFontSize(16);
    return button;
}

} // namespace

NanoguiRenderingMenu::~NanoguiRenderingMenu()
{
    moreCallback = nullptr;
}

void NanoguiRenderingMenu::init(nanogui::Widget* parent)
{
    // A second call returns here, so the widgets and their callbacks are made only once.
    if (_pane != nullptr)
        return;
    _pane = new NanoguiDraggablePane(parent);
    _pane->setHeaderHeight(kHeaderHeight);

    _headerBar = new nanogui::Widget(_pane);
    _headerBar->setFixedSize({kWidth, kHeaderHeight});
    _headerBar->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 3));
    _spacer = new nanogui::Widget(_pane);
    _spacer->setFixedHeight(kSpacerHeight);
    _control = new NanoguiRenderingControl(_pane);
    // The control and its scrolling list get the same fixed size, so the list fills the control.
    _control->setFixedSize({kWidth, fullListHeight});
    _control->list()->setFixedSize({kWidth, fullListHeight});

    auto* icon = new NanoguiIcon(_headerBar, ENTYPO_ICON_TOOLS, kWhite);
    icon->setFixedSize({20, 20});
    icon->setFontSize(18);
    icon->setTooltip("Rendering menu.");
    _titleLabel = new nanogui::Label(_headerBar, "Display data", "sans-bold", 16);
    _titleLabel->setFixedSize({251, 18});
    _moreButton = new nanogui::Button(_headerBar, "More", ENTYPO_ICON_PLUS);
    _moreButton->setFontSize(16);
    _moreButton->setTextColor(kWhite);
    _moreButton->setBackgroundColor(nanogui::Color(48, 139, 87, 255));
    _moreButton->setFixedSize({60, 18});
    _showButton = headerButton(_headerBar, ENTYPO_ICON_RESIZE_FULL_SCREEN, "Show rendering menu.");
    // Starts expanded: the show button only appears once the pane is collapsed.
    _showButton->setVisible(false);
    _hideButton = headerButton(_headerBar, ENTYPO_ICON_RESIZE_100_PERCENT, "Hide rendering menu.");

    _moreButton->setCallback([this] {
        if (moreCallback)
            moreCallback();
    });
    _hideButton->setCallback([this] { setExpanded(false); });
    _showButton->setCallback([this] { setExpanded(true); });

    _pane->setPosition({20, 100});
    _pane->setVisible(true);
    // The preferred size needs a NanoVG context; before the pane is on a screen that has one, its
    // size is left to later layout.
    if (nanogui::Screen* screen = WidgetTree::screenAbove(_pane); screen != nullptr && screen->nvgContext() != nullptr)
        _pane->setSize(_pane->preferredSize(screen->nvgContext()));
}

void NanoguiRenderingMenu::setListHeight(int height)
{
    // Skipped before init and when the height is unchanged, which avoids a needless refit.
    if (_control == nullptr || height == listHeight())
        return;
    _control->setFixedSize({kWidth, height});
    _control->list()->setFixedSize({kWidth, height});
    fitPane();
}

int NanoguiRenderingMenu::listHeight() const
{
    return _control == nullptr ? 0 : _control->fixedHeight();
}

nanogui::Vector2i NanoguiRenderingMenu::expandedSize() const
{
    // Stacked height of header, spacer and list plus the gaps between them: at start 24 + 4 + 272
    // + 2 = 302.
    return {kWidth, kHeaderHeight + kSpacerHeight + listHeight() + 2 * kPaneSpacing};
}

void NanoguiRenderingMenu::fitPane()
{
    if (nanogui::Screen* screen = WidgetTree::screenAbove(_pane); screen != nullptr && screen->nvgContext() != nullptr)
        _pane->setSize(_pane->preferredSize(screen->nvgContext()));
    _pane->setRelayout(true);
}

void NanoguiRenderingMenu::setExpanded(bool expanded)
{
    // Collapsing hides the title, More, the hide button, the spacer and the list, leaving the icon
    // and the show button.
    for (nanogui::Widget* part : {static_cast<nanogui::Widget*>(_titleLabel), static_cast<nanogui::Widget*>(_control),
                                  static_cast<nanogui::Widget*>(_moreButton), static_cast<nanogui::Widget*>(_hideButton),
                                  _spacer})
        part->setVisible(expanded);
    _showButton->setVisible(!expanded);
    _headerBar->setFixedSize({expanded ? kWidth : kCollapsedWidth, kHeaderHeight});
    // The list keeps its rows while hidden; only the pane's size changes.
    fitPane();
}

} // namespace Vorlanex

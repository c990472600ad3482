/*
 * Runs the sources panel: a URI entry with an "Add" button, an orange message line, and a sorted
 * list of source rows. The controller creates a row with createSource, which returns it hidden and
 * already wired to the panel's info and selection callbacks. addSource shows the row, and
 * removeSource destroys it. "Add" gives the typed URI to the controller's callback, then tells
 * whether the list grew to decide whether to show a message. Sizes flow from setSize through
 * fitList, and the resulting layout waits for the next draw through _relayout.
 */
#include "ui/views/NanoguiSourcesControl.h"

#include "runtime/Log.h"
#include "ui/views/NanoguiSourceWidget.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"
#include "ui/widgets/NanoguiTextBox.h"
#include "ui/widgets/WidgetRemoval.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>
#include <nanogui/textbox.h>

#include <algorithm>
#include <cctype>

namespace Vorlanex {

namespace {

const std::string kSource{"NanoguiSourcesControl"};
const char* const kEmptyUri = "Nothing added: type the URI of a source first.";
const char* const kListed = "Nothing added: this source is already listed.";
const char* const kRefused = "Nothing added: no plug-in took this URI (see the log).";
// A source's path or address: as long as any entry holds.
constexpr size_t kLongestUri = TextEntry::longest;
// The text box's width until setSize gives the panel's.
constexpr int kDefaultBoxWidth = 230;

// True for the empty string as well, because all_of over no characters is true.
bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

} // namespace

NanoguiSourcesControl::NanoguiSourcesControl(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 2, 5));

    auto* row = new nanogui::Widget(this);
    row->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 0));
    // kLongestUri bounds how much the entry accepts.
    _textBox = new NanoguiTextBox(row, "", kLongestUri);
    _textBox->setEditable(true);
    _textBox->setCursor(nanogui::Cursor::IBeam);
    _textBox->setFontSize(14);
    _textBox->setFixedSize({kDefaultBoxWidth, 18});
    _addButton = new nanogui::Button(row, "Add", ENTYPO_ICON_PLUS);
    _addButton->setFontSize(14);
    _addButton->setFixedSize({50, 18});
    _addButton->setCallback([this] { onAdd(); });

    // Created hidden with a caption already set; showMessage only shows or hides it and changes
    // the caption.
    _message = new nanogui::Label(this, kEmptyUri, "sans", 14);
    _message->setColor(nanogui::Color(255, 180, 60, 255));
    _message->setVisible(false);

    _list = new NanoguiList(this);
    NanoguiSortedList* rows = _list->sortedList();
    // The sorter makes ticked rows come first, then orders by name; see rowsSorter.
    rows->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 2));
    rows->setSorter([this](nanogui::Widget* a, nanogui::Widget* b) { return rowsSorter(a, b); });
}

void NanoguiSourcesControl::onAdd()
{
    addTypedSource();
    // The click took the keyboard from the entry, and Control+A outside an
    // entry closes the viewer: the entry gets it back, a refused URI selected
    // for correction.
    _textBox->edit(_message->visible());
}

void NanoguiSourcesControl::addTypedSource()
{
    const std::string uri = _textBox->value();
    // A source needs a URI: say so rather than have the controller try "".
    if (blank(uri)) {
        logMessage(LogLevel::info, kSource, "No source added: the URI is empty");
        showMessage(kEmptyUri);
        return;
    }
    // Clears any earlier message before the next checks can set a new one.
    showMessage("");
    if (!_addSourceCallback)
        return;
    // Duplicates are found by comparing the URI with each row's name, hidden rows included.
    for (nanogui::Widget* child : _list->sortedList()->children()) {
        auto* row = dynamic_cast<NanoguiSourceWidget*>(child);
        if (row != nullptr && row->name() == uri) {
            showMessage(kListed);
            return;
        }
    }
    // The controller lists a source it took at once: no new row means it was
    // refused, which the log alone would keep from the user.
    const int rows = _list->sortedList()->childCount();
    // Any row created during this call counts as acceptance, even one still hidden, because
    // childCount counts every child.
    _addSourceCallback(uri);
    if (_list->sortedList()->childCount() == rows)
        showMessage(kRefused);
}

void NanoguiSourcesControl::showMessage(const std::string& text)
{
    const bool shown = !text.empty();
    // Hiding leaves the old caption in place.
    if (shown)
        _message->setCaption(text);
    // The list is resized only when the message line appears or disappears, not when its text
    // changes.
    if (_message->visible() != shown) {
        _message->setVisible(shown);
        fitList();
    }
}

NanoguiSourceWidget* NanoguiSourcesControl::rowOf(ISourceWidget* source) const
{
    auto* row = dynamic_cast<NanoguiSourceWidget*>(source);
    // A NanoguiSourceWidget that belongs to some other list is also refused, because its index in
    // this list is negative.
    if (row == nullptr || _list->sortedList()->childIndex(row) < 0)
        return nullptr;
    return row;
}

ISourceWidget* NanoguiSourcesControl::createSource()
{
    auto* row = new NanoguiSourceWidget(_list->sortedList());
    // Reports the row's label, not its name.
    row->setInfoCallback([this](ISourceWidget* source) {
        if (!_infoCallback)
            return;
        auto* clicked = dynamic_cast<NanoguiSourceWidget*>(source);
        if (clicked == nullptr) {
            logMessage(LogLevel::error, kSource, "Info callback received a widget that is not a NanoguiSourceWidget");
            return;
        }
        _infoCallback(clicked->label());
    });
    row->setSelectionCallback([this](ISourceWidget* source, bool checked) {
        if (!_selectionCallback)
            return;
        auto* ticked = dynamic_cast<NanoguiSourceWidget*>(source);
        if (ticked == nullptr) {
            logMessage(LogLevel::error, kSource,
                       "Selection callback received a widget that is not a NanoguiSourceWidget");
            return;
        }
        _selectionCallback(ticked->label(), checked);
        // Sorts again after the tick, so a newly ticked row moves up among the ticked ones.
        _list->sortedList()->sort();
    });
    // Hidden until addSource, so the controller can set the name and label before the row is
    // sorted and shown.
    row->setVisible(false);
    return row;
}

bool NanoguiSourcesControl::addSource(ISourceWidget* source)
{
    NanoguiSourceWidget* row = rowOf(source);
    if (row == nullptr) {
        logMessage(LogLevel::error, kSource, "addSource: provided widget should be a NanoguiSourceWidget but is not");
        return false;
    }
    row->setVisible(true);
    _list->sortedList()->sort();
    _relayout = true;
    return true;
}

bool NanoguiSourcesControl::removeSource(ISourceWidget* source)
{
    NanoguiSourceWidget* row = rowOf(source);
    if (row == nullptr) {
        logMessage(LogLevel::error, kSource,
                   "removeSource: provided widget should be a NanoguiSourceWidget but is not");
        return false;
    }
    // Released while the row is still in the tree, because removeChild then destroys it.
    WidgetTree::releaseFromScreen(row);
    _list->sortedList()->removeChild(row);
    _relayout = true;
    return true;
}

void NanoguiSourcesControl::setAddSourceCallback(std::function<void(const std::string&)> callback)
{
    _addSourceCallback = std::move(callback);
}

void NanoguiSourcesControl::setInfoCallback(std::function<void(const std::string&)> callback)
{
    _infoCallback = std::move(callback);
}

void NanoguiSourcesControl::setSelectionCallback(std::function<void(const std::string&, bool)> callback)
{
    _selectionCallback = std::move(callback);
}

void NanoguiSourcesControl::setSize(int width, int height)
{
    logMessage(LogLevel::debug, kSource, "Set size: {} {}", width, height);
    _panelSize = {width, height};
    setFixedSize(_panelSize);
    // Leaves 70 pixels for "Add" (50) and the gaps; for example, a width of 300 gives a 230-pixel
    // box, the default width.
    _textBox->setFixedSize({width - 70, 18});
    fitList();
}

void NanoguiSourcesControl::fitList()
{
    // Before the first setSize the list keeps its own size; only a relayout is asked for.
    if (_panelSize.x() > 0) {
        // The message, when shown, takes its line (and a gap) from the list.
        const int message = _message->visible() ? _message->fontSize() + 5 : 0;
        // For example, a 300x400 panel gives a 290x372 list, and a 290x353 list while a 14-pixel
        // message is shown (14 + 5 = 19 pixels less). Very short panels clamp the height at 0.
        _list->setFixedSize({_panelSize.x() - 10, std::max(0, _panelSize.y() - 28 - message)});
    }
    _relayout = true;
}

bool NanoguiSourcesControl::rowsSorter(nanogui::Widget* a, nanogui::Widget* b) const
{
    auto* rowA = dynamic_cast<NanoguiSourceWidget*>(a);
    if (rowA == nullptr) {
        logMessage(LogLevel::error, kSource, "Widgets sorter received a widget (a) that is not a NanoguiSourceWidget");
        // Returning false for a foreign widget makes it compare as equal to the other, so it keeps
        // no defined place.
        return false;
    }
    auto* rowB = dynamic_cast<NanoguiSourceWidget*>(b);
    if (rowB == nullptr) {
        logMessage(LogLevel::error, kSource, "Widgets sorter received a widget (b) that is not a NanoguiSourceWidget");
        return false;
    }
    if (rowA->checked() != rowB->checked()) {
        logMessage(LogLevel::debug, kSource, "compare widgets: {}({}) {}({})", rowA->name(), rowA->checked(),
                   rowB->name(), rowB->checked());
        // Exactly one of the two is ticked; the ticked one sorts first.
        return rowA->checked();
    }
    // Byte by byte as signed characters: bytes above 127 come before ASCII.
    const std::string& nameA = rowA->name();
    const std::string& nameB = rowB->name();
    const size_t common = std::min(nameA.size(), nameB.size());
    for (size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<signed char>(nameA[i]);
        const auto cb = static_cast<signed char>(nameB[i]);
        if (ca != cb)
            return ca < cb;
    }
    // A shared prefix puts the shorter name first: "a" comes before "ab".
    return nameA.size() < nameB.size();
}

void NanoguiSourcesControl::draw(NVGcontext* ctx)
{
    // Layout happens at most once per frame, and only after something has flagged it.
    if (_relayout) {
        performLayout(ctx);
        _relayout = false;
    }
    nvgBeginPath(ctx);
    nvgRect(ctx, static_cast<float>(mPos.x()), static_cast<float>(mPos.y()), static_cast<float>(mSize.x()),
            static_cast<float>(mSize.y()));
    nvgFillColor(ctx, nanogui::Color(1.f, 1.f, 1.f, 10.f / 255.f));
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex

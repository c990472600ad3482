/*
 * Builds the catalogue panel on a scrollable titled list. groupOf makes one group widget per
 * collection, headed by a bold label, inside the sorted list, and addVariables puts one tick-box
 * row per new variable into its group. Three maps tie collection ids to groups in both directions
 * and variable ids to rows. Ticks go through onToggled to the selection callback, and setSelected
 * sets a row's tick by id. The sorter orders groups by header caption, ignoring case, and then by
 * collection id.
 */
#include "ui/views/NanoguiCollectionsControl.h"

#include "runtime/Log.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <nanogui/layout.h>

#include <algorithm>
#include <cctype>

namespace Vorlanex {

namespace {

// Source name given to the log.
const std::string kSource{"NanoguiCollectionsControl"};

// Case-insensitive, byte by byte in the C locale; a prefix comes first.
// -1, 0 or 1.
int compareLabels(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

NanoguiCollectionsControl::NanoguiCollectionsControl(nanogui::Widget* parent)
    : nanogui::Widget(parent), NanoguiScrollableWithTitle(parent)
{
    _titleLabel->setCaption("Catalogue");
    // Thin header and footer strips: 5 and 3 pixels.
    _header->setFixedHeight(5);
    _footer->setFixedHeight(3);
    NanoguiSortedList* groups = _list->sortedList();
    // Groups are stacked vertically with a margin of 3 and 6 pixels between them.
    groups->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 3, 6));
    // The sorter captures this so that ties can be broken through _groupIds.
    groups->setSorter([this](nanogui::Widget* a, nanogui::Widget* b) { return groupsSorter(a, b); });
}

// The label is used only when the group is created; a later call with another label for the same
// id keeps the first header.
nanogui::Widget* NanoguiCollectionsControl::groupOf(const CollectionId& id, const std::string& label)
{
    auto found = _groups.find(id);
    if (found != _groups.end())
        return found->second;
    auto* group = new nanogui::Widget(_list->sortedList());
    group->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 0, 0));
    new nanogui::Label(group, label, "sans-bold");
    // Both maps are filled together, so the sorter can always find the id of a group made here.
    _groups.emplace(id, group);
    _groupIds.emplace(group, id);
    return group;
}

bool NanoguiCollectionsControl::addVariables(const CatalogueEntries& entries)
{
    for (const auto& [id, entry] : entries) {
        // The group is looked up or made before the duplicate check, so a collection whose
        // variables are all known still gets its group.
        nanogui::Widget* group = groupOf(id.collection, entry.collectionLabel);
        // A variable already shown keeps its row and checkbox state untouched.
        if (_rows.contains(id))
            continue;
        auto* box = new NanoguiCheckbox(group, entry.variableLabel);
        box->setTooltip(fmt::format("{}: {}\n\n - Source: {}\n - Collection: {}\n - Variable: {}\n", entry.collectionLabel,
                                    entry.variableLabel, id.collection.sourceId, id.collection.collectionId,
                                    id.variableId));
        // The id is captured by value and the box by pointer; rows are never removed, so the
        // pointer stays valid for the panel's life.
        box->setCallback([this, id, box](bool checked) { onToggled(id, *box, checked); });
        _rows.emplace(id, box);
    }
    // One sort after all insertions, not one per row.
    _list->sortedList()->sort();
    // Relayout is requested only once the panel holds rows.
    if (!_rows.empty())
        setRelayout(true);
    // Called on every call, even when no new row was added.
    if (variablesAddedCallback)
        variablesAddedCallback();
    return true;
}

bool NanoguiCollectionsControl::removeVariables(const CatalogueEntries& /*entries*/)
{
    // The entries are ignored and no row is touched.
    return false;
}

void NanoguiCollectionsControl::setSelected(const VariableId& id, bool selected)
{
    // An id without a row is ignored.
    auto found = _rows.find(id);
    if (found != _rows.end())
        found->second->setChecked(selected);
}

void NanoguiCollectionsControl::setSelectionCallback(const SelectionCallback& callback)
{
    _selectionCallback = callback;
}

NanoguiCheckbox* NanoguiCollectionsControl::row(const VariableId& id) const
{
    auto found = _rows.find(id);
    return found == _rows.end() ? nullptr : found->second;
}

nanogui::Widget* NanoguiCollectionsControl::group(const CollectionId& id) const
{
    auto found = _groups.find(id);
    return found == _groups.end() ? nullptr : found->second;
}

void NanoguiCollectionsControl::onToggled(const VariableId& id, NanoguiCheckbox& box, bool checked)
{
    if (!_selectionCallback)
        return;
    // Exact equality: Shift together with another modifier counts as a plain click.
    const bool shift = box.modifiers() == GLFW_MOD_SHIFT;
    // A Shift-click on a ticked row leaves it ticked: it asks for that
    // variable alone, which the controller decides.
    if (!checked && shift)
        box.setChecked(true);
    // The controller receives the click's new state even when the row was just re-ticked.
    _selectionCallback(id, checked, shift);
}

bool NanoguiCollectionsControl::groupsSorter(nanogui::Widget* a, nanogui::Widget* b) const
{
    // groupOf puts the header label first, so a group's first child must be a Label; anything else
    // is not a group.
    auto headerOf = [](nanogui::Widget* group) -> const nanogui::Label* {
        if (group == nullptr || group->childCount() == 0)
            return nullptr;
        return dynamic_cast<const nanogui::Label*>(group->childAt(0));
    };
    const nanogui::Label* labelA = headerOf(a);
    // A widget without a header is logged and compared as not-less.
    if (labelA == nullptr) {
        logMessage(LogLevel::error, kSource, "widgetsSorter received a widget (a) which is not supported");
        return false;
    }
    const nanogui::Label* labelB = headerOf(b);
    if (labelB == nullptr) {
        logMessage(LogLevel::error, kSource, "widgetsSorter received a widget (b) which is not supported");
        return false;
    }
    const int order = compareLabels(labelA->caption(), labelB->caption());
    if (order != 0)
        return order < 0;
    // Collections labelled alike stand in the order of their ids.
    auto idA = _groupIds.find(a);
    auto idB = _groupIds.find(b);
    // Equal captions and an id missing on either side compare as not-less.
    return idA != _groupIds.end() && idB != _groupIds.end() && idA->second < idB->second;
}

} // namespace Vorlanex

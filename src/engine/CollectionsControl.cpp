/*
 * Sits between the catalogue view and its model. init points the model's callbacks at the view and
 * at this control, and the view's selection callback at the model, so a click goes view, model,
 * then back through onSelectionChanged or onExclusiveSelection to the view and the outer
 * callbacks.
 */
#include "engine/CollectionsControl.h"

#include "runtime/Log.h"

#include <algorithm>

namespace Vorlanex {

namespace {

const std::string kSource{"Collections control"};

} // namespace

bool CollectionsControl::init(MetadataMediator* metadata, ICollectionsControlView* view)
{
    if (view == nullptr) {
        logMessage(LogLevel::error, kSource, "Cannot use a null view");
        return false;
    }
    _view = view;
    model.metadata = metadata;
    // These capture the view pointer directly, so the view must outlive the model's use of them.
    model.entriesAddedCallback = [view](const CatalogueEntries& added) { view->addVariables(added); };
    model.entriesRemovedCallback = [view](const CatalogueEntries& removed) { view->removeVariables(removed); };
    model.selectionChangedCallback = [this](const VariableId& id, const bool& selected) {
        onSelectionChanged(id, selected);
    };
    model.exclusiveSelectionCallback = [this](const VariableId& id) { onExclusiveSelection(id); };
    view->setSelectionCallback([this](const VariableId& id, const bool& selected, const bool& shiftPressed) {
        onViewSelection(id, selected, shiftPressed);
    });
    return true;
}

void CollectionsControl::onViewSelection(const VariableId& id, bool selected, bool shiftPressed)
{
    logMessage(LogLevel::debug, kSource, "*** *** *** selection callback *** *** ***");
    logMessage(LogLevel::debug, kSource, "Selected? {}\nShift pressed? {}", selected, shiftPressed);
    // A Shift-click always selects, exclusively.
    model.setSelected(id, selected || shiftPressed, shiftPressed);
}

void CollectionsControl::onSelectionChanged(const VariableId& id, bool selected)
{
    _view->setSelected(id, selected);
    if (variableSelectedCallback)
        variableSelectedCallback(id, selected);
    if (!collectionRenderedCallback)
        return;
    // Counted after the model has updated, so the count includes the change just made.
    auto selectedInCollection = std::count_if(model.entries.begin(), model.entries.end(), [&id](const auto& entry) {
        return entry.first.collection == id.collection && entry.second.selected;
    });
    // Example: the first selected variable of a collection gives a count of 1, so rendered is
    // true; unselecting its last gives 0, so rendered is false.
    if (selected && selectedInCollection == 1)
        collectionRenderedCallback(id, true);
    else if (!selected && selectedInCollection == 0)
        collectionRenderedCallback(id, false);
}

void CollectionsControl::onExclusiveSelection(const VariableId& id)
{
    // Every entry's box is set, because the model changed all of them at once without a per-entry
    // notification.
    for (const auto& entry : model.entries)
        _view->setSelected(entry.first, entry.first == id);
    if (exclusiveSelectionCallback)
        exclusiveSelectionCallback(id);
}

} // namespace Vorlanex

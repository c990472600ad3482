#pragma once

#include "engine/CollectionsControlModel.h"
#include "engine/ICollectionsControlView.h"

#include <functional>

namespace Vorlanex {

class MetadataMediator;

// The controller of the catalogue panel.
class CollectionsControl {
public:
    using VariableCallback = std::function<void(const VariableId& id, const bool& state)>;

    CollectionsControl() = default;
    virtual ~CollectionsControl() = default;
    CollectionsControl(const CollectionsControl&) = delete;
    CollectionsControl& operator=(const CollectionsControl&) = delete;

    // The view is required; false without one.
    bool init(MetadataMediator* metadata, ICollectionsControlView* view);

    CollectionsControlModel model;

    // Told when the first variable of a collection is selected and when its
    // last selected variable is unselected.
    VariableCallback collectionRenderedCallback;
    VariableCallback variableSelectedCallback;
    std::function<void(const VariableId& id)> exclusiveSelectionCallback;

private:
    void onViewSelection(const VariableId& id, bool selected, bool shiftPressed);
    void onSelectionChanged(const VariableId& id, bool selected);
    void onExclusiveSelection(const VariableId& id);

    ICollectionsControlView* _view = nullptr;
};

} // namespace Vorlanex

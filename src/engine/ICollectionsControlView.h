#pragma once

#include "data/VariableId.h"
#include "engine/CatalogueEntry.h"

#include <functional>
#include <utility>
#include <vector>

namespace Vorlanex {

using CatalogueEntries = std::vector<std::pair<VariableId, CatalogueEntry>>;

// The catalogue panel as its controller sees it: a tick box per variable.
class ICollectionsControlView {
public:
    using SelectionCallback = std::function<void(const VariableId& id, const bool& selected, const bool& shiftPressed)>;

    virtual ~ICollectionsControlView() = default;

    virtual bool addVariables(const CatalogueEntries& entries) = 0;
    virtual bool removeVariables(const CatalogueEntries& entries) = 0;
    // Ticks or unticks a box without firing the selection callback.
    virtual void setSelected(const VariableId& id, bool selected) = 0;
    // Fired when the user ticks or unticks a box.
    virtual void setSelectionCallback(const SelectionCallback& callback) = 0;
};

} // namespace Vorlanex

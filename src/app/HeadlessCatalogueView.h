#pragma once

#include "engine/ICollectionsControlView.h"

namespace Vorlanex {

// The catalogue's view while the window has no catalogue panel: it shows
// nothing, so that the catalogue model and its selection (which the control
// protocol drives) work as they will with the panel.
class HeadlessCatalogueView : public ICollectionsControlView {
public:
    bool addVariables(const CatalogueEntries&) override { return true; }
    bool removeVariables(const CatalogueEntries&) override { return true; }
    void setSelected(const VariableId&, bool) override {}
    void setSelectionCallback(const SelectionCallback&) override {}
};

} // namespace Vorlanex

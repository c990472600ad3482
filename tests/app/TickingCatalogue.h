#pragma once

#include "engine/ICollectionsControlView.h"

#include <set>

namespace Vorlanex::TestSupport {

// The catalogue panel: lets a test tick a box as the user does.
class TickingCatalogue : public ICollectionsControlView {
public:
    bool addVariables(const CatalogueEntries& entries) override
    {
        for (const auto& entry : entries)
            listed.insert(entry.first);
        return true;
    }
    bool removeVariables(const CatalogueEntries&) override { return true; }
    void setSelected(const VariableId&, bool) override {}
    void setSelectionCallback(const SelectionCallback& callback) override { click = callback; }

    std::set<VariableId> listed;
    SelectionCallback click;
};

} // namespace Vorlanex::TestSupport

#pragma once

#include "data/CollectionId.h"
#include "data/VariableId.h"
#include "engine/ICollectionsControlView.h"
#include "ui/widgets/NanoguiScrollableWithTitle.h"

#include <functional>
#include <map>

namespace Vorlanex {

class NanoguiCheckbox;

// The catalogue panel: every variable the sources offer as a tick box, under
// the label of its collection. Ticks go to the collections controller, which
// answers with setSelected. Groups and rows are only ever added.
class NanoguiCollectionsControl : public NanoguiScrollableWithTitle, public ICollectionsControlView {
public:
    explicit NanoguiCollectionsControl(nanogui::Widget* parent);

    // One row per new variable, in its collection's group; a known variable
    // keeps its row as it is.
    bool addVariables(const CatalogueEntries& entries) override;
    // Rows stay for the whole run: false.
    bool removeVariables(const CatalogueEntries& entries) override;
    void setSelected(const VariableId& id, bool selected) override;
    void setSelectionCallback(const SelectionCallback& callback) override;

    // Told after each addVariables.
    std::function<void()> variablesAddedCallback;

    // The row of a variable, the group of a collection; null when none.
    NanoguiCheckbox* row(const VariableId& id) const;
    nanogui::Widget* group(const CollectionId& id) const;

private:
    nanogui::Widget* groupOf(const CollectionId& id, const std::string& label);
    void onToggled(const VariableId& id, NanoguiCheckbox& box, bool checked);
    bool groupsSorter(nanogui::Widget* a, nanogui::Widget* b) const;

    SelectionCallback _selectionCallback;
    // By collection, not by label: two sources may both name a collection
    // alike, and each row must stay under the collection it belongs to.
    std::map<CollectionId, nanogui::Widget*> _groups;
    std::map<const nanogui::Widget*, CollectionId> _groupIds;
    std::map<VariableId, NanoguiCheckbox*> _rows;
};

} // namespace Vorlanex

#pragma once

#include "data/CollectionId.h"
#include "data/VariableId.h"
#include "engine/ICollectionsControlView.h"

#include <functional>
#include <map>
#include <set>

namespace Vorlanex {

class MetadataMediator;

// One catalogue entry per variable of every known collection, with its
// selection. Entries are only ever added.
//
// No lock: control requests that build entries or change the selection must
// be serialised with the main thread by their caller.
class CollectionsControlModel {
public:
    using EntriesCallback = std::function<void(const CatalogueEntries& entries)>;

    CollectionsControlModel() = default;
    virtual ~CollectionsControlModel() = default;
    CollectionsControlModel(const CollectionsControlModel&) = delete;
    CollectionsControlModel& operator=(const CollectionsControlModel&) = delete;

    // Adds the entries of the collections' variables that are not known yet and
    // announces them. False at the first collection without a configuration.
    bool buildEntries(const std::set<CollectionId>& collections);
    // An exclusive selection leaves only id selected.
    bool setSelected(const VariableId& id, bool selected, bool exclusive);

    MetadataMediator* metadata = nullptr;
    EntriesCallback entriesAddedCallback;
    EntriesCallback entriesRemovedCallback; // no operation removes entries yet
    std::function<void(const VariableId& id, const bool& selected)> selectionChangedCallback;
    std::function<void(const VariableId& id)> exclusiveSelectionCallback;
    std::map<VariableId, CatalogueEntry> entries;
};

} // namespace Vorlanex

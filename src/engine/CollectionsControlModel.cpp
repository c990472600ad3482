/*
 * Holds the catalogue entries keyed by variable. buildEntries fills them from the metadata
 * mediator and announces the batch of new entries. setSelected changes selection and reports
 * through one of two callbacks: exclusive selection for a Shift-click, per-entry change otherwise.
 */
#include "engine/CollectionsControlModel.h"

#include "engine/CollectionDump.h"
#include "engine/MetadataMediator.h"
#include "runtime/Log.h"

namespace Vorlanex {

bool CollectionsControlModel::buildEntries(const std::set<CollectionId>& collections)
{
    CatalogueEntries added;
    bool complete = true;
    for (const auto& id : collections) {
        CollectionCfg cfg;
        // A null metadata mediator fails like a missing configuration.
        if (metadata == nullptr || !metadata->getCollectionCfg(id, cfg)) {
            logMessage(LogLevel::error, "Catalogue control model", "Could not retrieve configuration for collection {}/{}",
                       id.sourceId, id.collectionId);
            complete = false;
            // Later collections in the set are not tried.
            break;
        }
        dumpCollection(cfg);
        for (const auto& [variableId, variable] : cfg.variables) {
            logMessage(LogLevel::debug, "CatalogueControlModel", "Creating entry for {}:{}", cfg.label, variable.label);
            VariableId key(id, variableId);
            // Known variables are skipped and not announced again.
            if (entries.count(key))
                continue;
            CatalogueEntry entry{cfg.label, variable.label, cfg.tags, variable.tags, false};
            entries.emplace(key, entry);
            added.emplace_back(key, std::move(entry));
        }
    }
    // Entries made before a failure are announced too: they are in the model
    // now, and a later call would take them as known and never show them.
    if (!added.empty() && entriesAddedCallback)
        entriesAddedCallback(added);
    return complete;
}

bool CollectionsControlModel::setSelected(const VariableId& id, bool selected, bool exclusive)
{
    auto found = entries.find(id);
    if (found == entries.end()) {
        logMessage(LogLevel::error, "Catalogue control model",
                   "Cannot change selection state of a variable that is not present in the store: {}/{}:{} selected? {}",
                   id.collection.sourceId, id.collection.collectionId, id.variableId, selected);
        return false;
    }
    if (exclusive && selected) {
        // Every other entry is unselected, with no per-entry notification; only the exclusive
        // callback reports it.
        for (auto& [key, entry] : entries)
            entry.selected = key == id;
        if (exclusiveSelectionCallback)
            exclusiveSelectionCallback(id);
        return true;
    }
    // An exclusive unselect always notifies, even when the entry was already unselected.
    if (exclusive) {
        found->second.selected = false;
        if (selectionChangedCallback)
            selectionChangedCallback(id, false);
        return true;
    }
    // An unchanged state is a no-op but still succeeds; false is returned only for an unknown id.
    if (found->second.selected == selected)
        return true;
    found->second.selected = selected;
    if (selectionChangedCallback)
        selectionChangedCallback(id, selected);
    return true;
}

} // namespace Vorlanex

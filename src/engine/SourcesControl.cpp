/*
 * Wires the sources panel to its model. A URI typed in the view or passed by the application is
 * registered once and given a row named and labelled by the URI. The source's catalogue is then
 * asked for its collections, which reach onSourceAdded paired with the new source id.
 */
#include "engine/SourcesControl.h"

#include "engine/PluginCall.h"
#include "runtime/Log.h"

namespace Vorlanex {

namespace {
const std::string kSource{"SourcesControl"};
}

bool SourcesControl::init(ISourcesControlView* view)
{
    if (view == nullptr) {
        logMessage(LogLevel::error, kSource, "Cannot use a null view");
        return false;
    }
    _view = view;
    _view->setAddSourceCallback([this](const std::string& uri) { addSource(uri); });
    _view->setInfoCallback([this](const std::string& source) { showInfo(source); });
    // Selection is accepted and ignored.
    _view->setSelectionCallback([](const std::string&, bool) {});
    return true;
}

void SourcesControl::addSource(const std::string& uri)
{
    if (model.contains(uri)) {
        logMessage(LogLevel::info, kSource, "Source {} already in the list", uri);
        return;
    }
    uint32_t id = 0;
    if (!model.addSource(uri, id)) {
        logMessage(LogLevel::error, kSource, "Could not add {} in the sources list", uri);
        return;
    }
    // Without a view the source is still registered and its collections are still handed on, and a
    // failed row only logs.
    if (_view != nullptr) {
        ISourceWidget* row = _view->createSource();
        if (row != nullptr) {
            row->setName(uri);
            row->setLabel(uri);
            _view->addSource(row);
        } else {
            logMessage(LogLevel::error, kSource, "Could not create a row for source {}", uri);
        }
    }

    bool found = false;
    // model.addSource returns true only after binding the catalogue, so this lookup hits the
    // cached binding.
    CatalogueHandle* catalogue = model.getCatalogue(id, found);
    if (!found) {
        logMessage(LogLevel::error, kSource, "Could not find a suitable catalogue for source {}", id);
        return;
    }
    std::set<uint32_t> ids;
    // When callPlugin reports false, the source stays in the model and the view, and onSourceAdded
    // is not called.
    if (!callPlugin(catalogue->name, "listCollections", false,
                    [catalogue, &ids] { return catalogue->instance->listCollections(ids); })) {
        logMessage(LogLevel::error, kSource, "Could not list collections for source {}", id);
        return;
    }
    std::set<CollectionId> collections;
    for (uint32_t collection : ids) {
        logMessage(LogLevel::debug, kSource, "Source contains collection {}", collection);
        collections.insert({id, collection});
    }
    if (onSourceAdded)
        onSourceAdded(id, collections);
}

void SourcesControl::showInfo(const std::string& source)
{
    // Only checks that the source is known, and nothing is shown.
    if (!model.contains(source))
        logMessage(LogLevel::error, kSource, "Could not find information about source {}", source);
}

} // namespace Vorlanex

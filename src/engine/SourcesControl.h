#pragma once

#include "data/CollectionId.h"
#include "engine/ISourcesControlView.h"
#include "engine/SourcesControlModel.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace Vorlanex {

// The controller of the sources panel: adds a source typed by the user or
// added by the application, shows it and hands its collections on.
class SourcesControl {
public:
    SourcesControl() = default;
    virtual ~SourcesControl() = default;
    SourcesControl(const SourcesControl&) = delete;
    SourcesControl& operator=(const SourcesControl&) = delete;

    // Installs the add-source, info and selection callbacks on the view.
    bool init(ISourcesControlView* view);
    void addSource(const std::string& uri);

    SourcesControlModel model;
    // The new source's id and its collections; installed by the application.
    std::function<void(uint32_t, const std::set<CollectionId>&)> onSourceAdded;

private:
    void showInfo(const std::string& source);

    ISourcesControlView* _view = nullptr;
};

} // namespace Vorlanex

#pragma once

#include "engine/ISourceWidget.h"

#include <functional>
#include <string>

namespace Vorlanex {

// The sources panel as its controller sees it.
class ISourcesControlView {
public:
    virtual ~ISourcesControlView() = default;

    // A new row, owned by the view.
    virtual ISourceWidget* createSource() = 0;
    virtual bool addSource(ISourceWidget* source) = 0;
    virtual bool removeSource(ISourceWidget* source) = 0;
    // Fired by the panel's add action with the URI typed.
    virtual void setAddSourceCallback(std::function<void(const std::string&)> callback) = 0;
    // Fired by a row's info button with that row's text.
    virtual void setInfoCallback(std::function<void(const std::string&)> callback) = 0;
    // Fired by a row's check box with that row's text.
    virtual void setSelectionCallback(std::function<void(const std::string&, bool)> callback) = 0;
    virtual void setSize(int width, int height) = 0;
};

} // namespace Vorlanex

#pragma once

#include <functional>
#include <string>

namespace Vorlanex {

// One row of the sources panel.
class ISourceWidget {
public:
    virtual ~ISourceWidget() = default;

    virtual bool setName(const std::string& name) = 0;   // the bold first text
    virtual bool setLabel(const std::string& label) = 0; // the second text
    virtual void setInfoCallback(std::function<void(ISourceWidget*)> callback) = 0;
    virtual void setSelectionCallback(std::function<void(ISourceWidget*, bool)> callback) = 0;
};

} // namespace Vorlanex

#pragma once

#include <string>

namespace Vorlanex {

class IComponent;

// The placement of one component, kept as layout strings.
class IBlueprint {
public:
    virtual ~IBlueprint() = default;

    virtual bool setMinSize(const std::string& minWidth, const std::string& minHeight) = 0;
    virtual bool getGeometry(std::string& x, std::string& y, std::string& width, std::string& height) = 0;
    // Stores the four strings and places the component again at once.
    virtual bool setGeometry(const std::string& x, const std::string& y, const std::string& width,
                             const std::string& height) = 0;
    // False when no component is bound.
    virtual bool resizeAuto() = 0;
    // False when it is already the bound component.
    virtual bool setComponent(IComponent* component) = 0;
    virtual IComponent* component() = 0;
};

} // namespace Vorlanex

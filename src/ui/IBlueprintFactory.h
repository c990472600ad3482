#pragma once

namespace Vorlanex {

class IBlueprint;

// Makes blueprints; the caller takes the new blueprint.
class IBlueprintFactory {
public:
    virtual ~IBlueprintFactory() = default;
    virtual IBlueprint* create(bool resizable, bool movable) = 0;
};

} // namespace Vorlanex

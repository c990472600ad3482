/*
 * Creates a blueprint whose frame hangs from the stored parent, or nothing without one.
 */
#include "ui/NanoguiBlueprintFactory.h"

#include "ui/NanoguiBlueprint.h"

namespace Vorlanex {

IBlueprint* NanoguiBlueprintFactory::create(bool resizable, bool movable)
{
    if (parent == nullptr)
        return nullptr;
    return new NanoguiBlueprint(parent, resizable, movable);
}

} // namespace Vorlanex

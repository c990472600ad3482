/*
 * Builds blueprints through the state's factory and logs whether the factory returned one; the
 * caller decides where it is kept.
 */
#include "runtime/State.h"

#include "runtime/Log.h"
#include "ui/IBlueprintFactory.h"

namespace Vorlanex {

IBlueprint* State::createBlueprint(bool resizable, bool movable)
{
    if (factory == nullptr)
        return nullptr;
    IBlueprint* blueprint = factory->create(resizable, movable);
    logMessage(LogLevel::debug, "State", "blueprint is null: {}", blueprint == nullptr);
    return blueprint;
}

} // namespace Vorlanex

/*
 * Forwards runNext to the owner under a mutex, so end() waits out a running item.
 */
#include "runtime/MainThreadTurn.h"

namespace Vorlanex {

bool MainThreadTurn::runNext()
{
    std::lock_guard lock(_mutex);
    return _owner != nullptr && _owner->runNext();
}

void MainThreadTurn::end()
{
    std::lock_guard lock(_mutex);
    _owner = nullptr;
}

} // namespace Vorlanex

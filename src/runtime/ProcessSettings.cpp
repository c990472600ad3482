/*
 * Turns on large-block reuse, then sets TZ to UTC and has tzset reread it.
 */
#include "runtime/ProcessSettings.h"

#include "runtime/MemoryReuse.h"

#include <cstdlib>
#include <ctime>

namespace Vorlanex {

void applyProcessSettings()
{
    reuseLargeBlocks();
    setenv("TZ", "UTC", 1);
    tzset();
}

} // namespace Vorlanex

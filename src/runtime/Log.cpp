#include "runtime/Log.h"

namespace Vorlanex {

ILogHandler* logHandler = nullptr;

} // namespace Vorlanex

#include "app/StopOnError.h"

#include "app/Application.h"

#include <exception>

namespace Vorlanex {

StopOnError::StopOnError(Application& application)
    : _application(application), _pending(std::uncaught_exceptions())
{
}

StopOnError::~StopOnError()
{
    if (std::uncaught_exceptions() <= _pending)
        return;
    try {
        _application.stop();
    } catch (...) {
        // Already on the way out with an error: that one is reported.
    }
}

} // namespace Vorlanex

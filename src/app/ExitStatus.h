#pragma once

#include <functional>
#include <iosfwd>

namespace Vorlanex {

// The status the process ends with when run is the whole of main: run's own,
// or 1 when an exception escapes it, with a line on errors that says what
// went wrong. An exception left to the runtime would abort with no word the
// user can act on.
int exitStatusOf(const std::function<int()>& run, std::ostream& errors);

} // namespace Vorlanex

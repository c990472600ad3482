#pragma once

namespace Vorlanex {

// The process-wide settings the viewer runs with, applied first thing in
// main and in every benchmark program, so that what is measured is what
// users get: large blocks kept for reuse (see reuseLargeBlocks) and the
// process in UTC, which the calendar conversions rely on. Call once, before
// any thread starts.
void applyProcessSettings();

} // namespace Vorlanex

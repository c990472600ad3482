#pragma once

namespace Vorlanex::TestSupport {

// Held by a test that writes and reads the X display's one clipboard: tests
// run in parallel processes on one display, and one that set the clipboard
// would otherwise paste what another wrote in between. Waits for the other
// holders of the same display, and lets them go on when it ends.
class ClipboardLock {
public:
    ClipboardLock();
    ~ClipboardLock();
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;

private:
    int _fd = -1;
};

} // namespace Vorlanex::TestSupport

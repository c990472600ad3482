"""Waiting for the viewer in the end-to-end tests: a condition is polled until
it holds. The time limit only keeps a hung viewer from hanging the run; it is
no bound the viewer has to meet, so it is generous for a loaded machine
running under sanitizers."""

import time

GUARD = 60.0


def wait_until(probe, seconds: float = GUARD, pause: float = 0.2):
    """The probe's first truthy value, or its last value once the guard runs out."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(pause)

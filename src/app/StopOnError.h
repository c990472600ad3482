#pragma once

namespace Vorlanex {

class Application;

// An exception that leaves start-up or the frame loop stops the application's
// threads, as the normal shut-down does, before the objects and services they
// use go. Declared after everything those threads may reach, so that it is
// destroyed first; a normal return leaves the shut-down to its caller.
class StopOnError {
public:
    explicit StopOnError(Application& application);
    ~StopOnError();
    StopOnError(const StopOnError&) = delete;
    StopOnError& operator=(const StopOnError&) = delete;

private:
    Application& _application;
    const int _pending; // exceptions already in flight when it was made
};

} // namespace Vorlanex

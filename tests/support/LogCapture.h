#pragma once

#include "runtime/ILogHandler.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vorlanex::TestSupport {

// Installs itself as the process's log sink for its lifetime and records every
// line, from any thread.
class LogCapture : public ILogHandler {
public:
    struct Line {
        std::string level;
        std::string source;
        std::string message;
    };

    LogCapture();
    ~LogCapture() override;

    bool log(const std::string& level, const std::string& source, const std::string& message) override;

    std::vector<Line> lines() const;
    // The lines from the first-th on, so that a test following a long log
    // copies only what is new.
    std::vector<Line> linesFrom(size_t first) const;
    // Whether a line with this message (and level, when given) was logged.
    bool contains(const std::string& message, const std::string& level = {}) const;
    size_t count(const std::string& message) const;
    // Lines whose message begins with prefix, counted without copying them:
    // cheap enough to poll while thousands of lines come in.
    size_t countStartingWith(const std::string& prefix) const;
    void clear();

    // Called with each line on the thread that logs it, outside the
    // capture's lock, before the line is recorded (none: nothing is called):
    // a test may hold a thread at a line while the others go on.
    using Watcher = std::function<void(const Line&)>;
    void watch(Watcher watcher);

private:
    ILogHandler* _previous;
    mutable std::mutex _mutex;
    std::vector<Line> _lines;
    std::shared_ptr<const Watcher> _watcher;
};

} // namespace Vorlanex::TestSupport

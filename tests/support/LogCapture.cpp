/*
 * Records every log line in a vector under one mutex while it is installed as the global
 * logHandler, and puts back the handler it replaced when it is destroyed. Captures that overlap
 * must end in the reverse order of their creation. The query methods copy or scan the lines under
 * the same lock.
 */
#include "support/LogCapture.h"

#include "runtime/Log.h"

#include <algorithm>
#include <utility>

namespace Vorlanex::TestSupport {

LogCapture::LogCapture() : _previous(logHandler)
{
    logHandler = this;
}

LogCapture::~LogCapture()
{
    logHandler = _previous;
}

bool LogCapture::log(const std::string& level, const std::string& source, const std::string& message)
{
    Line line{level, source, message};
    std::shared_ptr<const Watcher> watcher;
    {
        std::lock_guard lock(_mutex);
        // The watcher is copied under the lock so that it can be called outside the lock, and a
        // concurrent watch call cannot destroy it while it runs.
        watcher = _watcher;
    }
    if (watcher != nullptr)
        (*watcher)(line);
    // The line is recorded only after the watcher returns, so a watcher that holds its thread also
    // holds back that line.
    std::lock_guard lock(_mutex);
    _lines.push_back(std::move(line));
    return true;
}

void LogCapture::watch(Watcher watcher)
{
    // An empty function is stored as null, so log skips the call.
    auto shared = watcher ? std::make_shared<const Watcher>(std::move(watcher)) : nullptr;
    std::lock_guard lock(_mutex);
    _watcher = std::move(shared);
}

std::vector<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard lock(_mutex);
    return _lines;
}

std::vector<LogCapture::Line> LogCapture::linesFrom(size_t first) const
{
    std::lock_guard lock(_mutex);
    // A first index at or past the end gives an empty result; for example, 5 on three lines gives
    // none.
    if (first >= _lines.size())
        return {};
    return {_lines.begin() + static_cast<std::ptrdiff_t>(first), _lines.end()};
}

bool LogCapture::contains(const std::string& message, const std::string& level) const
{
    std::lock_guard lock(_mutex);
    return std::any_of(_lines.begin(), _lines.end(), [&](const Line& line) {
        // An empty level matches lines of any level.
        return line.message == message && (level.empty() || line.level == level);
    });
}

size_t LogCapture::count(const std::string& message) const
{
    std::lock_guard lock(_mutex);
    return static_cast<size_t>(
        std::count_if(_lines.begin(), _lines.end(), [&](const Line& line) { return line.message == message; }));
}

size_t LogCapture::countStartingWith(const std::string& prefix) const
{
    std::lock_guard lock(_mutex);
    return static_cast<size_t>(std::count_if(_lines.begin(), _lines.end(), [&](const Line& line) {
        // When a message is shorter than the prefix, the whole message is compared and the two
        // differ.
        return line.message.compare(0, prefix.size(), prefix) == 0;
    }));
}

void LogCapture::clear()
{
    std::lock_guard lock(_mutex);
    _lines.clear();
}

} // namespace Vorlanex::TestSupport

#include "support/LogCapture.h"

#include "runtime/Log.h"

#include <algorithm>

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
    std::lock_guard lock(_mutex);
    _lines.push_back({level, source, message});
    return true;
}

std::vector<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard lock(_mutex);
    return _lines;
}

std::vector<LogCapture::Line> LogCapture::linesFrom(size_t first) const
{
    std::lock_guard lock(_mutex);
    if (first >= _lines.size())
        return {};
    return {_lines.begin() + static_cast<std::ptrdiff_t>(first), _lines.end()};
}

bool LogCapture::contains(const std::string& message, const std::string& level) const
{
    std::lock_guard lock(_mutex);
    return std::any_of(_lines.begin(), _lines.end(), [&](const Line& line) {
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
        return line.message.compare(0, prefix.size(), prefix) == 0;
    }));
}

void LogCapture::clear()
{
    std::lock_guard lock(_mutex);
    _lines.clear();
}

} // namespace Vorlanex::TestSupport

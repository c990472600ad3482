#include "runtime/SettingsINI.h"

#include "runtime/INIParser.h"
#include "runtime/Log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Vorlanex {

namespace {

const std::string kSource{"Settings INI"};

const char* fromBool(bool value)
{
    return value ? "true" : "false";
}

// Reads a "," separated list of "|" separated items; an item with fewer parts
// than needed is skipped with a warning for each of its parts.
template <typename Build>
void readList(const std::string& text, const std::string& kind, size_t partsNeeded, Build build)
{
    std::vector<std::string> items;
    SettingsINI::splitList(text, ",", items);
    for (const auto& item : items) {
        logMessage(LogLevel::debug, kSource, "Extracted {}: {}", kind, item);
        std::vector<std::string> parts;
        SettingsINI::splitList(item, "|", parts);
        if (parts.size() < partsNeeded) {
            for (const auto& part : parts)
                logMessage(LogLevel::warn, kSource, "Incomplete {}: {}", kind, part);
            continue;
        }
        build(parts);
    }
}

// The accepted ranges of the values that would otherwise wrap around or show
// nothing. Years: datetimes count from 1970 and are shown with four digits.
constexpr int64_t kMaxWindowSide = 65535;
// OpenGL versions run from 1.0 to 4.6.
constexpr int64_t kMaxGLMajor = 4;
constexpr int64_t kMaxGLMinor = 6;
constexpr int64_t kMaxPort = 65535;
constexpr int64_t kMaxSamples = 32;
constexpr int64_t kFirstYear = 1970;
constexpr int64_t kLastYear = 9999;
// From 1970 to the end of 9999: the widest window the timeline can hold.
constexpr int64_t kMaxSeconds = 253402300800;

// A value its key does not know is taken as the default it has always meant,
// which stored files may rely on; a warning line says which key, which value
// and what is used instead.
void replaced(const char* section, const char* key, const std::string& value, const char* accepted,
              const char* used)
{
    reportWarning(kSource, "Unknown value for {} in [{}]: '{}' (accepted: {}); {} is used instead", key, section,
                  shownValue(value), accepted, used);
}

// Reads the values that have an accepted range, and reports each one outside
// it with its key, its value and the range.
class Checked {
public:
    // An integer of [low, high] read the C way (leading digits, trailing text
    // ignored); no number or one outside the range is reported and gives low.
    int64_t integer(const char* section, const char* key, const std::string& text, int64_t low, int64_t high)
    {
        int64_t value = 0;
        if (parse(text, value) && value >= low && value <= high)
            return value;
        invalid(section, key, text, fmt::format("{} to {}", low, high));
        return low;
    }

    // The same for a key that may be left out: missing, it reads as 0.
    int64_t optionalInteger(const char* section, const char* key, const std::string& text, int64_t low,
                            int64_t high)
    {
        return text.empty() ? 0 : integer(section, key, text, low, high);
    }

    // A finite number of [low, high] read with strtod (trailing text ignored);
    // missing, it reads as 0. NaN, infinities and numbers out of the range are
    // reported and give 0.
    double optionalReal(const char* section, const char* key, const std::string& text, double low, double high)
    {
        if (text.empty())
            return 0.0;
        const char* start = text.c_str();
        char* end = nullptr;
        const double value = std::strtod(start, &end);
        if (end != start && value >= low && value <= high)
            return value;
        invalid(section, key, text, fmt::format("{} to {}", low, high));
        return 0.0;
    }

    static bool parse(const std::string& text, int64_t& value)
    {
        const char* start = text.c_str();
        char* end = nullptr;
        // Beyond 64 bits strtoll saturates, which every range refuses.
        value = std::strtoll(start, &end, 10);
        return end != start;
    }

    void invalid(const char* section, const char* key, const std::string& value, const std::string& accepted)
    {
        reportError(kSource, "Invalid value for {} in [{}]: '{}' (accepted: {})", key, section, shownValue(value),
                    accepted);
        ok = false;
    }

    bool ok = true;
};

// Seconds of a time frame or step, or nothing when out of range.
bool toSeconds(const std::string& text, uint64_t& seconds)
{
    int64_t value = 0;
    if (!Checked::parse(text, value) || value < 0 || value > kMaxSeconds)
        return false;
    seconds = static_cast<uint64_t>(value);
    return true;
}

// A default label must name one of the list's items.
template <typename Item>
void checkDefault(Checked& checked, const char* key, const std::string& label, const std::vector<Item>& items)
{
    std::string names;
    for (const auto& item : items) {
        if (item.label == label)
            return;
        names += (names.empty() ? "" : ", ") + item.label;
    }
    if (!label.empty())
        checked.invalid("timeline", key, label, names.empty() ? "empty: none is configured" : "empty or one of " + names);
}

} // namespace

void SettingsINI::splitList(const std::string& text, const std::string& delimiter, std::vector<std::string>& out)
{
    size_t position = 0;
    if (!delimiter.empty()) {
        for (size_t found = text.find(delimiter); found != std::string::npos;
             found = text.find(delimiter, position)) {
            out.push_back(text.substr(position, found - position));
            position = found + delimiter.size();
        }
    }
    out.push_back(text.substr(position));
}

bool SettingsINI::load(Settings& settings, const std::string& path)
{
    INI::Parser parser;
    std::string error;
    std::ifstream file(path);
    if (!file)
        error = "the file cannot be opened";
    if (!file || !parser.parse(file, error)) {
        logMessage(LogLevel::error, kSource, "Could not load settings from '{}'", path);
        logMessage(LogLevel::debug, kSource, "{}", error);
        return false;
    }

    // Fill a copy so that the caller's record only changes on success.
    Settings loaded = settings;
    auto get = [&parser](const char* section, const char* key) { return parser.get(section, key); };
    // Null when the key is missing.
    auto find = [&parser](const char* section, const char* key) -> const std::string* {
        const INI::Parser::Level* level = parser.top.section(section);
        return level != nullptr ? level->value(key) : nullptr;
    };
    // True exactly for "true"; missing, empty or "false" is false, and any
    // other value is false with a warning.
    auto flag = [&find](const char* section, const char* key) {
        const std::string* text = find(section, key);
        if (text == nullptr || text->empty() || *text == "false")
            return false;
        if (*text == "true")
            return true;
        replaced(section, key, *text, "true, false", "false");
        return false;
    };
    Checked checked;

    loaded.plugins = get("paths", "plugins");
    loaded.colormaps = get("paths", "colormaps");
    loaded.operators = get("paths", "operators");
    loaded.data = get("paths", "data");
    loaded.state = get("paths", "state");
    loaded.index = get("paths", "index");

    loaded.glRenderer = get("rendering", "glRenderer");
    // Its window would get an OpenGL ES context, in which neither the globe
    // nor the user interface can draw; any other name draws with OpenGL 3.3.
    if (loaded.glRenderer == "OpenGLES2")
        checked.invalid("rendering", "glRenderer", loaded.glRenderer, "OpenGL3; there is no OpenGL ES 2.0 renderer");
    else if (find("rendering", "glRenderer") != nullptr && loaded.glRenderer != "OpenGL3")
        replaced("rendering", "glRenderer", loaded.glRenderer, "OpenGL3", "OpenGL 3.3");
    // Cut to 8 bits, 259 and -253 would both ask for version 3.
    loaded.glContextMajor = static_cast<uint8_t>(
        checked.optionalInteger("rendering", "glContextMajor", get("rendering", "glContextMajor"), 1, kMaxGLMajor));
    loaded.glContextMinor = static_cast<uint8_t>(
        checked.optionalInteger("rendering", "glContextMinor", get("rendering", "glContextMinor"), 0, kMaxGLMinor));
    // A full-screen window takes the monitor's size: its own may be left out.
    loaded.fullscreen = flag("rendering", "fullscreen");
    for (auto [key, side] : {std::pair{"windowWidth", &loaded.windowWidth}, {"windowHeight", &loaded.windowHeight}}) {
        const std::string text = get("rendering", key);
        *side = loaded.fullscreen && text.empty()
                    ? 0
                    : static_cast<uint16_t>(checked.integer("rendering", key, text, 1, kMaxWindowSide));
    }
    loaded.vsync = flag("rendering", "vsync");
    loaded.antialiasing = flag("rendering", "antialiasing");
    loaded.antialiasingType = get("rendering", "antialiasingType");
    // Only multisampling is made; any other kind draws without antialiasing,
    // and so does none at all where antialiasing is asked for.
    if (loaded.antialiasingType != "msaa" && (loaded.antialiasing || !loaded.antialiasingType.empty()))
        replaced("rendering", "antialiasingType", loaded.antialiasingType, "msaa", "no antialiasing");
    const std::string samples = get("rendering", "antialiasingFactor"); // missing: no multisampling
    loaded.antialiasingFactor = static_cast<uint8_t>(
        checked.integer("rendering", "antialiasingFactor", samples.empty() ? "0" : samples, 0, kMaxSamples));
    // A share of the screen's diagonal; NaN would load nothing at all.
    loaded.minGranuleScreenEstate = static_cast<float>(
        checked.optionalReal("rendering", "minGranuleScreenEstate", get("rendering", "minGranuleScreenEstate"), 0, 1));

    TimelineCfg& timeline = loaded.timeline;
    timeline.minYear =
        static_cast<uint16_t>(checked.integer("timeline", "minYear", get("timeline", "minYear"), kFirstYear, kLastYear));
    timeline.maxYear = static_cast<uint16_t>(
        checked.integer("timeline", "maxYear", get("timeline", "maxYear"), timeline.minYear, kLastYear));
    const std::string secondsRange = fmt::format("a label, a tooltip, then seconds from 0 to {}", kMaxSeconds);
    readList(get("timeline", "timespans"), "timespan", 4, [&](const std::vector<std::string>& parts) {
        uint64_t past = 0;
        uint64_t future = 0;
        if (parts[0].empty() || !toSeconds(parts[2], past) || !toSeconds(parts[3], future))
            checked.invalid("timeline", "timespans", fmt::format("{}", fmt::join(parts, "|")), secondsRange);
        else
            timeline.timeframes.emplace_back(parts[0], parts[1], past, future);
    });
    timeline.defaultTimespan = get("timeline", "defaultTimespan");
    readList(get("timeline", "timesteps"), "timestep", 3, [&](const std::vector<std::string>& parts) {
        uint64_t step = 0;
        if (parts[0].empty() || !toSeconds(parts[2], step))
            checked.invalid("timeline", "timesteps", fmt::format("{}", fmt::join(parts, "|")), secondsRange);
        else
            timeline.timesteps.emplace_back(parts[0], parts[1], step);
    });
    timeline.defaultTimestep = get("timeline", "defaultTimestep");
    checkDefault(checked, "defaultTimespan", timeline.defaultTimespan, timeline.timeframes);
    checkDefault(checked, "defaultTimestep", timeline.defaultTimestep, timeline.timesteps);
    timeline.useNearestMode = flag("timeline", "useNearestMode");
    timeline.useNearestInDayMode = flag("timeline", "useNearestInDayMode");

    loaded.defaultColormap = get("misc", "defaultColormap");
    loaded.baseLayer = get("misc", "baseLayer");
    loaded.worldMap = get("misc", "worldMap");
    loaded.skipIndexCheck = flag("misc", "skipIndexCheck");

    loaded.processorEnabled = flag("processor", "enabled");
    loaded.processorAddress = get("processor", "address");
    loaded.processorPort = checked.optionalInteger("processor", "port", get("processor", "port"), 1, kMaxPort);

    // Every faulty value has been reported; going on with any of them would
    // show a vanished globe, an empty timeline or a wrapped-around number.
    if (!checked.ok) {
        logMessage(LogLevel::error, kSource, "Could not load settings from '{}'", path);
        return false;
    }
    settings = std::move(loaded);
    return true;
}

bool SettingsINI::save(const Settings& settings, const std::string& path)
{
    std::ostringstream text;
    auto section = [&text](const char* name) { text << '[' << name << "]\n"; };
    auto key = [&text](const char* name, const auto& value) { text << name << " = " << value << '\n'; };

    section("paths");
    key("plugins", settings.plugins);
    key("colormaps", settings.colormaps);
    key("operators", settings.operators);
    key("data", settings.data);
    key("state", settings.state);
    key("index", settings.index);

    section("rendering");
    key("glRenderer", settings.glRenderer);
    key("glContextMajor", unsigned{settings.glContextMajor});
    key("glContextMinor", unsigned{settings.glContextMinor});
    key("windowWidth", settings.windowWidth);
    key("windowHeight", settings.windowHeight);
    key("antialiasing", fromBool(settings.antialiasing));
    key("antialiasingType", settings.antialiasingType);
    key("antialiasingFactor", unsigned{settings.antialiasingFactor});
    key("fullscreen", fromBool(settings.fullscreen));
    key("vsync", fromBool(settings.vsync));
    key("minGranuleScreenEstate", settings.minGranuleScreenEstate);

    const TimelineCfg& timeline = settings.timeline;
    std::string timespans;
    for (const auto& frame : timeline.timeframes) {
        if (!timespans.empty())
            timespans += ',';
        timespans += fmt::format("{}|{}|{}|{}", frame.label, frame.tooltip, frame.past, frame.future);
    }
    std::string timesteps;
    for (const auto& step : timeline.timesteps) {
        if (!timesteps.empty())
            timesteps += ',';
        timesteps += fmt::format("{}|{}|{}", step.label, step.tooltip, step.step);
    }
    section("timeline");
    key("minYear", timeline.minYear);
    key("maxYear", timeline.maxYear);
    key("timespans", timespans);
    key("timesteps", timesteps);
    key("defaultTimespan", timeline.defaultTimespan);
    key("defaultTimestep", timeline.defaultTimestep);
    key("useNearestMode", fromBool(timeline.useNearestMode));
    key("useNearestInDayMode", fromBool(timeline.useNearestInDayMode));

    section("misc");
    key("defaultColormap", settings.defaultColormap);
    key("baseLayer", settings.baseLayer);
    key("worldMap", settings.worldMap);
    key("skipIndexCheck", fromBool(settings.skipIndexCheck));

    section("processor");
    key("enabled", fromBool(settings.processorEnabled));
    key("address", settings.processorAddress);
    key("port", settings.processorPort);

    INI::Parser parser;
    std::string error;
    if (!parser.parse(text.str(), error)) {
        logMessage(LogLevel::error, kSource, "Could not save settings in '{}'", path);
        logMessage(LogLevel::debug, kSource, "{}", error);
        return false;
    }

    // Write beside the file and rename, so that a failed write never leaves a
    // half-written configuration behind.
    const std::string temporary = path + ".tmp";
    std::ofstream file(temporary, std::ios::trunc);
    if (!file) {
        logMessage(LogLevel::error, kSource, "Could not open '{}' with write permissions", path);
        return false;
    }
    parser.dump(file);
    file.close();
    if (!file || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        logMessage(LogLevel::error, kSource, "Could not open '{}' with write permissions", path);
        return false;
    }
    return true;
}

} // namespace Vorlanex

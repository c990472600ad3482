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

// Numbers are read the C way: leading digits count, anything else gives 0,
// and the result is cut to the field's width.
template <typename T>
T toUnsigned(const std::string& text)
{
    return static_cast<T>(std::strtol(text.c_str(), nullptr, 10));
}

bool toBool(const std::string& text)
{
    return text == "true";
}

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

uint64_t toSeconds(const std::string& text)
{
    return static_cast<uint64_t>(std::strtol(text.c_str(), nullptr, 10));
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

    loaded.plugins = get("paths", "plugins");
    loaded.colormaps = get("paths", "colormaps");
    loaded.operators = get("paths", "operators");
    loaded.data = get("paths", "data");
    loaded.state = get("paths", "state");
    loaded.index = get("paths", "index");

    loaded.glRenderer = get("rendering", "glRenderer");
    loaded.glContextMajor = toUnsigned<uint8_t>(get("rendering", "glContextMajor"));
    loaded.glContextMinor = toUnsigned<uint8_t>(get("rendering", "glContextMinor"));
    loaded.windowWidth = toUnsigned<uint16_t>(get("rendering", "windowWidth"));
    loaded.windowHeight = toUnsigned<uint16_t>(get("rendering", "windowHeight"));
    loaded.vsync = toBool(get("rendering", "vsync"));
    loaded.antialiasing = toBool(get("rendering", "antialiasing"));
    loaded.antialiasingType = get("rendering", "antialiasingType");
    loaded.antialiasingFactor = toUnsigned<uint8_t>(get("rendering", "antialiasingFactor"));
    loaded.fullscreen = toBool(get("rendering", "fullscreen"));
    loaded.minGranuleScreenEstate =
        static_cast<float>(std::strtod(get("rendering", "minGranuleScreenEstate").c_str(), nullptr));

    TimelineCfg& timeline = loaded.timeline;
    timeline.minYear = toUnsigned<uint16_t>(get("timeline", "minYear"));
    timeline.maxYear = toUnsigned<uint16_t>(get("timeline", "maxYear"));
    readList(get("timeline", "timespans"), "timespan", 4, [&timeline](const std::vector<std::string>& parts) {
        timeline.timeframes.emplace_back(parts[0], parts[1], toSeconds(parts[2]), toSeconds(parts[3]));
    });
    timeline.defaultTimespan = get("timeline", "defaultTimespan");
    readList(get("timeline", "timesteps"), "timestep", 3, [&timeline](const std::vector<std::string>& parts) {
        timeline.timesteps.emplace_back(parts[0], parts[1], toSeconds(parts[2]));
    });
    timeline.defaultTimestep = get("timeline", "defaultTimestep");
    timeline.useNearestMode = toBool(get("timeline", "useNearestMode"));
    timeline.useNearestInDayMode = toBool(get("timeline", "useNearestInDayMode"));

    loaded.defaultColormap = get("misc", "defaultColormap");
    loaded.baseLayer = get("misc", "baseLayer");
    loaded.worldMap = get("misc", "worldMap");
    loaded.skipIndexCheck = toBool(get("misc", "skipIndexCheck"));

    loaded.processorEnabled = toBool(get("processor", "enabled"));
    loaded.processorAddress = get("processor", "address");
    loaded.processorPort = std::strtoll(get("processor", "port").c_str(), nullptr, 10);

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

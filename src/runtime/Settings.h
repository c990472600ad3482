#pragma once

#include "data/TimelineCfg.h"

#include <cstdint>
#include <string>

namespace Vorlanex {

// Everything the program is configured with, one field per key of the INI file.
class Settings {
public:
    Settings() = default;
    virtual ~Settings() = default;
    Settings(const Settings&) = default;
    Settings& operator=(const Settings&) = default;

    std::string glRenderer; // "OpenGL3" or "OpenGLES2"
    uint8_t glContextMajor = 0;
    uint8_t glContextMinor = 0;
    std::string plugins;   // empty: the workspace's "plugins"
    std::string colormaps; // empty: the workspace's "colormaps"
    std::string operators; // empty: the workspace's "operators"
    std::string data;      // empty: the workspace's "data"
    uint16_t windowWidth = 0;
    uint16_t windowHeight = 0;
    bool vsync = false;
    bool antialiasing = false;
    bool fullscreen = false;
    std::string antialiasingType; // "msaa" selects multisampling
    uint8_t antialiasingFactor = 0;
    std::string defaultColormap;
    std::string baseLayer;
    std::string worldMap; // "highres", "lowres", "black" or a path
    TimelineCfg timeline;
    float minGranuleScreenEstate = 0.f;
    bool debug = false; // not in the file: whether console logging is on
    std::string state;  // path of the SQLite state file
    std::string index;
    bool processorEnabled = false;
    std::string processorAddress;
    int64_t processorPort = 0;
    bool skipIndexCheck = false;
};

} // namespace Vorlanex

#pragma once

#include <cstdint>
#include <string>

namespace Vorlanex {

// The entry points every plug-in library exports with unmangled names. The
// four texts are copied at once; createPlugin returns a new instance of the
// interface of the library's kind, which the caller owns.
using PluginTextEntryPoint = const char* (*)();
using PluginCreateEntryPoint = void* (*)();

// What is known of one plug-in library, keyed by its path in the registry.
struct PluginInfo {
    std::string path;
    std::string api; // "catalogue", "index" or "datastream"
    std::string name;
    std::string version;
    std::string description;
    uint64_t instanceCount = 0; // live instances created from this library
    void* library = nullptr;    // dlopen handle, meaningful while loaded
    PluginCreateEntryPoint createPlugin = nullptr;
    bool loaded = false;
};

} // namespace Vorlanex

#pragma once

#include "engine/Engine.h"
#include "runtime/DataScheduler.h"
#include "runtime/FIFOScheduler.h"
#include "runtime/ProcessingScheduler.h"
#include "runtime/ThreadsPool.h"

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <string>

struct RendererResources;
class MapRenderer;

namespace Vorlanex {

class ISettingsStore;
class IStateStore;
class IWindow;

// The top-level object of the process: the engine, the three worker pools and
// the frame loop that drains the display queue into the 3-D view.
class Application {
public:
    Application() = default;
    // Destroys the window first, then the members in reverse order; running
    // pools are stopped on the way.
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Everything up to the created window; false, with error lines, at the
    // first step that fails.
    bool init(const std::string& workspace, const std::string& config, ISettingsStore& settings,
              IStateStore& state, IWindow& window, RendererResources& resources, bool debug);
    bool loadState();
    // The frame loop; returns when the window closes or a stop was requested.
    bool run(MapRenderer* renderer);
    // One turn of it: the work other threads queued for the main thread, the
    // display jobs, then the window's frame, which shows what they changed;
    // false once the window closes.
    bool turn(MapRenderer* renderer);
    // Ends the frame loop after the current frame, so that the normal
    // shut-down runs; safe in a signal handler.
    static void requestStop();
    // Applies every display job waiting in the queue to the 3-D view; how many.
    size_t dispatchDisplayJobs(MapRenderer* renderer);
    bool handleExtractionRequest(MapRenderer* renderer);
    bool handleTransectRequest(MapRenderer* renderer);
    // Registers the control protocol and listens for it on interface:port
    // (an empty interface: every local address).
    bool openControlSocket(const std::string& interface, uint64_t port);
    bool stop();

    std::string configPath;
    ISettingsStore* settingsStore = nullptr;
    IStateStore* stateStore = nullptr;
    IWindow* window = nullptr;
    Engine engine;
    DataScheduler dataScheduler;
    ThreadsPool dataWorkers;
    ProcessingScheduler processingScheduler;
    ThreadsPool processingWorkers;
    FIFOScheduler internalScheduler;
    ThreadsPool internalWorkers;

private:
    static std::atomic<bool> _stopRequested;

    // Empties the extraction buckets and fills them anew for what is shown.
    void prepareExtractionData();
    // Hands the data of a SetData job to the 3-D view.
    void addData(MapRenderer* renderer, DisplayJob& job);
};

} // namespace Vorlanex

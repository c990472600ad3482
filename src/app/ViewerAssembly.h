#pragma once

#include "app/ActiveViewRouter.h"
#include "app/CameraCallbacks.h"
#include "app/EngineCallbacks.h"
#include "app/FloatingWindows.h"
#include "app/LayoutCallbacks.h"
#include "app/SelectionCallbacks.h"
#include "app/UserInterfaceTree.h"

#include <memory>

struct RendererResources;
class MapRenderer;

namespace Vorlanex {

class Application;
class EventHandler;
class IBlueprintFactory;
class IDataStore;
class IMetadataStore;
class IPluginsLoader;
class ISocketFactory;
class ISocketsMonitor;
class NanoguiUI;

// What main builds between the user interface's root and the frame loop, step
// by step in main's order: the views, the globe view, the controllers wired
// to their views, the default components, main's callbacks, the start
// datetime, the built-in collections and the window's lists. It owns the
// globe view and the callbacks' state; the screen owns the widgets.
class ViewerAssembly {
public:
    ViewerAssembly(Application& application, NanoguiUI& ui);
    ~ViewerAssembly();
    ViewerAssembly(const ViewerAssembly&) = delete;
    ViewerAssembly& operator=(const ViewerAssembly&) = delete;

    // Every view on the screen, hidden where the user opens it.
    void buildWidgetTree();
    // The globe view at the window's size; false, with an error line, when it
    // has no GL context.
    bool createGlobeView(const RendererResources& resources);
    // The engine's plug-ins and colormaps, with the globe view as its map.
    void initEngine(IMetadataStore& metadata, IDataStore& data, IPluginsLoader& plugins,
                    IBlueprintFactory& blueprints);
    // Each controller with its view, then the sockets manager's thread.
    void initControllers(ISocketsMonitor& monitor, ISocketFactory& factory);
    // "Advanced rendering", "Timeline" and "Camera" with their default geometry,
    // which a saved layout read afterwards replaces.
    void addDefaultComponents();
    void installCallbacks();
    // The clock time, kept within the timeline's bounds, now that every
    // callback hears of it.
    void startTimeline();
    // "User polygons" and "User polylines", ticked.
    void registerLocalCollections();
    // Globe then user interface in the frame; in the input chain Escape's
    // router, the user interface, the globe, and sink last; the side menu
    // open on the catalogue.
    void fillWindowLists(EventHandler& sink);

    // Drops the globe view; main does it before the process services go.
    void releaseGlobeView();

    MapRenderer* renderer() const { return _renderer.get(); }

    UserInterfaceTree tree;
    FloatingWindows floatingWindows;
    EngineCallbacks engineCallbacks;
    std::unique_ptr<LayoutCallbacks> layoutCallbacks;
    std::unique_ptr<CameraCallbacks> cameraCallbacks;
    std::unique_ptr<SelectionCallbacks> selectionCallbacks;
    std::unique_ptr<ActiveViewRouter> activeViewRouter;

private:
    Application& _application;
    NanoguiUI& _ui;
    std::unique_ptr<MapRenderer> _renderer;
};

} // namespace Vorlanex

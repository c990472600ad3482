/*
 * Builds the viewer in stages that its caller runs in turn: the widget tree under the UI renderer,
 * the globe renderer, the engine bound to it, the controllers bound to the tree's views, the
 * default components with their placement rule, the callbacks, the timeline's start datetime, the
 * local collections and the window's renderer and handler lists. Later stages read what earlier
 * ones made: the engine and the callbacks dereference the renderer and its map, the controllers
 * and callbacks use the tree's views, and fillWindowLists uses cameraCallbacks and the rendering
 * menu's callback. releaseGlobeView drops the renderer that most of these point at.
 */
#include "app/ViewerAssembly.h"

#include "app/Application.h"
#include "app/FreeArea.h"
#include "app/LocalCollections.h"
#include "app/PalettePlacement.h"
#include "app/UserInterfaceAssembly.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "runtime/IWindow.h"
#include "runtime/Log.h"
#include "ui/NanoguiUI.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiCameraControl.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiGranuleShowcase.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiPolylineDialog.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiSideMenu.h"

#include <nanogui/button.h>

#include <algorithm>
#include <ctime>

namespace Vorlanex {

ViewerAssembly::ViewerAssembly(Application& application, NanoguiUI& ui)
    : floatingWindows(tree, ui.settings), _application(application), _ui(ui)
{
}

ViewerAssembly::~ViewerAssembly() = default;

void ViewerAssembly::buildWidgetTree()
{
    tree.build(&_ui.renderer);
}

bool ViewerAssembly::createGlobeView(const RendererResources& resources)
{
    IWindow& window = *_application.window;
    Engine& engine = _application.engine;
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    window.getFramebufferSize(&framebufferWidth, &framebufferHeight);
    window.getWindowSize(&windowWidth, &windowHeight);
    // A screen with doubled pixels has two framebuffer pixels a window pixel.
    const float pixelRatio = windowWidth > 0 ? static_cast<float>(framebufferWidth / windowWidth) : 1.f;
    _renderer = std::make_unique<MapRenderer>();
    // The renderer is replaced even when initialize fails; the caller learns of it only from the
    // result.
    return _renderer->initialize(engine.settings.glRenderer, framebufferWidth, framebufferHeight,
                                 &engine.colormapManager, &resources, pixelRatio);
}

void ViewerAssembly::initEngine(IMetadataStore& metadata, IDataStore& data, IPluginsLoader& plugins,
                                IBlueprintFactory& blueprints)
{
    Engine& engine = _application.engine;
    // Needs the renderer from createGlobeView, whose render set is read right after init.
    engine.init(_renderer.get(), &metadata, &data, &plugins, &blueprints);
    engine.renderSet = &_renderer->renderSet;
}

void ViewerAssembly::initControllers(ISocketsMonitor& monitor, ISocketFactory& factory)
{
    Engine& engine = _application.engine;
    // Needs the tree built: each controller is bound to a view that build created.
    engine.collectionsControl.init(&engine.metadataMediator, tree.cataloguePanel);
    engine.renderingControl.init(tree.renderingMenu.control(), &engine.colormapManager);
    tree.palette->init(&engine.colormapManager);
    engine.renderingControl.advanced.init(tree.palette);
    engine.timeline.init(tree.timeline, engine.settings.timeline);
    engine.sourcesControl.init(tree.sourcesPanel);
    engine.socketsManager.init(&monitor, &factory);
}

void ViewerAssembly::addDefaultComponents()
{
    // By their default texts, the palette and the camera bar keep clear of
    // the timeline and the side menu; the palette of the "Display data" pane
    // too. By the user's texts, a component stays as it stands, on the screen.
    _ui.keepClear = [this](const std::string& name, nanogui::Vector2i& position, nanogui::Vector2i& size,
                           bool byDefault) {
        // By the user's texts the component is clamped onto the screen: a 1280 by 800 screen, a
        // 300 by 200 size and position (1100, -10) give room (980, 600) and position (980, 0); a
        // component larger than the screen goes to 0.
        if (!byDefault) {
            const nanogui::Vector2i room = _ui.renderer.size() - size;
            position = position.cwiseMin(room).cwiseMax(nanogui::Vector2i(0, 0));
        } else if (name == "Advanced rendering") {
            PalettePlacement::place(tree, position, size);
        } else if (name != "Timeline") {
            position = FreeArea::of(tree, true).keep(position, size);
        }
    };
    Vorlanex::addDefaultComponents(_ui, DefaultComponents{tree.palette, tree.timeline, tree.cameraPanel});
}

void ViewerAssembly::installCallbacks()
{
    Engine& engine = _application.engine;
    // The callback objects live in this assembly's members, and the lambdas below capture them,
    // this or the tree by reference, so each callback holds only while this object lives and those
    // members are not replaced.
    layoutCallbacks =
        std::make_unique<LayoutCallbacks>(_ui, tree, *_application.stateStore, engine.state, floatingWindows);
    cameraCallbacks = std::make_unique<CameraCallbacks>(*_renderer, engineCallbacks);
    selectionCallbacks = std::make_unique<SelectionCallbacks>(_application, *_renderer, _ui, tree);
    LayoutCallbacks& layout = *layoutCallbacks;
    CameraCallbacks& camera = *cameraCallbacks;
    SelectionCallbacks& selection = *selectionCallbacks;
    // The map comes from the renderer, so createGlobeView must have succeeded first.
    MapMain& map = *_renderer->map;
    NanoguiCameraControl& cameraPanel = *tree.cameraPanel;
    NanoguiContextualMenu& menu = tree.contextualMenu;

    tree.cataloguePanel->variablesAddedCallback = [&layout] { layout.onCatalogueVariablesAdded(); };
    camera.locationLabel = cameraPanel.locationLabel;
    camera.altitudeLabel = cameraPanel.altitudeLabel;
    camera.scale = cameraPanel.scale;
    cameraPanel.zoomInCallback = [&camera] { camera.onZoomInPressed(); };
    cameraPanel.zoomOutCallback = [&camera] { camera.onZoomOutPressed(); };
    cameraPanel.resetCallback = [&camera] { camera.onResetViewPressed(); };
    cameraPanel.alignWithPolesCallback = [&camera] { camera.onAlignWithPolesPressed(); };
    cameraPanel.lockZRotationCallback = [&camera](bool pushed) { camera.onLockZRotationToggled(pushed); };
    _renderer->cameraChangedCallback = [&camera] { camera.onCameraChanged(); };
    map.setCursorCallback([&camera](const float& longitude, const float& latitude, const bool& valid) {
        camera.onCursorGeoPosition(longitude, latitude, valid);
    });

    menu.closeCallback = [&selection] { selection.onContextualMenuClosed(); };
    tree.helpMenu.closeCallback = [&layout] { layout.onHelpMenuClosed(); };
    tree.granuleShowcase->monthCallback = [&layout](uint16_t year, uint8_t month) {
        layout.onShowcaseMonthPicked(year, month);
    };
    tree.granuleShowcase->yearCallback = [&layout](uint16_t year) { layout.onShowcaseYearPicked(year); };
    tree.extractionDialog->objectCallback = [&selection] { selection.onSaveExtractionAsObject(); };
    tree.extractionDialog->pngCallback = [&selection] { selection.onSaveExtractionAsPng(); };
    map.setPickingCallback(
        [&selection](const RenderableId& id, const bool& selected) { selection.onGranulePicked(id, selected); });
    map.setUserShapeAddedCallback([this](const RenderableId& id) { engineCallbacks.onUserShapeAdded(id); });
    map.setUserShapeRemovedCallback([this](const RenderableId& id) { engineCallbacks.onUserShapeRemoved(id); });
    map.setShapeRefusedCallback([&selection](const std::string& why) { selection.onShapeRefused(why); });
    menu.granuleDialog->centerTimelineCallback = [&selection](const RenderableId& id) {
        selection.onCenterTimeline(id);
    };
    menu.granuleDialog->infoCallback = [&selection](const RenderableId& id) { selection.onShowGranuleInfo(id); };
    menu.polygonDialog->extractCallback = [&selection] { selection.onExtractPolygonData(); };
    menu.polygonDialog->deleteCallback = [&selection] { selection.onDeletePolygon(); };
    menu.polygonDialog->editCallback = [&selection](const bool& editing, const bool& keepSelected) {
        selection.onEditPolygon(editing, keepSelected);
    };
    menu.polylineDialog->extractCallback = [&selection] { selection.onExtractTransect(); };
    menu.polylineDialog->deleteCallback = [&selection] { selection.onDeletePolyline(); };
    menu.polylineDialog->editCallback = [&selection](const bool& editing, const bool& keepSelected) {
        selection.onEditPolyline(editing, keepSelected);
    };

    _ui.layoutSaveCallback = [&layout] { return layout.onSaveLayout(); };
    _ui.componentResizedCallback = [&layout](const std::string& name, int width, int height) {
        layout.onComponentResized(name, width, height);
    };
    _ui.windowResizedCallback = [&layout](int width, int height) { layout.onWindowResized(width, height); };
    _ui.keepFloating = [this](nanogui::Widget& window) { floatingWindows.keep(window); };
    tree.cornerAnchor->setCornerCallback([&layout](uint8_t previous) { layout.onSideMenuMoved(previous); });
    engineCallbacks.install(engine);
    tree.renderingMenu.moreCallback = [&layout] { layout.onShowCatalogue(); };
    tree.catalogueButton->setChangeCallback([&layout](bool pushed) { layout.onCatalogueToggled(pushed); });
    tree.helpButton->setCallback([&layout] { layout.onHelpPressed(); });
    tree.sourcesButton->setChangeCallback([&layout](bool pushed) { layout.onSourcesToggled(pushed); });
}

void ViewerAssembly::startTimeline()
{
    TimelineModel& timeline = _application.engine.timeline.model;
    // A failed or negative time() counts as 0, then the datetime is kept in [lower, upper), an
    // upper of 0 meaning no upper bound: lower 1000 and upper 2000 turn 500 into 1000 and 2500
    // into 1999.
    auto now = static_cast<uint64_t>(std::max<std::time_t>(std::time(nullptr), 0));
    if (now < timeline.lower())
        now = timeline.lower();
    else if (timeline.upper() > 0 && now >= timeline.upper())
        now = timeline.upper() - 1;
    timeline.setDatetime(now, false);
}

void ViewerAssembly::registerLocalCollections()
{
    Vorlanex::registerLocalCollections(_application.engine, *_renderer->map);
}

void ViewerAssembly::fillWindowLists(EventHandler& sink)
{
    // The router goes into the window's handler list before the screen's and the globe's, and sink
    // after them all.
    activeViewRouter = std::make_unique<ActiveViewRouter>(*_renderer, tree, _ui.renderer);
    _application.window->addEventHandler(activeViewRouter.get());
    Vorlanex::fillWindowLists(*_application.window, *_renderer, _ui.renderer);
    // Calls the rendering menu's callback set by installCallbacks, which must therefore run first;
    // this is how the catalogue shows at start-up.
    tree.renderingMenu.moreCallback();
    // Placing the anchor places the side menu with it.
    tree.cornerAnchor->updatePosition();
    // The camera panel shows the start view before the first camera move.
    cameraCallbacks->updateScale();
    _application.window->addEventHandler(&sink);
}

void ViewerAssembly::releaseGlobeView()
{
    // cameraCallbacks, selectionCallbacks and the router hold references to the renderer, so none
    // of them may be called after this.
    _renderer.reset();
}

} // namespace Vorlanex

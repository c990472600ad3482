/*
 * Reacts on the main thread to picks, shape events and dialog buttons by moving the globe's input,
 * the contextual menu and the side menu's panels between states. A pick reaches onGranulePicked,
 * which sorts it into a polygon, a polyline or a granule, keeps a granule's info in _picked and
 * opens the menu beside the cursor; the dialogs' buttons come back through the other handlers with
 * that id. Closing the menu clears the globe's selection and reports the object as deselected.
 * Server requests run off the frame loop and report to the extraction dialog through the main
 * thread queue.
 */
#include "app/SelectionCallbacks.h"

#include "app/Application.h"
#include "app/FreeArea.h"
#include "app/UserInterfaceTree.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SelectionManager.h"
#include "runtime/IWindow.h"
#include "runtime/Log.h"
#include "ui/NanoguiUI.h"
#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiGranuleShowcase.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiPolylineDialog.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiNotice.h"
#include "ui/widgets/NanoguiSideMenu.h"
#include "ui/widgets/WidgetTree.h"

#include <algorithm>
#include <cmath>

namespace Vorlanex {

namespace {
const std::string kSource{"Main"};
}

// The kept granule goes with the display, so a later pickedInfo for its id asks the engine again;
// the main menu reflows and the side menu lays out again because two of its panels may just have
// been hidden.
void SelectionCallbacks::dropSelectionDisplay()
{
    _picked.forget();
    _tree.contextualMenu.pane->setVisible(false);
    _tree.granuleShowcase->setVisible(false);
    _tree.extractionDialog->setVisible(false);
    _tree.mainMenu->reflow();
    _tree.sideMenu->setRelayout(true);
}

void SelectionCallbacks::giveGlobeInput()
{
    _renderer.mouseEnabled = true;
    _renderer.keysEnabled = true;
}

// Centres the pane on the cursor horizontally and puts it 20 pixels below; an edge that clips it
// moves it to the cursor's other side, or centres it when neither side has room. Example: cx 100,
// m 200, w 800 gives x 0; cy 50, n 100, h 600 gives y 70.
void SelectionCallbacks::placeBeside(int cx, int cy, int m, int n, int w, int h, int& x, int& y)
{
    x = static_cast<int>(std::floor(cx - 0.5 * m));
    if (x < 0)
        x = w < m + cx + 20 ? static_cast<int>(std::floor((w - m) * 0.5)) : cx + 20;
    if (w < m + x)
        x = cx - m > 19 ? cx - m - 20 : static_cast<int>(std::floor((w - m) * 0.5));
    // No room below: 20 pixels above the cursor, or centred when that passes the top; cy 550, n
    // 100, h 600 gives y 430.
    if (h < n + cy + 20) {
        y = cy - 20 - n;
        if (y < 0)
            y = static_cast<int>(std::floor((h - n) * 0.5));
    } else {
        y = cy + 20;
    }
}

void SelectionCallbacks::placeMenu(double cursorX, double cursorY)
{
    // The cursor is divided by the renderer's pixel ratio to reach widget coordinates; a ratio of
    // zero or below counts as 1. With ratio 2, a cursor at 801.4 rounds to 801 and gives 400.
    const float ratio = _ui.renderer.pixelRatio() > 0.f ? _ui.renderer.pixelRatio() : 1.f;
    const int cx = static_cast<int>(std::floor(std::lround(cursorX) / ratio));
    const int cy = static_cast<int>(std::floor(std::lround(cursorY) / ratio));
    nanogui::Widget* pane = _tree.contextualMenu.pane;
    // Beside the pick within what the side menu and the timeline leave free,
    // so that the pane covers none of their controls.
    const FreeArea area = FreeArea::of(_tree, false);
    int x = 0;
    int y = 0;
    // placeBeside works relative to the free area, so the cursor is shifted by its top-left corner
    // and the result shifted back.
    placeBeside(cx - area.left, cy - area.top, pane->width(), pane->height(), area.right - area.left,
                area.bottom - area.top, x, y);
    // A pointer outside the window (a shape finished with the keyboard) would
    // put the pane out of sight; a window too small for it keeps it on screen.
    pane->setPosition(area.place({area.left + x, area.top + y}, pane->size()));
}

void SelectionCallbacks::onGranulePicked(const RenderableId& id, bool selected)
{
    logMessage(LogLevel::debug, kSource, "Picking callback {}/{}/{}:{} => {}", id.granuleSourceId, id.collectionId,
               id.granuleId, id.variableId, selected);
    // A pick during a shape edition leaves the menu and the kept granule untouched; the globe
    // keeps the mouse and keyboard.
    if (_tree.shapeEdition) {
        giveGlobeInput();
        return;
    }
    if (!selected) {
        dropSelectionDisplay();
        giveGlobeInput();
        return;
    }
    // The globe ignores the mouse and the keyboard while the menu is open.
    _renderer.mouseEnabled = false;
    _renderer.keysEnabled = false;
    GranuleInfo info;
    uint8_t kind = NanoguiContextualMenu::Granule;
    // Ids of collection source 1 with collection 2 are treated as polylines and with collection 1
    // as polygons; info is filled only for granules, so shapes pass a default GranuleInfo on.
    if (id.collectionSourceId == 1 && id.collectionId == 2) {
        logMessage(LogLevel::debug, kSource, "Polyline selected");
        kind = NanoguiContextualMenu::Polyline;
    } else if (id.collectionSourceId == 1 && id.collectionId == 1) {
        logMessage(LogLevel::debug, kSource, "Polygon selected");
        kind = NanoguiContextualMenu::Polygon;
    } else {
        logMessage(LogLevel::debug, kSource, "Granule selected");
        // Picked between a new datetime and the frame that takes its granule
        // off the globe: it is gone, and the click found nothing.
        if (!_application.engine.isRendered(id)) {
            logMessage(LogLevel::debug, kSource, "Granule {}/{} is no longer in the time window: nothing selected",
                       id.granuleSourceId, id.granuleId);
            if (_renderer.map != nullptr)
                _renderer.map->selectionManager->clearSelection();
            giveGlobeInput();
            return;
        }
        if (!_application.engine.getPickedObjectInfo(id, info)) {
            logMessage(LogLevel::error, kSource, "Could not retrieve picked object info");
            giveGlobeInput();
            return;
        }
    }
    // Only a granule is kept, so its buttons still act on it after the timeline removes it; a
    // shape's pick drops any granule kept before.
    if (kind == NanoguiContextualMenu::Granule)
        _picked.keep(id, info);
    else
        _picked.forget();
    NanoguiContextualMenu& menu = _tree.contextualMenu;
    menu.showSelection(id, kind, info);

    double cursorX = 0.;
    double cursorY = 0.;
    _application.window->getCursorPos(&cursorX, &cursorY);
    placeMenu(cursorX, cursorY);
    nanogui::Widget* pane = menu.pane;
    WidgetTree::raise(*pane);

    // A pick while the pane is already open refills and moves it but leaves the keyboard focus
    // where it is.
    const bool wasHidden = !pane->visible();
    pane->setVisible(true);
    if (wasHidden) {
        // The dialog takes the Delete key.
        pane->requestFocus();
        if (kind == NanoguiContextualMenu::Polygon)
            menu.polygonDialog->requestFocus();
        else if (kind == NanoguiContextualMenu::Polyline)
            menu.polylineDialog->requestFocus();
        else
            menu.granuleDialog->requestFocus();
    }
}

void SelectionCallbacks::onContextualMenuClosed()
{
    // Cleared first, so the deselection reported below is not taken for a pick during an edition,
    // which onGranulePicked answers with a bare return.
    _tree.shapeEdition = false;
    SelectionManager* selection = _renderer.map != nullptr ? _renderer.map->selectionManager.get() : nullptr;
    if (selection != nullptr) {
        const Pickable* object = selection->selected;
        // The id is copied before clearSelection, which may change what the selection points at.
        const RenderableId id = object != nullptr ? object->id : RenderableId();
        selection->clearSelection();
        // Only an object that was selected is reported as deselected; an empty selection reports
        // nothing.
        if (object != nullptr && selection->selectionCallback)
            selection->selectionCallback(id, false);
    }
    NanoguiContextualMenu& menu = _tree.contextualMenu;
    // All three dialogs are disabled whatever kind was shown, and the kept granule is forgotten,
    // so no button acts once the window is closed.
    menu.polygonDialog->disable();
    menu.polylineDialog->disable();
    menu.granuleDialog->disable();
    menu.pane->setVisible(false);
    _picked.forget();
    giveGlobeInput();
}

const GranuleInfo* SelectionCallbacks::pickedInfo(const RenderableId& id, GranuleInfo& fetched)
{
    // The timeline may have moved the granule off the globe since: the window
    // still shows it, and its buttons act on what it shows.
    if (const GranuleInfo* kept = _picked.find(id))
        return kept;
    if (!_application.engine.getPickedObjectInfo(id, fetched)) {
        logMessage(LogLevel::error, kSource, "Could not retrieve picked object info");
        return nullptr;
    }
    // The result points into _picked or into the caller's fetched, so it holds only while fetched
    // lives and until _picked keeps or forgets.
    return &fetched;
}

void SelectionCallbacks::onCenterTimeline(const RenderableId& id)
{
    logMessage(LogLevel::debug, kSource, "center time callback");
    GranuleInfo fetched;
    const GranuleInfo* info = pickedInfo(id, fetched);
    if (info == nullptr)
        return;
    if (info->granule == nullptr) {
        logMessage(LogLevel::error, kSource, "Could not retrieve picked object info");
        return;
    }
    // The middle of the granule's time coverage, in seconds; halved part by
    // part so that no sum of milliseconds overflows.
    const uint64_t start = info->granule->start;
    const uint64_t stop = info->granule->stop;
    // Halving each value before adding keeps the sum in range, and the remainders add back the
    // dropped halves. Example: start 3000 and stop 5000 ms give 1 + 2 + 2000 / 2000 = 4 s; start
    // 1000 and stop 2000 give 0 + 1 + 0 = 1 s.
    const uint64_t centre = start / 2000 + stop / 2000 + (start % 2000 + stop % 2000) / 2000;
    logMessage(LogLevel::debug, kSource, "Center on {}", centre);
    _application.engine.timeline.model.setDatetime(centre, false);
}

void SelectionCallbacks::onShowGranuleInfo(const RenderableId& id)
{
    GranuleInfo fetched;
    const GranuleInfo* info = pickedInfo(id, fetched);
    if (info == nullptr)
        return;
    // The showcase and the extraction dialog share the main menu and are shown one at a time; the
    // side menu is shown if it was hidden.
    _tree.extractionDialog->setVisible(false);
    _tree.granuleShowcase->displayInfo(*info);
    _tree.granuleShowcase->setVisible(true);
    _tree.mainMenu->reflow();
    _tree.sideMenu->setVisible(true);
    _tree.sideMenu->setRelayout(true);
}

void SelectionCallbacks::showExtraction()
{
    // Filled from the engine's extraction list, then swapped in for the showcase as
    // onShowGranuleInfo does the reverse.
    _tree.extractionDialog->displayExtraction(_application.engine.extractions);
    _tree.extractionDialog->setVisible(true);
    _tree.granuleShowcase->setVisible(false);
    _tree.mainMenu->reflow();
    _tree.sideMenu->setVisible(true);
    _tree.sideMenu->setRelayout(true);
}

void SelectionCallbacks::onExtractPolygonData()
{
    logMessage(LogLevel::debug, kSource, "Extract data");
    // What the server said of the last extraction is not said of this one.
    _tree.extractionDialog->showStatus("", true);
    _application.handleExtractionRequest(&_renderer);
    showExtraction();
}

void SelectionCallbacks::deleteSelected(const char* what)
{
    logMessage(LogLevel::debug, kSource, "Delete {}", what);
    MapMain* map = _renderer.map.get();
    if (map == nullptr)
        return;
    RenderableId deleted;
    // The removal callback hears of a shape only when deleteSelected reports one; a new picking
    // pass is requested in every case.
    if (map->selectionManager->deleteSelected(deleted) && map->userShapeRemovedCallback)
        map->userShapeRemovedCallback(deleted);
    map->pickingPassRequested = true;
}

void SelectionCallbacks::onDeletePolygon()
{
    deleteSelected("polygon");
}

void SelectionCallbacks::onDeletePolyline()
{
    deleteSelected("polyline");
}

void SelectionCallbacks::edit(const RenderableId& shape, bool editing, bool keepSelected)
{
    logMessage(LogLevel::debug, kSource, "Edit callback {}", editing);
    // The globe takes the mouse and the keyboard while the shape is edited,
    // and gives them back to the menu when the edition ends.
    _tree.shapeEdition = editing;
    _renderer.mouseEnabled = editing;
    _renderer.keysEnabled = editing;
    // Without a map only the flags and the input change. The mode given is 2 while editing;
    // otherwise 1 when the shape stays selected and 0 when not.
    if (_renderer.map != nullptr)
        _renderer.map->setEditionMode(shape, editing ? 2 : keepSelected ? 1 : 0);
}

void SelectionCallbacks::onEditPolygon(bool editing, bool keepSelected)
{
    edit(_tree.contextualMenu.polygonDialog->pickedId, editing, keepSelected);
}

void SelectionCallbacks::onEditPolyline(bool editing, bool keepSelected)
{
    edit(_tree.contextualMenu.polylineDialog->pickedId, editing, keepSelected);
}

void SelectionCallbacks::onShapeRefused(const std::string& why)
{
    NanoguiNotice& notice = *_tree.notice;
    notice.show(why);
    // Just above the timeline, in the middle of what the side menu leaves
    // free, over every other panel.
    const FreeArea area = FreeArea::of(_tree, false);
    // Centred in the free area and 12 pixels above its bottom, then kept inside it: left 0, right
    // 960 and a 300-wide notice give x 330.
    const nanogui::Vector2i wanted((area.left + area.right - notice.width()) / 2, area.bottom - notice.height() - 12);
    notice.setPosition(area.keep(wanted, notice.size()));
    WidgetTree::raise(notice);
}

std::string SelectionCallbacks::processorDisabledText(const std::string& configPath)
{
    // An empty path, when no -c was given, is replaced by a generic wording so the sentence still
    // reads.
    const std::string file = configPath.empty() ? std::string("the configuration file (-c)") : configPath;
    return "Processing server off: to use it, set enabled = true under [processor] in " + file +
           " and start the viewer again";
}

void SelectionCallbacks::notifyServer(std::vector<uint64_t> codes, const std::string& done)
{
    NanoguiExtractionDialog* dialog = _tree.extractionDialog;
    Engine& engine = _application.engine;
    // A server switched off in the configuration is not contacted at all.
    if (!engine.settings.processorEnabled) {
        logMessage(LogLevel::debug, kSource, "The processing server is disabled: nothing sent");
        dialog->showStatus(processorDisabledText(_application.configPath), false);
        return;
    }
    dialog->statusLabel->setCaption("Asking the processing server...");
    dialog->statusLabel->setColor(nanogui::Color(200, 200, 200, 255));
    // Told on the notifier's thread; the dialog hears of it on the main one.
    engine.notifyProcessingServer(std::move(codes), [&engine, dialog, done](bool delivered) {
        if (!delivered)
            logMessage(LogLevel::info, kSource, "Remote processing server is not available");
        // The dialog pointer and the done text are captured by value, so the posted task needs
        // nothing from this call's frame; the engine is captured by reference and must outlive the
        // request.
        engine.mainThreadQueue.post([dialog, done, delivered] {
            dialog->showStatus(delivered ? done : std::string("Remote processing server is not available"), delivered);
        });
    });
}

void SelectionCallbacks::onExtractTransect()
{
    logMessage(LogLevel::debug, kSource, "Transect data");
    _application.handleTransectRequest(&_renderer);
    // The engine gets the request before the server is told, and the dialog is shown at once; the
    // server's answer updates its status later.
    notifyServer({0}, "Transect sent to the processing server");
    showExtraction();
}

void SelectionCallbacks::onSaveExtractionAsPng()
{
    // Only the server is asked: no new extraction is made and the dialog's contents stay as they
    // are.
    notifyServer({0, 1}, "Saved as PNG images by the processing server");
}

void SelectionCallbacks::onSaveExtractionAsObject()
{
    notifyServer({0, 3}, "Saved as a Python object by the processing server");
}

} // namespace Vorlanex

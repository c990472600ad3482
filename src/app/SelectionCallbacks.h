#pragma once

#include "app/PickedGranule.h"
#include "data/RenderableId.h"

#include <cstdint>
#include <string>
#include <vector>

class MapRenderer;

namespace Vorlanex {

class Application;
class IWindow;
class NanoguiUI;
class UserInterfaceTree;

// What ties the globe's picking and the user's shapes to the contextual
// menu, its dialogs, the granule showcase, the extraction dialog, the
// timeline and the processing server. Main thread only.
class SelectionCallbacks {
public:
    SelectionCallbacks(Application& application, MapRenderer& renderer, NanoguiUI& ui, UserInterfaceTree& tree)
        : _application(application), _renderer(renderer), _ui(ui), _tree(tree)
    {
    }

    // What the extraction dialog says when [processor] is not enabled: how
    // to turn it on in the configuration file given with -c.
    static std::string processorDisabledText(const std::string& configPath);

    void onContextualMenuClosed();
    void onSaveExtractionAsObject();
    void onSaveExtractionAsPng();
    void onGranulePicked(const RenderableId& id, bool selected);
    void onCenterTimeline(const RenderableId& id);
    void onShowGranuleInfo(const RenderableId& id);
    void onExtractPolygonData();
    void onDeletePolygon();
    void onEditPolygon(bool editing, bool keepSelected);
    void onExtractTransect();
    void onDeletePolyline();
    void onEditPolyline(bool editing, bool keepSelected);
    // A polygon finished on the globe was dropped: the notice says why.
    void onShapeRefused(const std::string& why);

    // Puts the picked object's window beside a cursor at that position in
    // window coordinates, as the window reports it: in what the side menu
    // and the timeline leave free.
    void placeMenu(double cursorX, double cursorY);

    // Where a pane of that size goes for a cursor at (cx, cy) in a parent of
    // that size: beside the cursor, on whichever side has room.
    static void placeBeside(int cx, int cy, int paneWidth, int paneHeight, int parentWidth, int parentHeight,
                            int& x, int& y);

private:
    // The contextual menu, the showcase and the extraction dialog go.
    void dropSelectionDisplay();
    // The globe takes the mouse and the keyboard again.
    void giveGlobeInput();
    void deleteSelected(const char* what);
    void edit(const RenderableId& shape, bool editing, bool keepSelected);
    void showExtraction();
    // Asks the processing server for the codes off the frame loop; the
    // extraction dialog says how it went.
    void notifyServer(std::vector<uint64_t> codes, const std::string& done);
    // The granule of the open window as its pick found it; else what the
    // engine knows of that id now, or null with an error line.
    const GranuleInfo* pickedInfo(const RenderableId& id, GranuleInfo& fetched);

    Application& _application;
    MapRenderer& _renderer;
    NanoguiUI& _ui;
    UserInterfaceTree& _tree;
    PickedGranule _picked;
};

} // namespace Vorlanex

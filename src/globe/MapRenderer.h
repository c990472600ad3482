#pragma once

#include "data/RenderableId.h"
#include "engine/IMapView.h"
#include "runtime/EventHandler.h"
#include "runtime/IRenderer.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace Vorlanex {
class ColormapManager;
}
struct RendererResources;
class MapMain;

// Puts the 3-D view into the window: a link of the input chain and a
// participant of the frame, with what belongs to the window rather than to the
// scene (pixel ratio, input switches, the render set last received, key E).
class MapRenderer : public Vorlanex::EventHandler, public Vorlanex::IRenderer, public Vorlanex::IMapView {
public:
    MapRenderer();
    ~MapRenderer() override;

    // False, with an error line, when the 3-D view could not be made.
    bool initialize(const std::string& rendererName, int width, int height, Vorlanex::ColormapManager* colormaps,
                    const RendererResources* resources, float ratio);

    bool onKey(int key, int scancode, int action, int mods) override;
    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(double x, double y) override;
    bool onScroll(double dx, double dy) override;
    bool onResize(int width, int height) override;

    bool init(Vorlanex::IWindow& window) override;
    bool render() override;

    int viewportWidth() const override;
    int viewportHeight() const override;
    float metersPerPixel() const override;
    uint32_t maxTextureSize() const override;
    bool shownResolution(const Vorlanex::RenderableId& id, bool& isDataSet, float& resolution) const override;
    void resetCamera() override;
    void zoomIn() override;
    void zoomOut() override;
    void setAltitude(float metres) override;
    void lookAtLonLat(float longitude, float latitude) override;

    std::set<Vorlanex::RenderableId> renderSet;
    // Called once for each change of the ground resolution at the view centre,
    // whatever moved the camera: input, a camera command or a resize.
    std::function<void()> cameraChangedCallback;
    std::function<void()> extractionRequestCallback;
    float lastMetersPerPixel = 0.f;
    // Off while a picked object's window is open: the globe then takes the
    // wheel and the middle button without acting on them, and pointer moves
    // without moving the camera; what the pointer hovers still follows it.
    bool mouseEnabled = true;
    // Off while a picked object's window is open: the globe then takes every
    // key without acting on it.
    bool keysEnabled = true;
    Vorlanex::ColormapManager* colormapManager = nullptr; // not owned
    std::unique_ptr<MapMain> map;
    float pixelRatio = 1.f;

private:
    // Measures the ground resolution for the renderers and calls
    // cameraChangedCallback when it differs from the last measure.
    void checkResolution();
};

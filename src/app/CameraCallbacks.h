#pragma once

#include <cstdint>
#include <string>

class MapRenderer;

namespace nanogui {
class Label;
}

namespace Vorlanex {

class EngineCallbacks;
class NanoguiScale;

// The camera panel's commands and what the panel shows of the camera: the
// position under the cursor, the altitude and the scale at the centre of the
// view. Main thread only.
class CameraCallbacks {
public:
    // The mean earth radius, which turns the camera's distance into an altitude.
    static constexpr double earthRadius = 6371009.0;

    CameraCallbacks(MapRenderer& renderer, EngineCallbacks& engineCallbacks)
        : _renderer(renderer), _engineCallbacks(engineCallbacks)
    {
    }

    void onZoomInPressed();
    void onZoomOutPressed();
    void onResetViewPressed();
    void onAlignWithPolesPressed();
    // Pushed keeps north up: the camera turns by longitude and latitude only.
    void onLockZRotationToggled(bool pushed);
    void onCameraChanged();
    void onCursorGeoPosition(float longitude, float latitude, bool valid);
    // Writes the altitude, the scale's length and its tooltip from the view.
    void updateScale();

    // The camera panel's displays; null ones are skipped.
    nanogui::Label* locationLabel = nullptr;
    nanogui::Label* altitudeLabel = nullptr;
    NanoguiScale* scale = nullptr;

    // "650m" below limit metres, "6.5km" from it; the unrounded value decides.
    static std::string lengthText(float metres, float limit);

private:
    MapRenderer& _renderer;
    EngineCallbacks& _engineCallbacks;
};

} // namespace Vorlanex

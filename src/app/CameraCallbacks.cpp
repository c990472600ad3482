/*
 * Turns the camera panel's commands into calls on the renderer and writes the panel's labels from
 * the view. Zoom and reset go straight to the renderer. Pole alignment and rotation locking need a
 * map with a scene and do nothing without one. A camera change lets the engine callbacks refresh
 * the renderables first, then rewrites the scale and altitude.
 */
#include "app/CameraCallbacks.h"

#include "app/EngineCallbacks.h"
#include "globe/IScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "runtime/Log.h"
#include "ui/widgets/NanoguiScale.h"

#include <fmt/format.h>
#include <nanogui/label.h>

namespace Vorlanex {

std::string CameraCallbacks::lengthText(float metres, float limit)
{
    // For example, 4200 below a limit of 5000 gives "4200m", and 6520 gives "6.5km".
    if (metres < limit)
        return fmt::format("{:.0f}m", metres);
    return fmt::format("{:.1f}km", metres * 0.001f);
}

void CameraCallbacks::updateScale()
{
    MapMain* map = _renderer.map.get();
    // Without a map or a scene, neither the scale nor the altitude label is touched.
    if (map == nullptr || map->scene == nullptr)
        return;
    // The renderers read the value the view keeps as it answers.
    const float resolution = _renderer.metersPerPixel();
    if (scale != nullptr) {
        scale->setTooltip(fmt::format("1 pixel represents {:.0f}m \n(at the center of the screen)", resolution));
        // The bar's pixel width times metres per pixel: 120 px at 50 m/px gives 6000, shown as
        // "6.0km".
        const float scaled = resolution * static_cast<float>(scale->width());
        logMessage(LogLevel::debug, "NanoguiScale", "resolution: {}, scaledResolution: {}", resolution, scaled);
        scale->setCaption(lengthText(scaled, 5000.f));
    }
    // The distance is in earth radii, with 1 at the surface. A distance of 1.002 gives about 12742
    // m, shown as "12.7km".
    const auto altitude = static_cast<float>((map->scene->getDistance() - 1.f) * earthRadius);
    if (altitudeLabel != nullptr)
        altitudeLabel->setCaption(lengthText(altitude, 10000.f));
}

// The view reports a new ground resolution through onCameraChanged, which
// writes the panel; a move that changed none leaves the panel as it is.
void CameraCallbacks::onZoomInPressed()
{
    _renderer.zoomIn();
}

void CameraCallbacks::onZoomOutPressed()
{
    _renderer.zoomOut();
}

void CameraCallbacks::onResetViewPressed()
{
    _renderer.resetCamera();
}

void CameraCallbacks::onAlignWithPolesPressed()
{
    if (_renderer.map != nullptr && _renderer.map->scene != nullptr)
        _renderer.map->scene->alignNorth();
}

void CameraCallbacks::onLockZRotationToggled(bool pushed)
{
    if (_renderer.map != nullptr && _renderer.map->scene != nullptr)
        _renderer.map->scene->lockZRotation(pushed);
}

void CameraCallbacks::onCameraChanged()
{
    // The engine is told first, so the renderables follow the new view before the panel is
    // rewritten.
    _engineCallbacks.onCameraChanged();
    updateScale();
}

void CameraCallbacks::onCursorGeoPosition(float longitude, float latitude, bool valid)
{
    if (locationLabel == nullptr)
        return;
    // Coordinates show two decimals in degrees. When valid is false, the label shows fixed text
    // instead of the last coordinates.
    locationLabel->setCaption(valid ? fmt::format("{:.2f}\u00b0, {:.2f}\u00b0", longitude, latitude)
                                    : std::string("Lost in space"));
}

} // namespace Vorlanex

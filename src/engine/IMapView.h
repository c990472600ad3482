#pragma once

#include "data/RenderableId.h"

#include <cstdint>

namespace Vorlanex {

// What the data road needs of the 3-D view: its size, the ground resolution of
// the current camera, the GPU's limit and whether a renderable is shown. The
// window bridge answers it; shownResolution may be asked from the data worker.
class IMapView {
public:
    virtual ~IMapView() = default;

    virtual int viewportWidth() const = 0;
    virtual int viewportHeight() const = 0;
    // Metres one pixel covers at the screen centre; also kept in the GL context
    // for the renderers.
    virtual float metersPerPixel() const = 0;
    // The largest texture side the GPU accepts.
    virtual uint32_t maxTextureSize() const = 0;
    // True when id is in the scene; isDataSet and resolution tell whether it is
    // loaded data and at which resolution.
    virtual bool shownResolution(const RenderableId& id, bool& isDataSet, float& resolution) const = 0;

    // Camera moves asked from outside the window (the control protocol, the
    // camera panel), on the main thread. Altitudes are metres above sea level,
    // angles degrees. Each one tells the camera's listener, once, when it
    // changed the ground resolution, as a user's zoom does.
    virtual void resetCamera() = 0;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void setAltitude(float metres) = 0;
    virtual void lookAtLonLat(float longitude, float latitude) = 0;
};

} // namespace Vorlanex

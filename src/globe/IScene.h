#pragma once

#include "data/RenderableId.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <string>

namespace OGL {
class Context;
}
class DataSet;
struct SceneContext;

// What the 3-D engine facade drives in the view: loading, the three passes,
// projections between the window, the globe and geographic coordinates, the
// camera and mouse input. Positions are window pixels with y downwards.
class IScene {
public:
    virtual ~IScene() = default;

    virtual void create(OGL::Context* context) = 0;
    virtual void load(OGL::Context* context, const std::string& worldMapPath) = 0;
    virtual void drawColor(OGL::Context* context) = 0;
    virtual void drawRaw(OGL::Context* context) = 0;
    virtual void drawPicking(OGL::Context* context) = 0;
    virtual void drawColorOf(OGL::Context* context, const Vorlanex::RenderableId& id) = 0;
    virtual void drawRawOf(OGL::Context* context, const Vorlanex::RenderableId& id) = 0;
    virtual float metersPerPixel(const glm::ivec2& viewport) = 0;
    // True with point (model space, unit sphere) when the pixel's ray meets the globe.
    virtual bool screenToGlobe(const glm::ivec2& viewport, const glm::ivec2& position, glm::vec3& point) = 0;
    virtual void resize(const glm::ivec2& /*size*/) {}
    virtual bool onKey(int /*key*/, int /*scancode*/, int /*action*/, int /*mods*/) { return false; }
    virtual bool onMouseButton(int /*button*/, int /*action*/, int /*mods*/) { return false; }
    virtual bool onCursorPos(int /*x*/, int /*y*/) { return false; }
    virtual bool onScroll(double /*dx*/, double /*dy*/) { return false; }
    virtual void updateTransforms(OGL::Context* context, const glm::mat4* mvp, int pass) = 0;
    // Radians.
    virtual void lookAtLonLat(const glm::vec2& lonLat, int mode) = 0;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void setDistance(float radii) = 0;
    virtual float getDistance() = 0;
    // Degrees.
    virtual glm::vec2 globeToLonLat(const glm::vec3& point) = 0;
    virtual void updateVisibility(OGL::Context* context, const glm::uvec2& viewport) = 0;
    virtual void resetCamera() = 0;
    virtual void alignNorth() = 0;
    virtual void lockZRotation(bool lock) = 0;
    // Radians.
    virtual void setLonLat(float longitude, float latitude) = 0;
    virtual void dataSetVisibility(DataSet* dataSet) = 0;
    // Whether a point of the sphere (model space) lies on the side of the globe the camera sees.
    virtual bool isVisible(const glm::vec3& /*point*/) { return true; }

    SceneContext* sceneContext = nullptr; // not owned
    std::function<void()> cameraChangedCallback;
};

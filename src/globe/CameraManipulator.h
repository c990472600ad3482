#pragma once

#include "runtime/EventHandler.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>

class Camera;

// Turns mouse input and camera commands into the globe's orientation (the
// camera's model matrix) and the camera's distance.
class CameraManipulator : public Vorlanex::EventHandler {
public:
    explicit CameraManipulator(Camera* viewed) : camera(viewed) {}
    ~CameraManipulator() override = default;

    bool onKey(int key, int scancode, int action, int mods) override;
    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(double x, double y) override;
    bool onScroll(double dx, double dy) override;
    bool onResize(int width, int height) override;

    virtual bool isDragging() = 0;
    virtual void setParameter(double value);
    // Turns the view so that the model-space point faces the camera.
    virtual void lookAt(const glm::vec3& point) = 0;
    // Radians.
    virtual void setLonLat(float longitude, float latitude) = 0;
    // Earth radii from the centre.
    virtual void setDistance(float radii) = 0;
    virtual float getDistance() = 0;
    virtual void reset() = 0;

    // Projects the window position (x, y), y downwards, onto the unit sphere
    // in the frame of viewModel; false when the line of sight misses it (only
    // the nearer intersection counts).
    static bool screenToSphere(const glm::ivec2& viewport, int x, int y, glm::vec3& point, const glm::mat4& viewModel,
                               const Camera& camera);

    Camera* camera = nullptr; // not owned
    glm::vec2 lastCursor{0.f};
    // lastCursor holds a position the cursor had; (0, 0) before the first move.
    bool cursorSeen = false;
    glm::ivec2 viewport{0};
    std::function<void()> cameraChangedCallback;
    glm::quat orientation{1.f, 0.f, 0.f, 0.f};

protected:
    void notifyCameraChanged();
    // camera view x rotation(rotation), the frame screenToSphere answers in.
    glm::mat4 viewModel(const glm::quat& rotation) const;
    bool hitUnderCursor(int x, int y, const glm::quat& rotation, glm::vec3& point) const;
};

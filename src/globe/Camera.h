#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>

// The view volume in world space. Corners: the near rectangle then the far
// one, each top-left, top-right, bottom-left, bottom-right as seen from the
// eye, so that corners k and k + 4 lie on one line of sight.
struct Frustum {
    glm::vec3 corners[8]{};
    float near = 0.f;
    float far = 0.f;
    float aspect = 0.f;
    float fovDegrees = 0.f;
    float tanHalfFov = 0.f;
    float nearHalfWidth = 0.f;
    float nearHalfHeight = 0.f;
    float farHalfWidth = 0.f;
    float farHalfHeight = 0.f;
};

// The globe view's camera: it stays on the +X axis and the globe turns under
// it through the model matrix.
class Camera {
public:
    Camera();

    // Right-handed look-at view; refreshes the frustum corners.
    void lookAt(const glm::vec3& eye, const glm::vec3& centre, const glm::vec3& up);
    // 45 degrees vertical field of view, near 0.0001, far 20. An empty size
    // (a minimised window) leaves everything as it was.
    void setPerspective(int width, int height);
    // The eye in world space.
    glm::vec3 position() const;

    glm::mat4 projection{1.f};
    glm::mat4 view{1.f};
    glm::mat4 model{1.f};
    std::unique_ptr<Frustum> frustum;

private:
    void updateCorners(const glm::vec3& eye, const glm::vec3& forward, const glm::vec3& right, const glm::vec3& up);
};

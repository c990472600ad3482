#pragma once

#include "data/Grid.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <vector>

namespace OGL {
class Context;
class FrameBuffer;
}
class IScene;

// What the polygon and polyline extractions share: the camera's matrix, the
// window and geographic positions of points of the sphere, and the clear
// colour that stands for a bucket's fill values.
namespace ExtractionSupport {

// projection x view x model of the scene's camera, loaded into the context's transforms.
glm::mat4 cameraMatrix(OGL::Context* context, IScene& scene);
// Window coordinates (x to the right, y upwards) of a point of the sphere;
// false when it lies behind the camera.
bool windowPosition(const glm::mat4& m, const glm::ivec2& viewport, const glm::vec3& point, glm::vec2& out);
// Longitude and latitude in degrees of a point of the sphere.
glm::dvec2 lonLatDegrees(const glm::vec3& point);
// A window or image index as a GCP holds it: clamped into 0 .. 65535.
uint16_t gcpIndex(double value);
// The point with its window column and its row counted from the top.
Vorlanex::GCP shapePoint(const glm::mat4& m, const glm::ivec2& viewport, const glm::vec3& point);
// One value f: (f, f, f, 1); two: (f1, f2, f1, 1); three: (f1, f2, f3, 1); else (0, 0, 0, 1).
glm::vec4 fillColour(const std::vector<float>& fillValues);
// An RGBA 32-bit float target of that size with depth and stencil; null (with
// an error line) when GL cannot make it.
OGL::FrameBuffer* makeTarget(OGL::Context* context, int width, int height);

} // namespace ExtractionSupport

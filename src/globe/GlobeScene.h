/*
 * Declares the globe implementation of IScene. Its camera, visibility objects and manipulators are
 * public so that MapMain can reach them, for example to give the renderer factory the globe
 * visibility.
 */
#pragma once

#include "globe/IScene.h"

#include <memory>
#include <vector>

class Camera;
class DataSetVisibilityGlobe;
class GlobeManipulator;
class Globe;
class GlobeVisibility;

// The earth as a unit sphere under a camera that stays on the +X axis; the
// active manipulator turns the globe under it.
class GlobeScene : public IScene {
public:
    GlobeScene();
    // Declared here and defaulted in the source file, where the forward-declared types owned
    // through unique_ptr are complete.
    ~GlobeScene() override;

    void create(OGL::Context* context) override;
    void load(OGL::Context* context, const std::string& worldMapPath) override;
    void drawColor(OGL::Context* context) override;
    void drawRaw(OGL::Context* context) override;
    void drawPicking(OGL::Context* context) override;
    void drawColorOf(OGL::Context* context, const Vorlanex::RenderableId& id) override;
    void drawRawOf(OGL::Context* context, const Vorlanex::RenderableId& id) override;
    float metersPerPixel(const glm::ivec2& viewport) override;
    bool screenToGlobe(const glm::ivec2& viewport, const glm::ivec2& position, glm::vec3& point) override;
    void resize(const glm::ivec2& size) override;
    bool onKey(int key, int scancode, int action, int mods) override;
    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(int x, int y) override;
    bool onScroll(double dx, double dy) override;
    void updateTransforms(OGL::Context* context, const glm::mat4* mvp, int pass) override;
    void lookAtLonLat(const glm::vec2& lonLat, int mode) override;
    void zoomIn() override;
    void zoomOut() override;
    void setDistance(float radii) override;
    float getDistance() override;
    glm::vec2 globeToLonLat(const glm::vec3& point) override;
    void updateVisibility(OGL::Context* context, const glm::uvec2& viewport) override;
    void resetCamera() override;
    void alignNorth() override;
    void lockZRotation(bool lock) override;
    void setLonLat(float longitude, float latitude) override;
    void dataSetVisibility(DataSet* dataSet) override;
    bool isVisible(const glm::vec3& point) override;

    // Declared first so it is destroyed last: the manipulators and globeVisibility keep raw
    // pointers to it.
    std::unique_ptr<Camera> camera;
    std::unique_ptr<GlobeVisibility> globeVisibility;
    std::unique_ptr<DataSetVisibilityGlobe> dataSetVisibilityGlobe;
    // 0 the trackball, 1 the theta-phi manipulator.
    std::vector<std::unique_ptr<GlobeManipulator>> manipulators;
    // Borrowed from manipulators; it stays null until create, and every input and camera method
    // uses it without a check.
    GlobeManipulator* activeManipulator = nullptr;

private:
    void onCameraChanged();
    std::unique_ptr<Globe> _globe; // drawn by the globe node of the scene graph
    // The camera's matrices into the context's transforms.
    void fillTransforms(OGL::Context* context);
};

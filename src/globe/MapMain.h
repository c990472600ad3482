#pragma once

#include "data/RenderableId.h"
#include "engine/ExtractionBucket.h"
#include "gl/Context.h"
#include "globe/ShapeDrawing.h"

#include <glm/vec2.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Vorlanex {
class RenderingCfg;
}
struct RendererResources;
class ColormapTextures;
class DataSet;
class EditablePolygon;
class EditablePolyline;
class EditionManager;
class Extractor;
class IEventManager;
class TransectTarget;
class IScene;
class Pickable;
class PickingTarget;
class SceneGraph;
class SelectionManager;
struct SceneContext;

// The one object through which the rest of the system drives the 3-D view.
// Main thread only.
class MapMain {
public:
    using UserShapeCallback = std::function<void(const Vorlanex::RenderableId&)>;
    using CursorCallback = std::function<void(const float& longitude, const float& latitude, const bool& valid)>;
    using PickingCallback = std::function<void(const Vorlanex::RenderableId&, const bool& selected)>;
    using ShapeRefusedCallback = std::function<void(const std::string& why)>;
    using ExtractionBuckets = std::map<Vorlanex::RenderableId, Vorlanex::ExtractionBucket>;

    MapMain();
    // Releases the scene and its GL objects, then the context last.
    ~MapMain();
    MapMain(const MapMain&) = delete;
    MapMain& operator=(const MapMain&) = delete;

    // False, with an error line, when no usable GL context could be made; then
    // nothing else may be called but the destructor.
    bool initialize(OGL::ContextType type, int width, int height, const RendererResources* resources);
    void loadScene(const std::string& worldMapPath);
    void draw();

    bool onKey(int key, int scancode, int action, int mods);
    bool onMouseButton(int button, int action, int mods);
    bool onCursorPos(int x, int y);
    bool onScroll(double dx, double dy);
    // A pointer move while the camera is held still: only the cursor and what
    // it hovers follow, so that a click picks what is under the pointer.
    void hoverAt(int x, int y);

    // The scene keeps the data set until it is pruned or replaced.
    void addDataSet(std::shared_ptr<DataSet> dataSet, const Vorlanex::RenderingCfg& cfg);
    void removeRenderable(const std::set<Vorlanex::RenderableId>& keep);
    void updateRenderingCfg(const Vorlanex::RenderingCfg& cfg);
    void deleteSelected();
    // mode 2 starts the edition of the shape id (ending any other first);
    // 0 or 1 ends any edition and leaves the object normal or selected.
    // False for an id the scene does not hold, or when an edition could not end.
    bool setEditionMode(const Vorlanex::RenderableId& id, int mode);
    // The data of every bucket's renderable inside the selected polygon, or
    // along the selected polyline; nothing without such a selection.
    void extractInPolygon(ExtractionBuckets& buckets);
    void extractAlongPolyline(ExtractionBuckets& buckets);

    void lookAtLonLat(int mode, float longitude, float latitude);
    void zoomIn();
    void zoomOut();
    void setAltitude(float metres);
    void resetCamera();
    void resize(int width, int height);

    void setPickingCallback(PickingCallback callback) { pickingCallback = std::move(callback); }
    void setUserShapeAddedCallback(UserShapeCallback callback) { userShapeAddedCallback = std::move(callback); }
    void setUserShapeRemovedCallback(UserShapeCallback callback) { userShapeRemovedCallback = std::move(callback); }
    void setCursorCallback(CursorCallback callback) { cursorCallback = std::move(callback); }
    void setShapeRefusedCallback(ShapeRefusedCallback callback) { shapeRefusedCallback = std::move(callback); }

    std::unique_ptr<OGL::Context> context;
    glm::ivec2 viewport{0, 0};
    std::unique_ptr<SceneGraph> sceneGraph;
    std::unique_ptr<PickingTarget> pickingTarget;
    IEventManager* activeEventManager = nullptr; // not owned
    std::unique_ptr<SelectionManager> selectionManager;
    std::unique_ptr<EditionManager> editionManager;
    std::unique_ptr<ColormapTextures> colormapTextures;
    std::unique_ptr<SceneContext> sceneContext;
    std::unique_ptr<IScene> scene;
    glm::ivec2 cursor{0, 0}; // framebuffer pixels, y downwards
    std::unique_ptr<ShapeDrawing> shapeDrawing; // exists from construction
    bool pickingPassRequested = true;
    std::unique_ptr<Extractor> extractor;
    std::unique_ptr<TransectTarget> transectTarget;
    bool showPickingBuffer = false;
    // Keys F, L and P: how the colour pass draws the data on the globe (0
    // filled, 1 outlines, 2 points). The globe itself, the picking and raw
    // passes and whatever is drawn after the globe view stay filled.
    int dataPolygonMode = 0;
    EditablePolygon* editedPolygon = nullptr; // not owned
    EditablePolyline* editionCopy = nullptr;  // not owned
    UserShapeCallback userShapeAddedCallback;
    UserShapeCallback userShapeRemovedCallback;
    CursorCallback cursorCallback;
    PickingCallback pickingCallback;
    // Told why a polygon finished with Shift+Enter was dropped.
    ShapeRefusedCallback shapeRefusedCallback;
    bool cameraMoved = false;

private:
    void reportCursor();
    void finishPolyline();
    void finishPolygon();
    // Drops the polygon being finished, saying why.
    void refusePolygon(const std::string& why);
    // Ends the running edition; false when it could not.
    bool endEdition();
    void startEdition(Pickable* object);
    // The edited polygon takes its copy's outline when it makes a polygon.
    void retriangulateEditedPolygon();
    // The shape finished last becomes the selection and the scene's news.
    void announceShape(Pickable* shape);
    // Takes a node and its entity out of the scene and destroys both.
    void destroyEntity(Pickable* entity);
    // No mode, handle node or edition keeps a pointer to an entity that goes.
    void forgetEntity(Pickable* entity);

    // The loaded data sets the scene shows; they arrive shared with the job
    // that carried them.
    std::map<const Pickable*, std::shared_ptr<DataSet>> _dataSets;
};

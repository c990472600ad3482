/*
 * Holds the earth scene: a unit-sphere globe, one camera, two manipulators that share that camera,
 * and the objects that compute what the camera sees. create must run before load, and sceneContext
 * must be set before load or any draw, because load builds on the visibility objects and the scene
 * graph. load wraps a textured Globe in a GranuleNode, puts it under the scene graph root and
 * records it as the context's globe node. Each pass copies the camera matrices into the context's
 * transforms and then walks the graph. Input and camera commands go to the active manipulator,
 * whose change callback leads to onCameraChanged.
 */
#include "globe/GlobeScene.h"

#include "data/Image.h"
#include "gl/Context.h"
#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/Texture.h"
#include "gl/Transforms.h"
#include "globe/Camera.h"
#include "globe/CameraManipulator.h"
#include "globe/DataSetVisibilityGlobe.h"
#include "globe/Ellipsoid.h"
#include "globe/Globe.h"
#include "globe/GlobeImageReader.h"
#include "globe/GlobeVisibility.h"
#include "globe/GranuleNode.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "globe/SphericalGeometry.h"
#include "globe/ThetaPhiManipulator.h"
#include "globe/TrackballManipulator.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <cstdlib>

namespace {

// Equal to 180/pi. It turns the radians from cartesianToLonLat into degrees, so 0.5 rad becomes
// about 28.65 degrees.
constexpr double kRadiansToDegrees = 57.29577951308232;

// The globe image, or a 2 x 2 magenta one when it cannot be read: a globe
// that failed to load must not look like an ocean.
OGL::Texture* globeTexture(OGL::Context* context, const std::string& path)
{
    // The texture object exists before the read is tried, so both the image and the fallback are
    // uploaded into the same object.
    OGL::Texture* texture = context->createTexture(2);
    texture->create();
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = nullptr;
    // An image beyond what the GPU holds in one texture would leave the globe
    // black; the reader refuses it from its header.
    const bool read = readGlobeImage(path, width, height, channels, pixels, context->getInteger(0));
    // On success the reader has handed over a heap buffer, which is released with std::free as
    // soon as allocate2D returns, so nothing may keep that pointer.
    if (read) {
        texture->allocate2D(width, height, channels, OGL::ComponentType::UnsignedByte, pixels);
        std::free(pixels);
    } else {
        Vorlanex::Image magenta;
        // Four RGB pixels at three bytes each make the twelve bytes a 2 by 2, three-channel image
        // needs.
        const unsigned char fill[12] = {255, 0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255};
        magenta.allocate(2, 2, 3, 1, fill);
        magenta.dataType = Vorlanex::Image::UInt8;
        magenta.filled = true;
        texture->allocateFromImage(magenta);
    }
    // Sampling is set after either branch, so the real image and the fallback sample alike.
    texture->setSampling(OGL::WrapMode::Repeat, OGL::FilterMode::Linear);
    return texture;
}

// The proxy cube the globe is ray-cast in.
OGL::Mesh* globeMesh(OGL::Context* context)
{
    // The eight corners of the cube from -1 to 1 on each axis, as x, y, z triples; the cube
    // encloses the whole unit sphere.
    static const float kCorners[24] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                                       -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
    // Counter-clockwise seen from inside the cube: with back faces culled only
    // the far faces are drawn, which cover the sphere from any camera outside it.
    static const uint32_t kIndices[36] = {0, 1, 2, 2, 3, 0, // z = -1
                                          4, 7, 6, 6, 5, 4, // z = +1
                                          0, 4, 5, 5, 1, 0, // y = -1
                                          3, 2, 6, 6, 7, 3, // y = +1
                                          0, 3, 7, 7, 4, 0, // x = -1
                                          1, 5, 6, 6, 2, 1}; // x = +1
    OGL::MeshDesc desc;
    // Eight vertices of three floats each, and 36 indices, which make twelve triangles: two for
    // each of the six faces.
    desc.positions = {8, 3, OGL::ComponentType::Float, kCorners};
    desc.indices = {36, 1, OGL::ComponentType::UnsignedInt, kIndices};
    desc.indexed = 1;
    return OGL::MeshBuilder::build(desc, context);
}

} // namespace

GlobeScene::GlobeScene() = default;

GlobeScene::~GlobeScene() = default;

void GlobeScene::create(OGL::Context* /*context*/)
{
    // The camera sits three globe radii from the centre on +X, looks at the origin and has +Z up.
    camera = std::make_unique<Camera>();
    camera->lookAt({3.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
    manipulators.clear();
    // The order is relied on elsewhere: lockZRotation takes index 0 as the trackball and index 1
    // as the theta-phi manipulator.
    manipulators.emplace_back(std::make_unique<TrackballManipulator>(camera.get()));
    manipulators.emplace_back(std::make_unique<ThetaPhiManipulator>(camera.get()));
    // Each callback captures this; the manipulators are owned by the scene, so they cannot call
    // back into a destroyed scene.
    for (auto& manipulator : manipulators)
        manipulator->cameraChangedCallback = [this] { onCameraChanged(); };
    activeManipulator = manipulators[0].get();
    globeVisibility = std::make_unique<GlobeVisibility>(camera.get());
    // Computed once here, so isVisible has a plane before the camera first moves.
    globeVisibility->update();
    // It gets no sceneContext until load, so onCameraChanged skips updateAll until then.
    dataSetVisibilityGlobe = std::make_unique<DataSetVisibilityGlobe>();
}

// The owner's callback runs first and globe visibility is recomputed next; the data-set visibility
// update comes last because it reads the new globe visibility.
void GlobeScene::onCameraChanged()
{
    if (cameraChangedCallback)
        cameraChangedCallback();
    globeVisibility->update();
    if (dataSetVisibilityGlobe->sceneContext != nullptr)
        dataSetVisibilityGlobe->updateAll();
}

void GlobeScene::load(OGL::Context* context, const std::string& worldMapPath)
{
    // The Globe takes the fallback-aware texture and the proxy cube, and is flagged both pickable
    // and loaded data.
    auto* globe = new Globe(Vorlanex::RenderableId(), Pickable::PickableFlag | Pickable::LoadedData,
                            globeTexture(context, worldMapPath), globeMesh(context));

    // Needs sceneContext with its scene graph; MapMain::loadScene assigns it just before calling
    // load.
    SceneGraph& sceneGraph = *sceneContext->sceneGraph;
    auto* node = new GranuleNode(globe);
    // Giving the node its own rendering makes GranuleNode bind the node's own renderers instead of
    // looking to a parent.
    node->rendering = std::make_unique<NodeRendering>();
    node->rendering->state = std::make_unique<RenderingState>();
    node->rendering->state->zIndex = 0.f;
    node->rendering->kind = RendererKind::Globe;
    node->rendering->mode = ColorMode::UniformColor;
    sceneGraph.assignRenderers(*node, RendererKind::Globe, ColorMode::UniformColor);
    sceneGraph.root->addChild(node);
    // Indexing by id lets drawColorOf, drawRawOf and MapMain reach the globe node.
    sceneGraph.nodeIndex.set(globe->id, node);
    sceneContext->globeNode = node;
    // _globe owns the Globe, while the node's entity pointer only borrows it.
    _globe.reset(globe);

    // From here on, camera changes also refresh the visibility of each data set.
    dataSetVisibilityGlobe->sceneContext = sceneContext;
    dataSetVisibilityGlobe->globeVisibility = globeVisibility.get();
}

// Each draw calls this first, because the camera may have moved since the last pass; the MVP
// multiplies projection, view and model so that the model transform applies first.
void GlobeScene::fillTransforms(OGL::Context* context)
{
    Transforms& t = *context->transforms;
    t.model = camera->model;
    t.view = camera->view;
    t.projection = camera->projection;
    t.inverseModel = glm::inverse(t.model);
    t.inverseView = glm::inverse(t.view);
    t.inverseProjection = glm::inverse(t.projection);
    t.modelViewProjection = t.projection * t.view * t.model;
    t.inverseModelViewProjection = glm::inverse(t.modelViewProjection);
    t.eye = camera->position();
}

void GlobeScene::drawColor(OGL::Context* context)
{
    fillTransforms(context);
    // Depth writes are switched off after MapMain::draw turned them on, so the graph walk draws
    // without writing depth.
    context->setDepthMask(false);
    sceneContext->sceneGraph->root->drawColor(context, &context->transforms->modelViewProjection);
}

void GlobeScene::drawRaw(OGL::Context* context)
{
    fillTransforms(context);
    context->setDepthMask(false);
    sceneContext->sceneGraph->root->drawRaw(context, &context->transforms->modelViewProjection);
}

void GlobeScene::drawPicking(OGL::Context* context)
{
    fillTransforms(context);
    context->setDepthMask(false);
    sceneContext->sceneGraph->root->drawPicking(context, &context->transforms->modelViewProjection);
}

// Draws only the node with this id and leaves the caller's depth mask as it is.
void GlobeScene::drawColorOf(OGL::Context* context, const Vorlanex::RenderableId& id)
{
    fillTransforms(context);
    sceneContext->sceneGraph->drawColorOf(context, id, &context->transforms->modelViewProjection);
}

void GlobeScene::drawRawOf(OGL::Context* context, const Vorlanex::RenderableId& id)
{
    fillTransforms(context);
    sceneContext->sceneGraph->drawRawOf(context, id, &context->transforms->modelViewProjection);
}

// The mvp argument is unused; the matrices always come from the camera, and pass 1 also draws the
// globe node raw when there is one.
void GlobeScene::updateTransforms(OGL::Context* context, const glm::mat4* /*mvp*/, int pass)
{
    fillTransforms(context);
    if (pass == 1 && sceneContext->globeNode != nullptr)
        sceneContext->globeNode->drawRaw(context, &context->transforms->modelViewProjection);
}

float GlobeScene::metersPerPixel(const glm::ivec2& viewport)
{
    // The point facing the camera is (1, 0, 0) in world space.
    return ::metersPerPixel(camera->projection * camera->view, glm::mat4(1.f), viewport.x, viewport.y);
}

bool GlobeScene::screenToGlobe(const glm::ivec2& viewport, const glm::ivec2& position, glm::vec3& point)
{
    // Applying the manipulator's orientation after the view puts the hit point in the globe's
    // model space, since the manipulator turns the globe rather than the camera.
    glm::mat4 viewModel = camera->view * glm::mat4_cast(activeManipulator->orientation);
    return CameraManipulator::screenToSphere(viewport, position.x, position.y, point, viewModel, *camera);
}

void GlobeScene::resize(const glm::ivec2& size)
{
    // Every manipulator gets the new size, not only the active one, so a switch in lockZRotation
    // finds the correct viewport.
    for (auto& manipulator : manipulators)
        manipulator->viewport = size;
    camera->setPerspective(size.x, size.y);
}

bool GlobeScene::onKey(int /*key*/, int /*scancode*/, int /*action*/, int /*mods*/)
{
    // The scene handles no keys; MapMain::onKey runs its own bindings.
    return false;
}

bool GlobeScene::onMouseButton(int button, int action, int mods)
{
    return activeManipulator->onMouseButton(button, action, mods);
}

bool GlobeScene::onCursorPos(int x, int y)
{
    return activeManipulator->onCursorPos(x, y);
}

bool GlobeScene::onScroll(double dx, double dy)
{
    return activeManipulator->onScroll(dx, dy);
}

void GlobeScene::lookAtLonLat(const glm::vec2& lonLat, int mode)
{
    // Any mode other than 0 leaves the camera unchanged.
    if (mode != 0)
        return;
    activeManipulator->lookAt(lonLatToCartesian(lonLat.x, lonLat.y));
}

void GlobeScene::zoomIn()
{
    // A zoom step is one scroll notch: dy +1 zooms in and -1 zooms out.
    activeManipulator->onScroll(0.0, 1.0);
}

void GlobeScene::zoomOut()
{
    activeManipulator->onScroll(0.0, -1.0);
}

void GlobeScene::setDistance(float radii)
{
    activeManipulator->setDistance(radii);
}

float GlobeScene::getDistance()
{
    return activeManipulator->getDistance();
}

glm::vec2 GlobeScene::globeToLonLat(const glm::vec3& point)
{
    // Widened to double for the scaling; for example (0, 1.5708) rad becomes about (0, 90)
    // degrees.
    return glm::vec2(glm::dvec2(cartesianToLonLat(point)) * kRadiansToDegrees);
}

void GlobeScene::updateVisibility(OGL::Context* /*context*/, const glm::uvec2& /*viewport*/)
{
    // The visible area follows every camera change already.
}

void GlobeScene::resetCamera()
{
    activeManipulator->reset();
    // The callback is called directly, so visibility and the owner's picking request follow the
    // reset; it was set for every manipulator in create.
    activeManipulator->cameraChangedCallback();
}

void GlobeScene::alignNorth()
{
    activeManipulator->alignNorth();
}

void GlobeScene::lockZRotation(bool lock)
{
    GlobeManipulator* trackball = manipulators[0].get();
    GlobeManipulator* thetaPhi = manipulators[1].get();
    GlobeManipulator* previous = activeManipulator;
    // Each branch runs only when it changes the manipulator, and it carries the distance and the
    // point facing the camera over to the one taking control.
    if (lock && activeManipulator != thetaPhi) {
        float distance = trackball->getDistance();
        // The camera stays on +X, so the model-space point facing it is (1, 0, 0) turned back by
        // the inverse orientation; with the identity orientation it is (1, 0, 0) itself.
        glm::vec3 facing = glm::inverse(trackball->orientation) * glm::vec3(1.f, 0.f, 0.f);
        thetaPhi->distance = distance;
        // The new distance is applied to the camera before lookAt turns the globe.
        thetaPhi->updateCamera();
        thetaPhi->lookAt(facing);
        activeManipulator = thetaPhi;
    } else if (!lock && activeManipulator != trackball) {
        trackball->distance = thetaPhi->getDistance();
        trackball->updateCamera();
        // The trackball takes over the exact orientation, so unlocking does not move the view.
        trackball->orientation = thetaPhi->orientation;
        activeManipulator = trackball;
    }
    // Only the active manipulator follows the cursor: the next zoom of the
    // other one needs to know where the cursor is.
    activeManipulator->lastCursor = previous->lastCursor;
    activeManipulator->cursorSeen = previous->cursorSeen;
}

void GlobeScene::setLonLat(float longitude, float latitude)
{
    activeManipulator->setLonLat(longitude, latitude);
}

void GlobeScene::dataSetVisibility(DataSet* dataSet)
{
    // MapMain calls this only for data sets drawn as streamlines.
    dataSetVisibilityGlobe->updateDataSet(dataSet);
}

bool GlobeScene::isVisible(const glm::vec3& point)
{
    return globeVisibility->isVisible(point);
}

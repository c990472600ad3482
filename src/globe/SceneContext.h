#pragma once

#include "globe/RenderableIdIndex.h"

#include <mutex>

class AnchorPoolNode;
class ColormapTextures;
class Node;
class Pickable;
class PickingTarget;
class SceneGraph;

// The entities of the scene by their own id. The main thread is the only
// writer; the data worker asks whether a renderable is shown, so writes and
// that question take the lock.
class EntityIndex : public RenderableIdIndex<Pickable*> {
public:
    mutable std::mutex mutex;
};

// What the scene needs of the 3-D engine facade.
struct SceneContext {
    PickingTarget* pickingTarget = nullptr;
    SceneGraph* sceneGraph = nullptr;
    EntityIndex index; // entities are not owned by the index
    ColormapTextures* colormapTextures = nullptr;
    Node* globeNode = nullptr;
    AnchorPoolNode* anchorNode = nullptr;
};

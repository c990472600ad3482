#include "globe/PickingIds.h"

#include "gl/Buffer.h"
#include "gl/Sync.h"
#include "globe/Pickable.h"
#include "globe/PickingTarget.h"

PickingIds::~PickingIds()
{
    // Objects that outlive the registry must not call back into it.
    for (auto& [id, pickable] : registry)
        pickable->_registry = nullptr;
}

void PickingIds::assign(Pickable* pickable)
{
    // Ids beyond 24 bits cannot be told apart by colour; they keep counting
    // but share a colour with a lower id, which the registry then answers.
    auto id = static_cast<uint32_t>(nextId);
    nextId += 1;
    pickable->pickingColor = glm::vec3(static_cast<float>(id & 255u) / 255.f,
                                       static_cast<float>((id >> 8) & 255u) / 255.f,
                                       static_cast<float>((id >> 16) & 255u) / 255.f);
    if (pickable->_registry != nullptr && pickable->_registry != this)
        pickable->_registry->forget(pickable);
    else if (pickable->_registry == this)
        registry.erase(pickable->pickingId);
    pickable->pickingId = id;
    pickable->_registry = this;
    registry[id] = pickable;
}

void PickingIds::forget(Pickable* pickable)
{
    auto found = registry.find(pickable->pickingId);
    if (found != registry.end() && found->second == pickable)
        registry.erase(found);
    pickable->_registry = nullptr;
}

bool PickingIds::resolve(PickingTarget& target, Pickable*& out)
{
    if (!target.pending)
        return false;
    if (!target.fence->isSignaled(0))
        return false;
    target.pixelPack->bind();
    const auto* rgb = static_cast<const uint8_t*>(target.pixelPack->map(OGL::BufferAccess::ReadOnly));
    uint32_t id = 0;
    if (rgb != nullptr)
        id = uint32_t{rgb[0]} | uint32_t{rgb[1]} << 8 | uint32_t{rgb[2]} << 16;
    target.pixelPack->unmap();
    target.pixelPack->unbind();
    auto found = registry.find(id);
    out = found != registry.end() ? found->second : nullptr;
    target.pending = false;
    target.fence->release();
    return true;
}

#pragma once

#include <cstdint>
#include <map>

class Pickable;
class PickingTarget;

// Gives every pickable object a 24-bit id drawn as its colour, and finds the
// object again from the colour read back under the cursor.
class PickingIds {
public:
    PickingIds() = default;
    ~PickingIds();
    PickingIds(const PickingIds&) = delete;
    PickingIds& operator=(const PickingIds&) = delete;

    void assign(Pickable* pickable);
    // Called by a pickable that is destroyed.
    void forget(Pickable* pickable);
    // Collects the read-back of the pending request once its fence has
    // signalled: true with out the object under the pixel (null for the
    // background or an unknown colour); false while nothing is ready.
    bool resolve(PickingTarget& target, Pickable*& out);

    int32_t nextId = 1;
    // Not owned.
    std::map<uint32_t, Pickable*> registry;
};

#pragma once

// What a hold slot tells its observers, in slot order: an occupant came (`full`: the slot is
// now full), an occupant left (`wasFull`: it was full before), and the slot was emptied at once
// (each ejected occupant was reported as removed first).

class Entity;
class HoldSlot;

class IHoldSlotObserver
{
public:
    virtual ~IHoldSlotObserver() = default;
    virtual void OnEntityAdded(HoldSlot& slot, Entity* entity, bool full) = 0;
    virtual void OnEntityRemoved(HoldSlot& slot, Entity* entity, bool wasFull) = 0;
    virtual void OnSlotCleared(HoldSlot& slot) = 0;
};

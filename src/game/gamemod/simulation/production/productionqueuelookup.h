#pragma once

// Where an owner's production queue lives: an entity's ProductionQueueExt and a squad's
// SquadProductionQueueExt here; a player's queue is kept by the game-mod player, whose world
// installs the lookup that knows it.

#include <cstddef>

#include "engine/corvane/target/ownerpointer.h"

class ProductionQueue;
class PropertyBagGroup;

class ProductionQueueLookup
{
public:
    virtual ~ProductionQueueLookup() = default;
    // The entity's or squad's queue extension; null for any other owner and an owner without one.
    virtual const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const;

    static const ProductionQueueLookup& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(const ProductionQueueLookup* lookup);
};

const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner);
// The upgrade items (kinds 0, 2 and 4) of the upgrade queued at the producer; false when the
// producer has no queue.
bool CountQueuedUpgrades(const ConstOwnerPointer& producer, const PropertyBagGroup* upgrade,
                         size_t& count);

#pragma once

// The production queues of every owner, answered by the game-mod world: a player's own queue
// (kept by the game-mod player) besides the entity and squad queue extensions. The world
// installs its lookup while it lives.

#include "game/gamemod/simulation/production/productionqueuelookup.h"

class ModProductionQueueLookup : public ProductionQueueLookup
{
public:
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override;
};

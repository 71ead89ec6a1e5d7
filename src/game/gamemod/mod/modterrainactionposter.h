#pragma once

// The terrain action poster of a match: simulation starts and stops go to the match's terrain
// actor queue, started under ids of the world's own counter (ModWorld::TakeTerrainActionID),
// with the flag 1 and fog-of-war tracking, without delay.

#include "game/gamemod/simulation/animator/terrainactionposter.h"

class TerrainActorQueue;

class ModTerrainActionPoster final : public TerrainActionPoster
{
public:
    explicit ModTerrainActionPoster(TerrainActorQueue& queue) : m_queue(queue) {}

    uint32_t PostStartAction(dca::Key action, const Math::Matrix43f& transform,
                             const Player* owner) override;
    void PostStopAction(uint32_t id) override;

private:
    TerrainActorQueue& m_queue;
};

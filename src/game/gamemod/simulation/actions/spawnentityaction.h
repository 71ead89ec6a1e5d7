#pragma once

// The running action of a timed entity spawn: it lives for the description's duration in ticks
// while the spawned entity exists, and the spawned entity goes with it (despawned and deleted)
// when it ends, is stopped with its group, or is cleared.
//
// Saved state: the tick counter and the spawned entity's id (0 when it is gone).

#include <cstdint>

#include "game/gamemod/simulation/actions/core/action.h"

class Entity;
class SpawnEntityActionInfo;

class SpawnEntityAction final : public Action
{
public:
    SpawnEntityAction(const Target& owner, const Target& target, const SpawnEntityActionInfo& info,
                      uint32_t spawnedID, int32_t ticks);
    ~SpawnEntityAction() override;

    void Stop() override {}
    bool Update() override;
    // Whether the spawned entity still exists.
    bool IsAlive() const override;
    const char* GetName() const override { return "SpawnEntityAction"; }
    void SaveState(fs::Chunky& chunky) const override;
    // The spawned entity stays in the world.
    void Abandon() override { m_spawnedID = 0; }

    Entity* GetSpawned() const;
    int32_t GetTicks() const { return m_ticks; }

private:
    const SpawnEntityActionInfo& m_info;
    uint32_t m_spawnedID;
    int32_t m_ticks;
};

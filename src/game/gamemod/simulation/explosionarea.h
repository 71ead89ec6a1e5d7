#pragma once

// The game world's explosion manager: the swept area effects that run over several steps,
// hitting each entity once as the sweep passes over it. Every swept effect started takes the
// next id of the area-effect counter (the first is 1); the world advances the running ones once
// per step and drops those whose sweep is over. Simulation thread.
//
// The sweep's area search and the hits it applies come with the weapons' area effects; this
// holds the running effects, their handled entities and the sync token.

#include <cstdint>
#include <memory>
#include <vector>

class CRCBlock;

class ExplosionArea
{
public:
    // One swept effect.
    struct AnimatedExplosion
    {
        uint32_t id = 0;
        int32_t elapsedTicks = 0;
        int32_t sweepDuration = 0;              // ticks
        std::vector<uint32_t> handledEntities;  // ids already hit, in hit order
    };

    // Starts a swept effect of that many ticks; its id.
    uint32_t StartAnimatedExplosion(int32_t sweepDuration);
    // Records a hit of the effect on the entity; false when it was hit already or the effect
    // is not running.
    bool MarkHandled(uint32_t effectId, uint32_t entityId);

    // One step: every running effect ages a tick; those at the end of their sweep go.
    void Update();

    uint32_t GetAreaEffectCount() const { return m_areaEffectCount; }
    const std::vector<std::shared_ptr<AnimatedExplosion>>& GetRunning() const { return m_running; }

    // "NrAreaEffects"; the detailed form adds, per running effect in start order, the section
    // "AnimatedExplosion" with "NrHandledEntities".
    void GetSyncToken(CRCBlock& block, bool detailed) const;

private:
    uint32_t m_areaEffectCount = 0;
    std::vector<std::shared_ptr<AnimatedExplosion>> m_running;  // start order
};

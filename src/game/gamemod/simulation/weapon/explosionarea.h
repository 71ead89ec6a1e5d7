#pragma once

// The game world's explosion manager: the swept area effects that run over several steps,
// hitting each entity once as the sweep passes over it. Every swept effect started takes the
// next id of the area-effect counter (the first is 1); the world advances the running ones once
// per step: each step searches its own slice of the sweep and the previous one, hits the
// entities not yet handled, and the effect goes when its sweep is over. The world installs its
// manager while it exists. The counter and the running effects are saved (chunk "EXPL",
// docs/formats/gameworld.md), so a resumed match sweeps on as the uninterrupted one does.
// Simulation thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class CRCBlock;
class Entity;
class PropertyBagGroup;
class WeaponBag;

namespace fs
{
class Chunky;
}

class ExplosionArea
{
public:
    // One swept effect. Entities are kept by id, so one destroyed meanwhile resolves as none.
    struct AnimatedExplosion
    {
        Target aimTarget;
        std::vector<uint32_t> handledEntities;  // ids already hit, in hit order
        uint32_t sourceID = 0;                  // the projectile; 0 for none
        uint32_t attackerID = 0;                // 0 for none
        Math::Vector3f centre;
        Math::Vector3f direction;
        int32_t hardpointIndex = -1;  // the weapon's that started it; -1 for none
        Math::Vector3f origin;
        const WeaponBag* weaponBag = nullptr;
        // The weapon blueprint the bag belongs to, which a save names; null for a bare bag,
        // whose effect then loads without one and hits nothing.
        const PropertyBagGroup* weaponGroup = nullptr;
        int32_t elapsedTicks = 0;
        uint32_t id = 0;
        float outerRadius = 0.0f;
        int32_t sweepDuration = 0;  // ticks
    };

    static constexpr uint32_t kSaveVersion = 1;
    // Limits of a saved record.
    static constexpr uint32_t kMaxSavedEffects = 4096;
    static constexpr uint32_t kMaxSavedHandled = 65536;
    static constexpr int32_t kMaxSavedSweepTicks = 100000;

    ~ExplosionArea();

    // The installed manager; null when none is.
    static ExplosionArea* Current();
    static void Install(ExplosionArea* manager);

    // Starts a swept effect: takes the next id and appends the record; its id.
    uint32_t StartAnimatedExplosion(const std::shared_ptr<AnimatedExplosion>& effect);
    // A bare effect of that many ticks that hits nothing (tests of the bookkeeping).
    uint32_t StartAnimatedExplosion(int32_t sweepDuration);
    // Records a hit of the effect on the entity; false when it was hit already or the effect
    // is not running.
    bool MarkHandled(uint32_t effectId, uint32_t entityId);
    bool IsRunning(uint32_t effectId) const;

    // One step: every running effect sweeps its slice, ages a tick, and goes at its end.
    void Update();

    uint32_t GetAreaEffectCount() const { return m_areaEffectCount; }
    const std::vector<std::shared_ptr<AnimatedExplosion>>& GetRunning() const { return m_running; }

    // "EXPL": the counter, then each running effect in start order. Load resolves the weapon
    // blueprints by id among the loaded ones and changes nothing unless the whole record is
    // sound: throws fs::Chunky::Exception on a damaged, cut or out-of-range record.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

    // "NrAreaEffects"; the detailed form adds, per running effect in start order, the section
    // "AnimatedExplosion" with "NrHandledEntities".
    void GetSyncToken(CRCBlock& block, bool detailed) const;

private:
    void Sweep(AnimatedExplosion& effect);

    uint32_t m_areaEffectCount = 0;
    std::vector<std::shared_ptr<AnimatedExplosion>> m_running;  // start order
};

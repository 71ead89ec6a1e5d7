#pragma once

// A mine (entity extension 24, on entities whose blueprint has "mine_ext"). Once it is built
// and its initial delay has run out it looks every step for enemy units within its detonation
// radius ("detonate_radius"); when it finds one while it is concealed it sets off the area
// effects of all its weapons at its own position and dies. A revealed mine does not go off. The
// delay left is saved (chunk "MINE"), so a resumed match arms the mine on the same tick as the
// uninterrupted one.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;

class MineExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;
    // The longest "initial_delay_seconds" a blueprint may give.
    static constexpr float kMaxDelaySeconds = 10000.0f;

    explicit MineExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    static MineExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "MineExt"; }
    void OnEvent(const SimEvent& event) override;
    // The base's entries, then "Type: MineExt" with "Initial Delay".
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Alive with no delay left; then either its health fraction is exactly 0 or it is not
    // under construction.
    bool CanDetonate() const;
    // When it can: the area effect of every weapon (none while under construction) and its
    // death, invulnerability or not. A mine without weapons stays.
    void Detonate();

    // Ticks left before it can go off.
    uint32_t GetInitialDelay() const { return m_initialDelay; }

private:
    // The enemy units in its radius, mines and structures left out, nearest first.
    bool HasTriggerCandidate() const;

    uint32_t m_initialDelay = 0;
};

// Entities the mines' trigger search passes over: mines themselves and structures.
bool IsIgnoredByMines(const Entity& entity);

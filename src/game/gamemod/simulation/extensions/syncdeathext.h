#pragma once

// The victim's side of a synchronised kill (entity extension 35, on entities with
// "syncdeath_ext"): the dynamics override that holds the victim where the kill's animation puts
// it, and the throw at the kill's release. The override never ends by itself: the kill removes
// it at its end (a victim left held would lie there for ever), or the knock-back of the throw
// takes its place. The extension keeps no other state and writes nothing to the sync log of its
// own (the installed override appears in the dynamics' token); a saved game keeps whether the
// victim is held and holds it again.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"

struct SyncKillInfo;

// Holds the entity still: finished only when the entity has no ground dynamics or another
// override took the slot. Its token is the base's alone.
class SyncKillDynamicsOverride final : public DynamicsOverride
{
public:
    using DynamicsOverride::DynamicsOverride;
    bool IsFinished() const override;
};

class SyncDeathExt : public EntityExtension
{
public:
    explicit SyncDeathExt(EntityController& controller);
    ~SyncDeathExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    static SyncDeathExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SyncDeathExt"; }

    // Installs the override (the slot cleared first, then set); nothing without ground dynamics.
    void BeginSyncDeath();
    // Takes the override out of the slot when it is still there.
    void EndSyncDeath();
    bool IsHoldingEntity() const;
    const SyncKillDynamicsOverride& GetOverride() const { return m_override; }

    // Version 2: "SDTH" with whether the victim is held (version 1 kept nothing: not held).
    uint32_t GetSaveVersion() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The throw of a released victim: its knock-back state (entity state 15) flies it to the
    // destination with the kind's throw data. A victim that died in the kill gets its death
    // command again when the throw ends, so that its corpse is finished; a living one (an
    // unconscious or invincible victim) does not. False without a knock-back state.
    static bool StartSyncDeathKnockback(Entity& victim, const Math::Vector3f& destination,
                                        const SyncKillInfo& kind);

private:
    SyncKillDynamicsOverride m_override;
};

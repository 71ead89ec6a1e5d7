#pragma once

// The running artillery attack: on its first update it turns the owner towards the target, puts
// the artillery weapon in manual fire at the target position for the salvos and observes the
// weapon's hardpoint; each shot restarts the fire timeout, and the state finishes on the last
// shot, when manual fire ends, the hardpoint changes, the weapon is disabled or the timeout runs
// out. A timeout with nothing fired during a squad ability marks that ability triggered.
//
// The hardpoint is held by the owner's id and the hardpoint's index, looked up again at each
// use: when the owner or its combat extension is destroyed first, the destructor has nothing to
// give back. Otherwise the destructor always gives the weapon back (manual fire ended, or left
// holding fire when it was in manual fire before).
//
// A saved game keeps the state (SaveState); a restored one that was attached observes the
// hardpoint again at once, so the owner's combat extension must be loaded before it.
//
// Sync token "ArtilleryAttackActionState": the target, the owner, "TargetPos x/y/z",
// "Has Fired", "State", "AttachedToHardPoint", "FireTimeoutTicks".

#include <cstdint>

#include "engine/corvane/controller/modevent.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/actionstate.h"

class ArtilleryAttackAction;
class Entity;
class Weapon;
class WeaponHardPoint;

class ArtilleryAttackActionState final : public ActionState, public ModEventObserver
{
public:
    enum Phase : int32_t
    {
        P_NotFired = 0,
        P_Firing = 1,
        P_Finished = 2,
    };
    static constexpr uint32_t kObservedEvents = 0x78000u;

    ArtilleryAttackActionState(const Target& owner, const Target& target,
                               const ArtilleryAttackAction& info, int32_t hardpointIndex);
    ~ArtilleryAttackActionState() override;

    bool Update() override;
    void OnModEvent(const ModEvent& event) override;
    const char* GetName() const override { return "ArtilleryAttackActionState"; }
    int32_t GetEffectState() const override { return m_hasFired ? ES_Taken : ES_NotYet; }
    void GetSyncToken(CRCBlock& block) const override;
    // Saved games: the target position, has fired, the phase, the hardpoint's index, attached,
    // whether the weapon was in manual fire before, the fire timeout. ReadState reads
    // everything before it changes anything; damaged data throws fs::Chunky::Exception.
    void SaveState(fs::Chunky& chunky) const override;
    void ReadState(fs::Chunky& chunky);
    // Stops observing the hardpoint; its end leaves the weapon as it stands.
    void Abandon() override;

    int32_t GetPhase() const { return m_phase; }
    bool HasFired() const { return m_hasFired; }
    bool IsAttached() const { return m_attached; }
    int32_t GetFireTimeoutTicks() const { return m_fireTimeout; }

private:
    Entity* GetOwnerEntity() const;
    WeaponHardPoint* GetHardPoint() const;
    bool Fire();
    void Finish();
    void Detach();

    Math::Vector3f m_targetPosition;
    const ArtilleryAttackAction& m_info;
    bool m_hasFired = false;
    int32_t m_phase = P_NotFired;
    uint32_t m_ownerID = 0;
    int32_t m_hardpointIndex = 0;
    bool m_attached = false;
    bool m_weaponWasInManualFire = false;
    int32_t m_fireTimeout = 0;
    // Set while a saved state is read: one refused leaves the weapon as it is when it goes.
    bool m_holdsNothing = false;
};

// The combat tuning's accessory weapon fire timeout in ticks (100 without tuning).
int32_t GetArtilleryFireTimeout();

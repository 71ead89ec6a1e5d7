#pragma once

// Close combat bookkeeping (entity extension 32, on entities with "melee_ext" and
// "combat_ext"): the melee target, the entities that chose this one as theirs (its attackers),
// the targets the squad's melee logic told it to ignore, and the charge: a rush at an enemy
// within charge range, as a leap when the blueprint can leap, with action lists at its start
// and at contact, a cooldown counted from its start and a limit of 50 ticks. The melee states
// decide whom to fight; the extension's own step only advances a running charge and steers a
// leap to land beside the target.
//
// Contact is a ring around the contact distance s: within s ± tolerance. A tolerance above s
// leaves no inner edge (the inner radius is never below 0), so an overlapping target counts.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/target/groupobs.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/queries/meleerecord.h"

class Entity;
class MeleeExtInfo;

class MeleeExt : public EntityExtension, public MeleeRecord
{
public:
    static constexpr int32_t kChargeTicksLimit = 50;
    static constexpr float kChargeContactTolerance = 0.8f;
    static constexpr float kNoRangeOverride = -1.0f;
    static constexpr uint32_t kJumpEnableSquadModifier = 9;

    explicit MeleeExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    static MeleeExt* Of(const Entity& entity);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "MeleeExt"; }
    // Events 1 and 2 let go of the attackers; 4 advances the charge.
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    // "MLEX": attackers, ignored targets, the target, the charge clock and flags, the range
    // override and the charge's running actions (those with a saved form).
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;
    std::string GetDebugString() const override;

    // MeleeRecord
    bool IsMeleeTargetInStrikeRange() const override { return IsInMeleeContact(-1.0f, nullptr); }
    float GetWeaponSkill() const override;
    const Entity* GetMeleeTarget() const override;
    const std::vector<uint32_t>& GetMeleeAttackers() const override { return GetAttackers(); }

    // Target and attackers
    void SetTarget(Entity* target, bool fromAttackers);
    Entity* GetTarget() const;
    bool IsTargetFromAttackers() const { return m_targetFromAttackers; }
    void ClearTargetFromAttackers() { m_targetFromAttackers = false; }
    const std::vector<uint32_t>& GetAttackers() const { return m_attackers.GetIDs(); }
    void AddIgnoredTarget(const Entity& entity);
    void ClearIgnoredTargets() { m_ignoredTargets.Clear(); }
    bool IsIgnoredTarget(uint32_t entityID) const { return m_ignoredTargets.Has(entityID); }
    // The first attacker standing at the sum of the two base sizes, within the fudge factor.
    Entity* FindAttackerInContact() const;
    bool IsAnyAttackerCharging() const;

    // Contact: a negative tolerance is the combat tuning's "melee_movement_fudge_factor".
    bool IsInMeleeContact(float tolerance, bool* tooClose) const;

    // The charge
    bool CanCharge() const;
    float GetChargeRange() const;
    void SetChargeRangeOverride(float range) { m_chargeRangeOverride = range; }
    bool CanChargeAt(const Entity* target) const;
    bool CanLeapTo(const Math::Vector3f& point) const;
    // The straight line of cells from the entity to the target (both ends kept on the grid)
    // has the entity's footprint of clearance on its pathing layer all the way; true without a
    // map or pathing params.
    bool IsLeapLineClear(const Entity& target) const;
    bool StartCharge(Entity& target);
    void UpdateCharge();
    void StopCharge();
    bool IsCharging() const { return m_charging; }
    int32_t GetChargeCooldownTick() const { return m_chargeCooldownTick; }
    const ActionUpdater& GetChargeActions() const { return m_chargeActionUpdater; }

private:
    const MeleeExtInfo* Info() const;
    void SteerLeap();

    EntityGroupObs m_attackers;
    EntityGroupObs m_ignoredTargets;
    uint32_t m_targetID = 0;
    ActionUpdater m_chargeActionUpdater;
    int32_t m_chargeCooldownTick = 0;
    int32_t m_lastChargeTick = 0;
    bool m_charging = false;
    bool m_disabledRangeWeapon = false;
    float m_chargeRangeOverride = kNoRangeOverride;
    bool m_targetFromAttackers = false;
};

// The base size of the entity's "melee_ext" (that of "small" without one).
float GetEntityMeleeBaseSize(const Entity& entity);
// The distance at which two entities meet in melee: the entity's base size (that of "small"
// without one) plus the target's (none without one).
float GetMeleeContactDistance(const Entity& entity, const Entity& target);
// The squared planar distance from the point to the target: to its centre when it has a
// "melee_ext", else to its footprint box as the melee approach sees it (a moving target's box
// from its size).
float DistanceSqToEntityOrPoint(const Entity& target, const Math::Vector2f& point, bool toCentre);

#pragma once

// What makes an entity fight (on every entity with "combat_ext"): it owns the entity's weapon
// hardpoints and the list of the weapons mounted on them now, keeps the attack target and a
// locked target (a weapon action's, which overrides it while set) and hands them to the
// weapons, decides each tick whether the entity may fire at all (execution, posture, the ticks
// after a pivot or a posture change whose transition sets "weapon_pause") and whether its melee
// or its ranged weapons are live,
// drops targets that are no longer valid, and turns an idle entity towards its weapon's target
// through a face order made inside the step (queued with the world, never recorded or sent).
//
// Attack orders log the control markers "CST0" (attack), "CST1" (forced attack) and "CST2"
// (default action). Saved as the folder "CBEX" 2002 (docs/formats/controllers.md): the primary
// target with its kind and object, "CBED" 2002, "CBSD" 2001 and each hardpoint's "WPHP".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"
#include "game/gamemod/simulation/weapon/weapon.h"

class Entity;
class Squad;
class WeaponHardPoint;
class WorldCommand;

class CombatExt : public EntityExtension, public ModEventObserver, public CombatWeaponsRecord
{
public:
    static constexpr uint32_t kSaveVersion = 2002;
    static constexpr uint32_t kDataVersion = 2001;
    // "CBED" with the melee, disabled and suspended switches and the overrides (2001 without).
    static constexpr uint32_t kSwitchesVersion = 2002;
    // "CBTG" with the locked target and the forced weapon after the primary target (1 without).
    static constexpr uint32_t kTargetVersion = 2;
    // The notices it hears: weapon change, locomotion change, pivot start.
    static constexpr uint32_t kModEventMask = 0x430;
    // The auto-face step runs on ticks where (entity id + tick) is a multiple of this.
    static constexpr uint32_t kAutoFacePeriod = 7;

    explicit CombatExt(EntityController& controller);
    ~CombatExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "CombatExt"; }
    void OnEvent(const SimEvent& event) override;
    void OnModEvent(const ModEvent& event) override;
    bool PerformCommand(const WorldCommand& command) override;
    uint32_t DefaultCommand(const Entity* entity, const Math::Vector3f& position) const override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Hardpoints (built on creation-finished and at load; the ones present stay)
    void BuildHardpoints();
    void UpdateHardpoints();
    size_t GetHardpointCount() const { return m_hardpoints.size(); }
    // The hardpoint at a position of the list (below GetHardpointCount), in list order.
    WeaponHardPoint* GetHardpointAt(size_t position) const { return m_hardpoints[position].get(); }
    WeaponHardPoint* FindHardpoint(int32_t index) const;
    WeaponHardPoint* GetPrimaryHardpoint() const { return FindHardpoint(0); }
    // The first hardpoint whose current weapon is enabled and melee (or not melee).
    WeaponHardPoint* FindMeleeHardpoint() const;
    WeaponHardPoint* FindRangedHardpoint() const;

    // Targets
    const Target& GetPrimaryTarget() const { return m_primaryTarget; }
    const Target& GetLockedTarget() const { return m_lockedTarget; }
    void SetTarget(const Target& target, bool locked, bool forced);
    void PropagateTarget(const Target& target, bool locked, bool forced);
    void ClearTargets();
    void ClearForcedTarget();
    // The current weapon's target or actual target; else the locked, else the primary target.
    Target GetTarget() const;
    // The current weapon's actual target when set, else null.
    const Target* GetCurrentWeaponTarget() const;
    // Drops invalid targets, then runs the hardpoints (nothing during a knock-back).
    void ValidateTargets();

    // Weapons
    // The hardpoints' current weapons, in the order they were mounted (not owned).
    const std::vector<Weapon*>& GetActiveWeapons() const { return m_activeWeapons; }
    // Mounts weapons without hardpoints (for callers that make weapons themselves); the melee
    // and ranged weapons follow the list.
    void SetActiveWeapons(std::vector<Weapon*> weapons);
    Weapon* GetMeleeWeapon() const { return m_meleeWeapon; }
    Weapon* GetRangedWeapon() const { return m_rangedWeapon; }
    // While set, the current weapon whatever the fight (null: none).
    void SetForcedWeapon(Weapon* weapon) { m_forcedWeapon = weapon; }
    Weapon* GetForcedWeapon() const { return m_forcedWeapon; }
    // The forced weapon, else melee while the squad fights in melee stance, or while it is
    // under melee attack and the melee weapon is live; else the ranged weapon.
    Weapon* GetCurrentWeapon() const override;
    // Answered without choosing the current weapon (which resolves the squad's stance) when
    // none of the weapons it can be ignores relationships.
    bool CurrentWeaponIgnoresRelationship() const override;
    float GetMaxWeaponRange() const override;
    // CombatWeaponsRecord: the hardpoints in order with their current weapons (the mounted
    // list by hardpoint index for weapons mounted without hardpoints), and the target.
    size_t GetHardpointRecordCount() const override;
    Hardpoint GetHardpointRecord(size_t index) const override;
    Target GetAttackTarget() const override { return GetTarget(); }
    // The mounted weapons with a set-up or tear-down time: torn down at once (`flag` set),
    // else allowed to set up (mode 1), else held torn down (they tear down and stay packed).
    void SetSetupWeaponsMode(int32_t mode, int32_t flag) override;
    float GetCurrentWeaponMaxRange() const;
    float GetCurrentWeaponMinRange() const;
    void RefreshStanceWeapons();
    // Every hardpoint's disabled flag, passed to its weapon; AreWeaponsDisabled answers the
    // last value given.
    void SetWeaponsDisabled(bool disabled);
    bool AreWeaponsDisabled() const { return m_weaponsDisabled; }
    // Melee weapons disabled when ranged, the others when not.
    void SetRangedMode(bool ranged);
    void SetExecuteEnabled(bool enabled);
    // Marks the melee (stance 1) or the ranged weapon as the stance weapon.
    void SetStanceWeapon(int32_t stance);
    void SetAllWeaponsActive(bool active);
    void DisableCombat();
    void EnableCombat();
    // A weapon of the first ranged hardpoint, not an accessory, allows "attack_ground".
    bool CanAttackGround() const;
    // Melee weapons striking (states 6 to 8) stop after the strike; the others are disabled.
    void StopMeleeWeapons();
    // Once the melee state has ended: the melee weapons the stop switched off are switched on
    // again and none waits to pause after its swing (the melee flag, cleared, keeps their
    // hardpoints off), so the entity keeps its melee weapon for the next melee order.
    void RestoreStoppedMeleeWeapons();
    // No mounted melee weapon is enabled.
    bool AreMeleeWeaponsDisabled() const;
    // A current melee weapon winds up, strikes or winds down (states 6 to 8).
    bool IsAnyMeleeWeaponSwinging() const;

    // The melee state's hold on the weapons. The melee flag turns the melee weapons on and the
    // others off (cleared: the opposite). Suspending pauses every weapon and, for an entity
    // alive and spawned, the extension's execution; resuming undoes it and restores the mode.
    void SetMeleeMode(bool melee);
    bool IsMeleeMode() const { return m_inMelee; }
    void Suspend();
    void Resume();
    bool IsSuspended() const { return m_suspended; }

    // Further actions run on a hit, per stance index (0 ranged, 1 melee); each list once per
    // index, not owned. Running walks a copy, so a list may remove itself.
    static constexpr int32_t kOnHitStances = 2;
    void AddExtraOnHitActions(int32_t stance, const ActionList* actions);
    void RemoveExtraOnHitActions(int32_t stance, const ActionList* actions);
    void RunExtraOnHitActions(int32_t stance, const Target& target) const;

    // Overrides set by scripts and actions; negative chances mean none.
    void SetSpecialAttackChanceOverride(float chance) { m_specialAttackChanceOverride = chance; }
    void SetSyncKillChanceOverride(float chance) { m_syncKillChanceOverride = chance; }
    void SetSyncKillIdOverride(int32_t id) { m_syncKillIdOverride = id; }
    float GetSpecialAttackChanceOverride() const { return m_specialAttackChanceOverride; }
    float GetSyncKillChanceOverride() const { return m_syncKillChanceOverride; }
    int32_t GetSyncKillIdOverride() const { return m_syncKillIdOverride; }
    // 0 without a "synckill_ext"; else the override when not negative, else its chance.
    float GetSyncKillChance() const;

    // State
    bool IsExecuteEnabled() const { return m_enableExecute; }
    bool IsExecuteEnabledOnPosture() const { return m_enableExecuteOnPosture; }
    int32_t GetCombatTicks() const { return m_combatTicks; }
    bool GetTargetIndividuals() const { return m_targetIndividuals; }
    bool IsInMelee() const { return m_inMelee; }
    void SetInMelee(bool inMelee) { m_inMelee = inMelee; }
    bool IsCombatLocked() const { return m_combatLocked; }
    void SetCombatLocked(bool locked) { m_combatLocked = locked; }
    bool IsAnimatingMelee() const { return m_animatingMelee; }
    bool HasTriggeredSuppression() const { return m_triggeredSuppression; }
    void SetTriggeredSuppression(bool triggered) { m_triggeredSuppression = triggered; }

    // The entity's combat extension, else null (QueryEntityExt6 for a pointer).
    static CombatExt* Of(const Entity& entity);

    // Command data
    // The single target of an attack order: a position, an entity or a squad; false (traced,
    // `out` unchanged) for other data, another kind of target or a damaged record.
    static bool ReadAttackTarget(const WorldCommand& command, Target& out);
    // The stance of a weapon-stance order (flag data); false (`out` unchanged) otherwise.
    static bool ReadWeaponStance(const WorldCommand& command, int32_t& out);

private:
    bool IsValidTarget(const Target& target) const;
    bool IsEmptyFriendlyHold(const Entity* entity) const;
    // Makes the target the primary one and hands it on (unless a locked target is set).
    void TakeOrderedTarget(const Target& target, bool forced);
    bool PerformAttack(const WorldCommand& command, bool forced);
    void OnExecute();
    void OnLocomotionChange(uint32_t newPosture, uint32_t newPace, float transitionSeconds);
    void OnPivotStart(float durationSeconds);

    Target m_primaryTarget;
    Target m_lockedTarget;
    // Declared before the hardpoints, which unmount from it as they go.
    std::vector<Weapon*> m_activeWeapons;
    std::vector<std::unique_ptr<WeaponHardPoint>> m_hardpoints;
    bool m_firstExecute = true;
    bool m_enableExecute = true;
    bool m_enableExecuteOnPosture = true;
    int32_t m_combatTicks = 0;
    bool m_triggeredSuppression = false;
    bool m_targetIndividuals = false;
    bool m_animatingMelee = false;
    Weapon* m_meleeWeapon = nullptr;
    Weapon* m_rangedWeapon = nullptr;
    Weapon* m_forcedWeapon = nullptr;
    bool m_inMelee = false;
    bool m_combatLocked = false;
    bool m_weaponsDisabled = false;
    bool m_suspended = false;
    float m_specialAttackChanceOverride = -1.0f;
    float m_syncKillChanceOverride = -1.0f;
    int32_t m_syncKillIdOverride = 0;
    std::vector<const ActionList*> m_extraOnHitActions[kOnHitStances];
};

// Set-up weapons among the mounted ones become inactive; the others are active unless weapon
// modifier 28 ("disable_moving_firing_modifier") is above 0, or is 0 and the blueprint sets
// "disable_moving_firing". The squad form applies it to every member.
void RefreshSetupWeaponsActive(Entity& entity);
void RefreshSquadSetupWeaponsActive(const Squad& squad);
// Every mounted weapon with a set-up or tear-down time: marked set up (`setUp`), else begins
// its tear-down (`tearDown`), else marked torn down. The group form applies it to each entity.
void NotifySetupWeapons(Entity& entity, bool setUp, bool tearDown);
// A unit thrown, knocked out or killed cannot pack up: when it could not fire without setting
// up (strictly), its set-up weapons are marked torn down at once.
void ForceTearDownUnpackedWeapons(Entity& entity);
void NotifyGroupSetupWeapons(const std::vector<Entity*>& entities, bool setUp, bool tearDown);

// Whether the posture and pace (PostureExt's numbers) let an entity fire.
bool CanFireInPostureAndPace(uint32_t posture, uint32_t pace);
// The face order of the auto-face step, queued with the world when the entity's current weapon
// cannot fire at its target from where it faces; with `holdOccupant` (the moving data's
// "combat_hack_avoid_facing_average_squad_pos") a squad target sitting in a hold is faced at
// its first member. True when an order was queued.
bool AutoFaceWeaponTarget(Entity& entity, bool holdOccupant);

// A shot of `shooter` at `target` (owned by `targetPlayer`, null for none): when that player's
// fog of war does not show the shooter, its team sees the shooter for the reveal time (a circle
// around its hold while its squad sits in one, else its squad, else the entity); the shooter's
// player's team sees the target's squad for the same time. The reveal time is the fog-of-war
// tuning's "attacker_reveal_time" unless the shooter's squad blueprint overrides it.
void RevealOnShot(const Entity& shooter, const Entity& target, const Player* targetPlayer);

// The entity's CombatExt, or null (null entity, no controller, no extension).
CombatExt* QueryEntityExt6(const Entity* entity);

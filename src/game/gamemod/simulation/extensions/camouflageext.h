#pragma once

// Concealment (entity extension 14, on entities with "camouflage_ext"): an activated entity
// conceals itself (state 3), drops to partially revealed (2) when an enemy's keen sense finds it
// (PlayerVisibility::IsEntityDetectedByPlayer) and to revealed (1) when a mine detector finds
// it, and after attacking waits a revert time that grows with
// every attack before it conceals again. Each change of state runs the blueprint's action list
// for it. Activation comes from the blueprint ("permanently_activated") and from entity
// modifier 13, each counting one; each activation sets the squad's camouflage stance back to 0.
// Inside a hold only cover whose type allows camouflage hides it.
//
// While camouflaged (any state but off) the entity holds its squad's fire: it counts once in
// the squad's hold-fire count, except while the squad fights (its combat state's fighting phase
// or its melee state), and it leaves the count when it is killed, taken out of the world, its
// camouflage goes off or it changes squads.
//
// Saved as chunk "CFET" version 3: the state, the activation count, the permanent reveal, the
// ticks until it may conceal, the revert multiplier, the other counters of the sync token and
// the squad whose hold-fire count holds the entity, so a load keeps a permanent camouflage and
// a reveal for good and a resumed game goes on exactly as the saved one would (version 2 loads
// as counted nowhere; version 1, the state alone, with 2 grace ticks). A loaded state is kept
// when the game-loaded event comes.
//
// Presentation, through the hand-off only: concealing pushes the blueprint's
// "animator_override" (the actor's text variable "animator_name", then the action
// "System/animator_override" under its own handle), leaving concealment pops it; the viewer
// variable "camouflaged" is 1 for viewers who are not the owner's allies while concealed and 0
// otherwise, set at every change of state, owner change and load.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"

class CamouflageExtInfo;
class Entity;
class Squad;

class CamouflageExt : public EntityExtension, public CamouflageRecord
{
public:
    enum State : int32_t
    {
        CS_Off = 0,
        CS_Revealed = 1,
        CS_PartiallyRevealed = 2,
        CS_Concealed = 3,
    };
    static constexpr uint32_t kActivationModifier = 13;
    static constexpr int32_t kPlacedGraceTicks = 10;
    static constexpr int32_t kLoadedGraceTicks = 2;
    static constexpr float kMaxRevertMultiplier = 100.0f;
    static constexpr uint32_t kSaveVersion = 3;

    explicit CamouflageExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    static CamouflageExt* Of(const Entity& entity);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "CamouflageExt"; }
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // CamouflageRecord
    int32_t GetCamouflageState() const override { return m_state; }

    // Changes
    void SetState(int32_t state);
    // One activation more (an ambush set in cover).
    void Activate();
    void Reveal(bool partial);
    void OnAttack(const Entity* target);
    // The full reveal, for mine detectors.
    static void Detect(const Entity& entity);
    // The squad-wide breaks a capturing squad meets: the full reveal of every member, and an
    // attack of every member.
    static void RevealSquad(const Squad& squad);
    static void OnSquadAttack(const Squad& squad);
    // How many members the two squad-wide breaks took out of concealment since the last reset
    // (each world starts from 0).
    static uint32_t GetSquadConcealmentsBroken();
    static void ResetSquadConcealmentsBroken();

    // Questions
    bool CanCamouflage() const;
    bool IsSeenByEnemy() const;
    // -3.4028235e38 unless concealed.
    float GetAttackPriority() const;

    bool IsForceRevealed() const { return m_forceReveal; }
    int32_t GetTicksUntilConceal() const { return m_ticksUntilConceal; }
    float GetRevertMultiplier() const { return m_ticksUntilConcealMultiplier; }
    int32_t GetActivationCount() const { return m_activated; }
    int32_t GetGraceTicks() const { return m_unrevealableTicks; }
    // The squad whose hold-fire count holds this entity, Squad::InvalidID when none.
    uint32_t GetHoldFireSquadID() const { return m_holdFireSquadID; }
    // Whether the squad fights now: its combat state in its fighting phase, or its melee state.
    static bool IsSquadFighting(const Squad& squad);

private:
    // The revert values: the garrison tuning while the squad is in a hold, else the bag's.
    struct Revert
    {
        int32_t onDetection = 0;
        int32_t time = 0;
        float multiplier = 1.0f;
        int32_t maximum = 0;
        int32_t revealDuration = 0;
    };
    const CamouflageExtInfo* Info() const;
    Revert GetRevert() const;
    bool IsImmune() const;
    void Execute();
    // The squad's hold-fire count: this entity held in it while the squad does not fight.
    void UpdateHoldFire();
    void DropHoldFire();
    void PopAnimatorOverride();
    void UpdateLook() const;
    static constexpr uint32_t kOverrideHandle = 0x43460001u;  // "CF", per entity
    static constexpr const char* kLookVariable = "camouflaged";

    bool m_forceReveal = false;
    int32_t m_ticksUntilConceal = 0;
    int32_t m_ticksFirstStrike = 0;
    int32_t m_unrevealableTicks = 0;
    float m_ticksUntilConcealMultiplier = 1.0f;
    int32_t m_timeSinceReveal = 0;
    int32_t m_lastFullRevealTick = 0;
    int32_t m_activated = 0;
    int32_t m_state = CS_Off;
    bool m_didSetVisible = false;
    bool m_modifierEnabled = false;
    bool m_loaded = false;           // the state came from a save: the game-loaded event keeps it
    uint32_t m_holdFireSquadID = 0;  // Squad::InvalidID: not in any hold-fire count
    uint32_t m_overrideHandle = 0;   // the running animator override (presentation's, unsaved)
    ActionUpdater m_stateActions;
    ActionUpdater m_firstStrikeActions;
    // The entity the first-strike actions run against (0: none); not saved, as the actions are
    // not.
    uint32_t m_firstStrikeTargetID = 0;
};

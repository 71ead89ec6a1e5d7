#pragma once

// Squad state 5: carries out an ability ordered for a squad (SCMD_Ability with ability data of
// kinds 26 to 29). It works out who casts (the squad as a whole or some members), brings the
// casters into range (or, for a squad in a hold, to its firing slots), lets a weapon be set up
// or packed away when needed, hands the casters the entity ability order through the world's
// step list (never encoded or recorded), waits until the ability has run and can step back
// afterwards. An ability with an override plan runs that plan as the nested plan state.
//
// The casters are always chosen from the squad's own members, never taken from a payload. An
// order from a player who does not own the squad is refused outside campaign matches, and so
// is an ability the squad cannot use on the target or a target closer than "min_range".
//
// Internal states: 0 STATE_DEFAULT, 1 STATE_MOVEMENT (nested squad move), 3 STATE_ABILITY (the
// chain AbilityMoveToState, AbilityMoveToSlotState, AbilityState), 4 STATE_MOVEBACK (nested
// squad move), 5 STATE_WEAPONTRANSITION (nested weapon transition), 6 STATE_PLANABILITY (nested
// plan state; without one the state ends, there being no plan to run).
//
// A saved game keeps a running cast: the order's targets and ability, the casters, the origin
// and marks, the three chain links and the processor; a cast in its plan observes the squad
// again.
//
// Sync token: section "SquadStateAbility": the core part, "WeaponTransitionType", sections
// "Target" and "Direction", "bDirection", with an ability "AbilityID" and an entry named after
// the ability's file, "SquadCaster", "EntityCasterCount", "OrigPosition",
// "AbilityCompleted", "AbilityTriggered", "AbilityStarted", "SkipPrereq".

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/abilities/abilitypayload.h"
#include "game/gamemod/simulation/states/abilitymovetoslotstate.h"
#include "game/gamemod/simulation/states/abilitymovetostate.h"
#include "game/gamemod/simulation/states/abilitystate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class AbilityBag;
class Entity;
class PropertyBagGroup;

class SquadStateAbility : public ModSquadState, public ModEventObserver
{
public:
    static constexpr int32_t kStateID = SSID_Ability;
    enum InternalState : int32_t
    {
        STATE_DEFAULT = 0,
        STATE_MOVEMENT = 1,
        STATE_ABILITY = 3,
        STATE_MOVEBACK = 4,
        STATE_WEAPONTRANSITION = 5,
        STATE_PLANABILITY = 6,
    };
    static constexpr uint32_t kPlanPreventRefundMask = 0x100000u;

    explicit SquadStateAbility(SquadController& controller);
    ~SquadStateAbility() override;
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    bool AcceptsCommand(const WorldCommand* command) const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    // SCMD_Ability when the squad has a default ability for the entity (alive and spawned) or
    // the position.
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    // Debug drawing: that of the nested plan state while the ability runs its plan, or of the
    // nested squad move state while the casters walk; nothing otherwise.
    void DebugRender() const override;
    void GetSyncToken(CRCBlock& block) const override;
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    void OnModEvent(const ModEvent& event) override;

    // From the casters' effects while this is the squad's active state: marks the ability
    // triggered, and with `markInstance` the fired flags of its running instance.
    void MarkAbilityTriggered(const Entity& entity, bool markInstance);
    void MarkStarted();

    // The caster search; true when a squad caster or some entity caster exists.
    bool FindAbilityCasters();
    bool HasCasters() const;
    bool AreCastersInRange() const;

    const PropertyBagGroup* GetAbility() const { return m_ability; }
    const std::vector<uint32_t>& GetEntityCasters() const { return m_entityCasters; }
    uint32_t GetSquadCaster() const { return m_squadCaster; }
    bool IsCompleted() const { return m_completed; }
    bool IsTriggered() const { return m_triggered; }
    bool IsStarted() const { return m_started; }
    // Runs of this state that finished an ability a caster had started or fired (a statistic,
    // not simulation state).
    uint32_t GetFinishedCount() const { return m_finishedCount; }
    const AbilityMoveToState& GetMoveTo() const { return m_moveTo; }
    const AbilityState& GetAbilityState() const { return m_abilityState; }

private:
    const AbilityBag* GetBag() const;
    // The squad's own members that cast: the squad caster's, else the entity casters.
    std::vector<Entity*> GetCasterEntities() const;
    const std::vector<uint32_t>* GetCasterGroup() const;
    float GetCasterRange() const;
    bool IsTargetUsable(bool flag) const;
    bool IsAnyMemberJumpingOrKnockedBack() const;
    bool IsInHold() const;
    Entity* GetHoldEntity() const;
    void SetUpAbilityChain();
    int32_t FinishAbility();
    int32_t Execute();
    void ForgetCasters();
    void OnCommonEvent(const Event& event);
    int32_t OnDefault(const Event& event);
    int32_t OnMovement(const Event& event);
    int32_t OnAbility(const Event& event);
    int32_t OnMoveBack(const Event& event);
    int32_t OnWeaponTransition(const Event& event);
    int32_t OnPlanAbility(const Event& event);
    bool ShouldHonourExit() const;
    void WriteMembers(WorldCommandWriteStream& stream) const;
    // Which caster list a chain link was given (saved as a byte).
    enum CasterListKind : uint8_t
    {
        CLK_None = 0,
        CLK_EntityCasters = 1,
        CLK_SquadMembers = 2,
    };
    uint8_t GetCasterListKind(const std::vector<uint32_t>* casters) const;
    const std::vector<uint32_t>* CasterList(uint8_t kind) const;

    AbilityMoveToState m_moveTo;
    AbilityMoveToSlotState m_moveToSlot;
    AbilityState m_abilityState;
    ModSquadParallelStateProcessor m_processor;
    uint32_t m_abilityStartTick = 0;
    uint32_t m_weaponTransitionType = 0;
    std::array<Target, AbilityOrder::kTargets> m_primary;
    std::array<Target, AbilityOrder::kTargets> m_secondary;
    bool m_twoTargets = false;
    const PropertyBagGroup* m_ability = nullptr;
    uint32_t m_squadCaster = 0;             // the squad's id when it casts as a whole
    std::vector<uint32_t> m_entityCasters;  // members, ascending ids
    Math::Vector3f m_origin{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    bool m_completed = false;
    bool m_triggered = false;
    bool m_started = false;
    bool m_skip = false;
    bool m_observing = false;
    uint32_t m_finishedCount = 0;
    bool m_finishCounted = false;
};

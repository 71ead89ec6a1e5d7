#pragma once

// One use of an ability blueprint by one owner (an entity, a squad or a player): it pays the
// cost, runs the blueprint's start and end action lists through its own action updater, keeps
// the targets it was used on and reports its status to the container that owns it. The kinds
// (toggled, timed, always-on) differ in timing. Simulation thread only.
//
// Stop called from inside Update (by the ability's own actions) is deferred to the end of that
// Update, so action lists are never cleared while the updater steps them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AbilityBag;
class AbilityContainer;
class CRCBlock;
class Player;
class PropertyBagGroup;
namespace fs
{
class Chunky;
}  // namespace fs

class Ability
{
public:
    // m_AbilityState
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kEnding = 1;
    static constexpr int32_t kStopped = 2;
    // GetCasterStatus
    static constexpr int32_t kCasterBusy = 0;
    static constexpr int32_t kCasterCloseIn = 1;
    static constexpr int32_t kCasterFree = 2;

    Ability(const PropertyBagGroup& blueprint, const AbilityBag& bag, const OwnerWithPlayer& owner,
            const AbilityTargets& targets, const AbilityTargets* directions, bool skipCost);
    virtual ~Ability();
    Ability(const Ability&) = delete;
    Ability& operator=(const Ability&) = delete;

    // By the blueprint's activation: always-on, toggled, timed or targeted; null for any other.
    // The new ability has been activated once.
    static std::unique_ptr<Ability> CreateAbility(const PropertyBagGroup& blueprint,
                                                  const OwnerWithPlayer& owner,
                                                  const AbilityTargets& targets,
                                                  const AbilityTargets* directions, bool skipCost);

    // Saved games (layout in the source and docs/formats/controllers.md): the blueprint, the
    // kind, the paying player, the flags, the targets and directions, the timed kind's counts,
    // the reserved squads and the running actions (ActionUpdater::Save). Between updates only.
    void Save(fs::Chunky& chunky) const;
    // The use as saved, for the owner of the container that held it, neither activated nor
    // started again; null (the record read through) when the blueprint is gone or is of
    // another kind now. Damaged data throws fs::Chunky::Exception; nothing of the world is
    // touched either way.
    static std::unique_ptr<Ability> Load(fs::Chunky& chunky, const ConstOwnerPointer& owner);
    // Deletes the running actions without stopping them and forgets the reservations: for a
    // loaded use whose load is refused, which never ran in this world.
    void DropLoadedActions()
    {
        m_updater.DropWithoutStopping();
        m_reservedSquads.clear();
    }
    // A loaded use that runs gives its owner the munition override again (presentation's
    // alone, so no saved game holds it).
    void RestoreMunitionOverride() const
    {
        if (m_abilityState == kRunning)
        {
            SetMunitionOverride(true);
        }
    }

    // The use: pays (when not in use), then the kind's activation.
    void Activate();
    void Start();
    // Only a running ability stops; from inside Update the stop waits for its end.
    void Stop(bool refund, bool silent);
    void Refund();
    // Gives back the squad reservations the starts of this use made and that are still held
    // (a spawned squad takes its own back); each once.
    void ReleasePopulation();
    // For a squad of the blueprint just spawned by the actions of the use that runs them now
    // (in its start, step or stop): gives back one reservation of that use for the blueprint.
    // False (nothing changed) outside a use or when the use holds none, so a spawn never gives
    // back what another use or a construction plan holds.
    static bool ReleaseRunningUseReservation(const PropertyBagGroup& squadBlueprint);
    // One step, from the container.
    void Update();

    virtual bool CanUse(UseReasonList& reasons) const;
    virtual float GetRechargeProgress() const { return 0.0f; }
    virtual float GetDurationProgress() const { return 0.0f; }
    virtual int32_t GetCasterStatus() const { return kCasterFree; }
    virtual void GetSyncToken(CRCBlock& block) const;
    virtual int32_t GetStatus() const = 0;

    // Mode 0 pays, mode 1 gives back.
    void ApplyEnergyCost(int32_t mode) const;
    void ApplyLimitBreakCost(int32_t mode) const;
    bool AreTargetStartActionsRunning() const;
    bool IsTargetInRange() const;
    bool AreActionsRunning() const { return !m_updater.IsEmpty(); }
    // Set by the squad ability state when an artillery or accessory-weapon action of this use
    // has fired (or timed out without firing, which counts alike).
    void MarkFired() { m_fired = true; }
    bool HasFired() const { return m_fired; }

    const PropertyBagGroup& GetBlueprint() const { return m_blueprint; }
    const AbilityBag& GetBag() const { return m_bag; }
    const ConstOwnerPointer& GetOwner() const { return m_owner; }
    const Player* GetPlayer() const;
    const AbilityTargets& GetTargets() const { return m_targets; }
    const AbilityTargets& GetDirections() const { return m_directions; }
    // The squad blueprints reserved for the player by the starts of this use, not yet given
    // back.
    const std::vector<const PropertyBagGroup*>& GetReservedSquads() const
    {
        return m_reservedSquads;
    }
    int32_t GetAbilityState() const { return m_abilityState; }
    bool GetSkipCost() const { return m_skipCost; }
    void SetSkipCost(bool skip) { m_skipCost = skip; }
    ActionUpdater& GetUpdater() { return m_updater; }
    // What the actions run with; with two or more targets its environment names each of them
    // ("_target0", ...) and each direction ("_direction0", ...).
    const ActionExecuteContext& GetActionContext() const { return m_context; }

protected:
    // The timed kind's counts in a saved game (all zero for the other kinds).
    struct TimedCounts
    {
        int32_t delay = 0;
        float recharge = 0.0f;
        int32_t duration = 0;
        int32_t busy = 0;
    };
    virtual TimedCounts GetTimedCounts() const { return {}; }
    virtual void SetTimedCounts(const TimedCounts&) {}

    virtual void DoActivate() = 0;
    virtual void OnStop(bool /*refund*/) {}
    virtual void OnUpdate() {}
    virtual void OnRefund() {}

    // The destructors' first step: a running ability stops (refund while active).
    void Retire();
    // The container that keeps this blueprint's recharge timer, or null.
    AbilityContainer* GetTimerContainer() const;
    // The recharge ticks of the blueprint for the owner.
    int32_t GetOwnerRechargeTicks() const;

private:
    class RunningUse;

    // By the blueprint's activation, neither activated nor started; null for another kind.
    static std::unique_ptr<Ability> Make(const PropertyBagGroup& blueprint,
                                         const OwnerWithPlayer& owner,
                                         const AbilityTargets& targets,
                                         const AbilityTargets* directions, bool skipCost);
    ResourceAmount GetCost() const;
    // The squads the target start actions will spawn, each reserved for the owner's player
    // (its population and one pending squad of the blueprint).
    void ReservePopulation();
    void RevealCaster() const;
    // Gives the blueprint's incoming munition override (when it names one) to the owner entity,
    // or to every member of the owner squad; the clearing form takes it back the same way.
    void SetMunitionOverride(bool set) const;
    void SendEvent(int32_t code, bool refund) const;

    const PropertyBagGroup& m_blueprint;
    const AbilityBag& m_bag;
    ConstOwnerPointer m_owner;
    ConstOwnerPointer m_payer;  // the paying player, held by id
    AbilityTargets m_targets;
    AbilityTargets m_directions;
    ActionUpdater m_updater;
    int32_t m_handleTargetStartActions = -1;
    ActionExecuteContext m_context;
    int32_t m_abilityState = kStopped;
    bool m_skipCost;
    bool m_hasDirection;
    bool m_deferredStop = false;
    bool m_deferredRefund = false;
    bool m_inUpdate = false;
    bool m_fired = false;
    std::vector<const PropertyBagGroup*> m_reservedSquads;
};

#pragma once

// The abilities of one owner (an entity, a squad or a player) that run or recharge, with the
// recharge timers and initial recharges that decide when an ability blueprint may be used
// again. An ability object lives only while it is active or recharging; at Ready the
// container deletes it. Abilities created while the container updates join at the end of the
// same update, the newest first; a clear asked for during an update waits for its end.
// Simulation thread only; the queries change nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"

class Ability;
class AbilityBag;
class CRCBlock;
class PropertyBagGroup;
namespace fs
{
class ByteStreamAdapter;
class Chunky;
}  // namespace fs

// One recharge timer, identified by (specified, timerGroupId): blueprints naming the same
// shared timer share one record.
struct AbilityTimer
{
    std::string name;  // the blueprint's file name, cut to 127 characters
    bool specified = false;
    uint32_t timerGroupId = 0;  // the shared timer's index, else the blueprint's id
    float rechargeTicks = 0.0f;
    uint32_t totalTicks = 0;
};

// Ticks before the first use of a blueprint: above 0 counting, 0 done, below 0 none.
struct InitialRecharge
{
    const PropertyBagGroup* blueprint = nullptr;
    int32_t count = -1;
};

class AbilityContainer
{
public:
    // Ability statuses (Ability::GetStatus).
    static constexpr int32_t kActive = 0;
    static constexpr int32_t kRecharging = 1;
    static constexpr int32_t kReady = 2;
    // GetInitialRechargeState
    static constexpr int32_t kInitialCounting = 0;
    static constexpr int32_t kInitialDone = 1;
    static constexpr int32_t kInitialNoEntry = 2;
    static constexpr int32_t kInitialNone = 3;

    // A container without owner only keeps timers and initial recharges (tests, saves).
    AbilityContainer();
    explicit AbilityContainer(const ConstOwnerPointer& owner);
    // Clear (true).
    ~AbilityContainer();
    AbilityContainer(const AbilityContainer&) = delete;
    AbilityContainer& operator=(const AbilityContainer&) = delete;
    // Moves the timers and initial recharges (a container loaded aside); abilities stay.
    void TakeTimersFrom(AbilityContainer& other);

    const ConstOwnerPointer& GetOwner() const { return m_owner; }

    // Abilities
    // The first of the active list for the blueprint, else the first of the pending list.
    Ability* FindAbility(const PropertyBagGroup* blueprint) const;
    // The found ability's status; kReady when none.
    int32_t GetAbilityStatus(const PropertyBagGroup* blueprint) const;
    // Takes ownership; joins the pending list while the container updates.
    void AddAbility(std::unique_ptr<Ability> ability);
    void RequestRemoval(Ability* ability);
    // The blueprint's ability leaves at the next update unless it runs; false when there is
    // none or it runs.
    bool RemoveIdleAbility(const PropertyBagGroup* blueprint);
    void CancelRemoval(Ability* ability);
    const std::vector<std::unique_ptr<Ability>>& GetActive() const { return m_active; }
    const std::vector<std::unique_ptr<Ability>>& GetPending() const { return m_pending; }

    // A use: checked (unless skipCost or always-on), then a new ability, or the existing one
    // used again when its five targets equal these; with other targets nothing happens.
    void ActivateAbility(const PropertyBagGroup* blueprint, const AbilityTargets& targets,
                         bool skipCost, const Player* player);
    void ActivateAbilityWithDirections(const PropertyBagGroup* blueprint,
                                       const AbilityTargets& targets,
                                       const AbilityTargets& directions, bool skipCost,
                                       const Player* player);
    // The container-level check: the owner, a held ability's own check, the blueprint's
    // check and, when asked, the initial recharge (code 14).
    bool CanUse(const PropertyBagGroup* blueprint, bool skipCost, bool skipRequirements,
                UseReasonList& reasons, bool checkInitialRecharge, const Player* player) const;

    // One step: initial recharges, the abilities, the pending ones, removals, timers.
    void Update();
    // Deletes every ability (stopping running ones silently first when `deactivate`);
    // during an update it happens at the update's end.
    void Clear(bool deactivate);
    bool IsUpdating() const { return m_updating; }
    // Once a saved game is read: each running ability gives its incoming munition override
    // again (it is presentation only and not saved), in list order.
    void RestoreMunitionOverrides() const;

    // Timers
    // A non-zero count restarts the blueprint's timer (keeping its total) or makes one; zero
    // erases it.
    void SetRecharge(const PropertyBagGroup& blueprint, uint32_t ticks);
    AbilityTimer* FindTimer(const PropertyBagGroup& blueprint);
    const AbilityTimer* FindTimer(const PropertyBagGroup& blueprint) const;
    // The timer still has ticks left.
    bool IsRecharging(const PropertyBagGroup& blueprint) const;
    const std::vector<AbilityTimer>& GetTimers() const { return m_timers; }

    // Initial recharges
    // False (nothing added) for no blueprint or one that has an entry already.
    bool AddInitialRecharge(const PropertyBagGroup* blueprint, int32_t count);
    int32_t GetInitialRechargeState(const PropertyBagGroup* blueprint) const;
    float GetInitialRechargeProgress(const PropertyBagGroup* blueprint) const;
    void UpdateInitialRecharges();
    const ast::smallvector<InitialRecharge, 16>& GetInitialRecharges() const
    {
        return m_initialRecharges;
    }

    // -1 without blueprint or for an entity owner that is gone; else the uses the owner can
    // afford now (-1 for no limit).
    int32_t GetAvailableUses(const PropertyBagGroup* blueprint) const;

    // "Type: AbilityContainer": for an entity owner its id, and for every owner at the full
    // sync-check level its abilities, timers and initial recharges.
    void GetSyncToken(CRCBlock& block) const;

    // Saved games: the timers and initial recharges. The reader reads everything before it
    // changes anything and throws fs::Chunky::Exception on a count or length the chunk cannot
    // hold; a blueprint the database lacks is left out.
    void WriteState(fs::ByteStreamAdapter& out) const;
    void ReadState(fs::Chunky& chunky);
    // Saved games: the abilities that run or recharge, in list order, each with whether its
    // removal was asked for (Ability::Save). Between updates only. The reader reads every one
    // before it replaces the container's abilities (deleted without being stopped: a loaded
    // owner has nothing running yet); damaged data throws fs::Chunky::Exception and changes
    // nothing; a use whose blueprint is gone or of another kind now is left out.
    void WriteAbilities(fs::Chunky& chunky) const;
    void ReadAbilities(fs::Chunky& chunky);

private:
    void Activate(const PropertyBagGroup* blueprint, const AbilityTargets& targets,
                  const AbilityTargets* directions, bool skipCost, const Player* player);
    void ClearNow(bool deactivate);
    void MergePending();
    void RemoveFinished();
    void UpdateTimers();

    std::vector<AbilityTimer> m_timers;
    ConstOwnerPointer m_owner;
    std::vector<std::unique_ptr<Ability>> m_active;
    std::vector<std::unique_ptr<Ability>> m_pending;
    std::vector<Ability*> m_removalRequests;
    ast::smallvector<InitialRecharge, 16> m_initialRecharges;
    bool m_updating = false;
    bool m_clearDeferred = false;
    bool m_clearDeferredDeactivate = false;
};

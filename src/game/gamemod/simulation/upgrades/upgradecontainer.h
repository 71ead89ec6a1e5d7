#pragma once

// The upgrades an owner (a player, an entity or a squad) has queued and completed, the
// wargear it ever applied, and the upgrade limits. Each container feeds its player's counts of
// queued and completed upgrades (PlayerUpgrades::AdjustUpgradeCount). The player is kept by id and
// looked up when a count moves, so a container that outlives its player (as at the world's
// teardown) touches nothing.
//
// Each queued upgrade keeps two groups running in the container's own action updater: the
// queued forms of its "actions" and, once its build begins, its "while_constructing_actions"
// (a handle of -1 when nothing keeps running). The upgrade may begin only while every action of
// those groups is alive. The holder advances the updater once a step (Update) and saves the
// queued entries with it (Save, Load). Simulation thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class CRCBlock;
class Player;
class PlayerUpgrades;
class PropertyBagGroup;
class UpgradeBag;
class UpgradeExtInfo;
namespace fs
{
class Chunky;
}  // namespace fs

class UpgradeContainer
{
public:
    // The production results it answers.
    static constexpr int32_t kLimitReached = 11;
    static constexpr int32_t kNotAvailable = 13;
    static constexpr int32_t kNoValidOwner = 14;
    static constexpr int32_t kAllowed = 15;
    // The saved queue: the data chunk "UPGQ"; the completed upgrades and the wargear ever
    // applied: the data chunk "UPGC"; the wargear ever applied alone (a squad's, whose
    // completed upgrades are saved by name): the data chunk "UPGW".
    static constexpr uint32_t kSaveVersion = 1;
    static constexpr uint32_t kCompletedSaveVersion = 1;
    static constexpr uint32_t kOwnedWargearSaveVersion = 1;
    static constexpr uint32_t kMaxSavedQueued = 1024;
    static constexpr uint32_t kMaxSavedCompleted = 1024;

    // A queued upgrade and the handles of its running groups (-1: none).
    struct QueuedUpgrade
    {
        const PropertyBagGroup* upgrade = nullptr;
        int32_t queuedHandle = -1;
        int32_t whileConstructingHandle = -1;
    };
    // Told whether the updater still runs anything, after every change that may alter it.
    using RunningObserver = std::function<void(bool running)>;

    UpgradeContainer(const ConstOwnerPointer& owner, uint32_t playerID);
    // Takes all its counts off its player, when that player still exists.
    ~UpgradeContainer();
    UpgradeContainer(const UpgradeContainer&) = delete;
    UpgradeContainer& operator=(const UpgradeContainer&) = delete;

    // 15 when the upgrade may be applied: the local limit (the copies completed in the
    // container the upgrade's owner type designates, this one or the player's, plus
    // `producerQueued`, the copies queued at the producer; refused when either is missing),
    // the global limit (the player's completed plus queued), for an entity owner a free slot
    // of the upgrade's slot kind ("upgrade_ext"; an upgrade of no kind is refused), and a
    // wargear or squad upgrade not already queued here, and actions ("actions",
    // "while_constructing_actions") that can all run on the owner; 11 otherwise (13 when a list
    // that cannot run does not say the owner is refused); 14 without an owner or bag.
    int32_t CanApply(const PropertyBagGroup* upgrade, std::optional<size_t> producerQueued) const;
    // The completed and queued upgrades of the slot kind (0 for a kind beyond the three).
    size_t SlotKindUsage(const UpgradeExtInfo& info, size_t kind) const;
    // Appends the upgrade with the queued forms of its "actions" and of its
    // "while_constructing_actions", each a group of its own on the owner.
    void AddQueued(const PropertyBagGroup* upgrade);
    // The first queued entry of the upgrade: its groups stopped, the entry erased; nothing when
    // it is not queued.
    void RemoveQueued(const PropertyBagGroup* upgrade);
    // Leaves the queue, runs the upgrade's "actions" once on the owner, swaps out completed
    // wargear of the same kind, and is recorded unless its owner type is 0.
    void ApplyUpgrade(const PropertyBagGroup* upgrade);
    // Production hand-offs
    // Queued here, and every action of its queued group and of its while-constructing group
    // (where it has one) still runs and is alive.
    bool CanStart(const PropertyBagGroup* upgrade) const;
    // A wargear upgrade this owner applied before: buying it again is a re-equip.
    bool IsReequip(const PropertyBagGroup* upgrade) const;
    // As the build of the first queued entry begins: its while-constructing group is replaced
    // by a run of the upgrade's "while_constructing_actions" on the owner.
    void StartWhileConstructing(const PropertyBagGroup* upgrade);
    // Tells GE_UpgradeComplete (the player, the owner, the upgrade, the flag), then applies it.
    void Complete(const Player* player, const PropertyBagGroup* upgrade, bool flag);
    // The first completed occurrence; the effects are not undone.
    void RemoveUpgrade(const PropertyBagGroup* upgrade);
    size_t CountQueued(const PropertyBagGroup* upgrade) const;
    size_t CountUpgrade(const PropertyBagGroup* upgrade) const;
    bool IsWargearOwned(const PropertyBagGroup* upgrade) const;
    // The wargear upgrades applied here, each once, in the order first applied.
    const std::vector<const PropertyBagGroup*>& GetOwnedWargear() const { return m_ownedWargear; }
    // In the order they completed.
    const std::vector<const PropertyBagGroup*>& GetCompleted() const { return m_completed; }
    const std::vector<QueuedUpgrade>& GetQueued() const { return m_queued; }
    const ActionUpdater& GetUpdater() const { return m_updater; }
    // One pass of the updater (the holder's step).
    void Update();
    bool IsRunning() const { return !m_updater.IsEmpty() || m_updater.GetPendingGroupCount() != 0; }
    void SetRunningObserver(RunningObserver observer) { m_observer = std::move(observer); }
    // Moves every count from the old player to the new one.
    void SetOwnerPlayer(uint32_t playerID);
    uint32_t GetPlayerID() const { return m_playerID; }
    // The player is going: the container feeds no one from here on.
    void DetachPlayer() { m_playerID = 0; }

    // "Type: UpgradeContainer": "Player" (when there is one), "UpgradesQueued",
    // "UpgradesCompleted", then the queued and completed upgrade ids folded in.
    void GetSyncToken(CRCBlock& block) const;
    // "Queued Upgrades:" and "Completed Upgrades:", each followed by one line per upgrade:
    // "> " (a queued one's "-1: "), its file name and whether its requirements hold for the
    // owner (" Prereqs: passed" or " Prereqs: un-satisfied").
    std::string GetDebugString() const;

    // What a saved game holds of a container, read whole before anything is replaced.
    struct Saved
    {
        bool hasQueue = false;
        std::vector<QueuedUpgrade> queued;
        ActionUpdater groups;
        bool hasCompleted = false;
        std::vector<const PropertyBagGroup*> completed;
        bool hasOwnedWargear = false;
        std::vector<const PropertyBagGroup*> ownedWargear;
    };

    // Saved games (docs/formats/player.md): the data chunk "UPGQ", the queued entries with
    // their handles, then the updater; the data chunk "UPGC", the completed upgrades and the
    // wargear ever applied; the data chunk "UPGW", that wargear alone. The readers fill a Saved and
    // throw fs::Chunky::Exception on a damaged or unknown chunk; an upgrade the blueprints no
    // longer have is left out. Restore then replaces what the Saved holds, without running any
    // action (the effects came back with their modifiers), and moves the player's counts with the
    // entries.
    void Save(fs::Chunky& chunky) const;
    void SaveCompleted(fs::Chunky& chunky) const;
    void SaveOwnedWargear(fs::Chunky& chunky) const;
    static void ReadQueue(fs::Chunky& chunky, Saved& saved);
    static void ReadCompleted(fs::Chunky& chunky, Saved& saved);
    static void ReadOwnedWargear(fs::Chunky& chunky, Saved& saved);
    void Restore(Saved& saved);
    // The queue alone: "UPGQ" read whole, then restored.
    void Load(fs::Chunky& chunky);
    // The queues with an entry that containers of this process saved, and their entries (the
    // match summary's; never read by the simulation).
    static uint32_t GetSavedQueueCount();
    static uint32_t GetSavedQueuedCount();

private:
    PlayerUpgrades* FindPlayer() const;
    // Owner types 0 and 1 this container, 2 the player's; none for any other.
    const UpgradeContainer* FindDesignatedContainer(int32_t ownerType) const;
    bool CheckLocalLimit(const PropertyBagGroup* upgrade, const UpgradeBag& bag,
                         std::optional<size_t> producerQueued) const;
    void UpdatePlayerCounts(bool raise) const;
    void Adjust(const PropertyBagGroup* upgrade, bool completed, bool raise) const;
    void StopGroup(int32_t handle);
    // A group that still runs with every action alive; -1 (no group) passes.
    bool IsGroupReady(int32_t handle) const;
    void TellRunning() const;

    ConstOwnerPointer m_owner;
    std::vector<QueuedUpgrade> m_queued;
    ActionUpdater m_updater;
    RunningObserver m_observer;
    std::vector<const PropertyBagGroup*> m_completed;
    std::vector<const PropertyBagGroup*> m_ownedWargear;
    uint32_t m_playerID;
};

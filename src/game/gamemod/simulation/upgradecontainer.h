#pragma once

// The upgrades an owner (a player, an entity or a squad) has queued and completed, the
// wargear it ever applied, and the upgrade limits. Each container feeds its player's counts of
// queued and completed upgrades (PlayerUpgrades::AdjustUpgradeCount). The player is kept by id and
// looked up when a count moves, so a container that outlives its player (as at the world's
// teardown) touches nothing. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"

class CRCBlock;
class Player;
class PlayerUpgrades;
class PropertyBagGroup;
class UpgradeBag;
class UpgradeExtInfo;

class UpgradeContainer
{
public:
    // The production results it answers.
    static constexpr int32_t kLimitReached = 11;
    static constexpr int32_t kNoValidOwner = 14;
    static constexpr int32_t kAllowed = 15;

    UpgradeContainer(const ConstOwnerPointer& owner, uint32_t playerID);
    // Takes all its counts off its player, when that player still exists.
    ~UpgradeContainer();
    UpgradeContainer(const UpgradeContainer&) = delete;
    UpgradeContainer& operator=(const UpgradeContainer&) = delete;

    // 15 when the upgrade may be applied: the local limit (completed here plus queued here),
    // the global limit (the player's completed plus queued), for an entity owner a free slot
    // of the upgrade's slot kind ("upgrade_ext"; an upgrade of no kind is refused), and a
    // wargear or squad upgrade not already queued here; 11 otherwise; 14 without an owner or
    // bag.
    int32_t CanApply(const PropertyBagGroup* upgrade) const;
    // The completed and queued upgrades of the slot kind (0 for a kind beyond the three).
    size_t SlotKindUsage(const UpgradeExtInfo& info, size_t kind) const;
    void AddQueued(const PropertyBagGroup* upgrade);
    // The first queued entry of the upgrade; nothing when it is not queued.
    void RemoveQueued(const PropertyBagGroup* upgrade);
    // Leaves the queue, runs the upgrade's "actions" once on the owner, swaps out completed
    // wargear of the same kind, and is recorded unless its owner type is 0.
    void ApplyUpgrade(const PropertyBagGroup* upgrade);
    // Production hand-offs
    // Queued here (and so ready to begin: it runs no instances of its own that could hold it).
    bool CanStart(const PropertyBagGroup* upgrade) const;
    // A wargear upgrade this owner applied before: buying it again is a re-equip.
    bool IsReequip(const PropertyBagGroup* upgrade) const;
    // The upgrade's "while_constructing_actions" once on the owner, as its build begins.
    void StartWhileConstructing(const PropertyBagGroup* upgrade) const;
    // Tells GE_UpgradeComplete (the player, the owner, the upgrade, the flag), then applies it.
    void Complete(const Player* player, const PropertyBagGroup* upgrade, bool flag);
    // The first completed occurrence; the effects are not undone.
    void RemoveUpgrade(const PropertyBagGroup* upgrade);
    size_t CountQueued(const PropertyBagGroup* upgrade) const;
    size_t CountUpgrade(const PropertyBagGroup* upgrade) const;
    bool IsWargearOwned(const PropertyBagGroup* upgrade) const;
    // In the order they completed.
    const std::vector<const PropertyBagGroup*>& GetCompleted() const { return m_completed; }
    const std::vector<const PropertyBagGroup*>& GetQueued() const { return m_queued; }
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

private:
    PlayerUpgrades* FindPlayer() const;
    void UpdatePlayerCounts(bool raise) const;
    void Adjust(const PropertyBagGroup* upgrade, bool completed, bool raise) const;

    ConstOwnerPointer m_owner;
    std::vector<const PropertyBagGroup*> m_queued;
    std::vector<const PropertyBagGroup*> m_completed;
    std::vector<const PropertyBagGroup*> m_ownedWargear;
    uint32_t m_playerID;
};

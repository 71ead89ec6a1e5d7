#pragma once

// What a player keeps of upgrades: its own container, and the counts of queued and completed
// upgrades over every container that feeds it (its own, its entities' and its squads'). The
// mod's player implements it; the simulation reaches it through Of.

#include <cstdint>

class Player;
class UpgradeContainer;

class PlayerUpgrades
{
public:
    virtual ~PlayerUpgrades() = default;

    virtual UpgradeContainer& GetUpgrades() = 0;
    virtual void AdjustUpgradeCount(uint32_t upgradeID, bool completed, bool raise) = 0;
    virtual int32_t GetUpgradeCount(uint32_t upgradeID, bool completed) const = 0;

    // The player's upgrades, or null (a null player, or one of another kind).
    static PlayerUpgrades* Of(const Player* player);
};

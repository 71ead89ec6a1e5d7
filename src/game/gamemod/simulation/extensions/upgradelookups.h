#pragma once

// Which upgrade container an upgrade goes to, and whether a squad or a player holds an upgrade.
// An upgrade's "owner_type" decides: "none" and "self" the owner's own container (a squad's
// SquadUpgradeExt, an entity's UpgradeExt, the context player's for a player owner), "player"
// the context player's; anything else none.

#include <cstdint>

struct OwnerWithPlayer;
class Player;
class PropertyBagGroup;
class Squad;
class UpgradeContainer;

// Null for an owner type outside 0..2 or an owner without a container.
UpgradeContainer* GetUpgradeContainer(int32_t ownerType, const OwnerWithPlayer& owner);
// The squad's own container holds it among its completed upgrades, or any member's does;
// false for a null squad or upgrade.
bool HasSquadUpgrade(const PropertyBagGroup* upgrade, const Squad* squad);
// The player's container holds it among its completed upgrades; false for a null player or
// upgrade.
bool PlayerHasUpgrade(const Player* player, const PropertyBagGroup* upgrade);

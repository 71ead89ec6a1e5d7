/*
 * Resolves where an upgrade is kept and asks those containers whether they hold it.
 * GetUpgradeContainer picks a container from an owner type and an owner, while the two query
 * functions go directly to squad, member or player containers and test for a count above zero.
 * Nothing is created on the way: a missing extension or player record ends in null or false. The
 * returned pointers refer to containers owned by their extensions or player records, so callers
 * must not delete them.
 */
#include "game/gamemod/simulation/extensions/upgradelookups.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/player/playerupgrades.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

namespace
{
UpgradeContainer* PlayerContainer(const Player* player)
{
    PlayerUpgrades* upgrades = PlayerUpgrades::Of(player);
    return upgrades != nullptr ? &upgrades->GetUpgrades() : nullptr;
}
}  // namespace

UpgradeContainer* GetUpgradeContainer(int32_t ownerType, const OwnerWithPlayer& owner)
{
    switch (ownerType)
    {
        // Both values mean the owner itself, so the kind of owner decides. Each branch of the
        // inner switch returns, which is why control can't run on into OT_Player below.
        case UpgradeBag::OT_None:
        case UpgradeBag::OT_Self:
            switch (owner.owner.GetKind())
            {
                case OwnerPointer::OP_Squad:
                {
                    SquadUpgradeExt* ext = FindSquadUpgradeExt(owner.owner.GetSquad());
                    return ext != nullptr ? &ext->GetUpgrades() : nullptr;
                }
                case OwnerPointer::OP_Entity:
                {
                    const Entity* entity = owner.owner.GetEntity();
                    UpgradeExt* ext = entity != nullptr ? UpgradeExt::Of(*entity) : nullptr;
                    return ext != nullptr ? &ext->GetUpgrades() : nullptr;
                }
                case OwnerPointer::OP_Player:
                    // The container comes from the player field beside the owner pointer, the same
                    // source that OT_Player uses.
                    return PlayerContainer(owner.player);
                default:
                    return nullptr;
            }
        case UpgradeBag::OT_Player:
            return PlayerContainer(owner.player);
        default:
            return nullptr;
    }
}

bool HasSquadUpgrade(const PropertyBagGroup* upgrade, const Squad* squad)
{
    if (upgrade == nullptr || squad == nullptr)
    {
        return false;
    }
    if (const SquadUpgradeExt* ext = FindSquadUpgradeExt(squad);
        ext != nullptr && ext->GetUpgrades().CountUpgrade(upgrade) > 0)
    {
        return true;
    }
    // Reached when the squad's own container has no copy. With members 4 and 7 where just 7 holds
    // the upgrade, 4 is passed over and 7 ends the search with true. Identifiers that no longer
    // resolve to an entity are skipped.
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        const UpgradeExt* ext = member != nullptr ? UpgradeExt::Of(*member) : nullptr;
        if (ext != nullptr && ext->GetUpgrades().CountUpgrade(upgrade) > 0)
        {
            return true;
        }
    }
    return false;
}

bool PlayerHasUpgrade(const Player* player, const PropertyBagGroup* upgrade)
{
    // A null upgrade leaves the container null, so CountUpgrade isn't called with it.
    const UpgradeContainer* container = upgrade != nullptr ? PlayerContainer(player) : nullptr;
    return container != nullptr && container->CountUpgrade(upgrade) > 0;
}

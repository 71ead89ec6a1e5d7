/*
 * Decides what a player sees by passing each question to the installed PlayerVisibility, or to a
 * built-in default that hides nothing. The free functions add the null checks and the squad rule
 * on top of the virtual methods, which take references. The installed pointer is shared by all
 * callers and is not owned here, so the object must outlive its installation.
 */
#include "game/gamemod/simulation/queries/playervisibility.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
const PlayerVisibility* s_installed = nullptr;
}  // namespace

bool PlayerVisibility::IsEntityVisibleToPlayer(const Player*, const Entity&, bool, bool) const
{
    return true;
}

bool PlayerVisibility::IsEntityDetectedByPlayer(const Player* player, const Entity& entity) const
{
    // The virtual call means that an implementation overriding only IsEntityVisibleToPlayer
    // changes detection as well.
    return IsEntityVisibleToPlayer(player, entity, true, true);
}

bool PlayerVisibility::IsEntityInFogOfWarView(const Player*, const Entity&) const
{
    return true;
}

bool PlayerVisibility::IsPositionVisibleToPlayer(const Player*, const Math::Vector3f&) const
{
    return true;
}

const PlayerVisibility& PlayerVisibility::Instance()
{
    static const PlayerVisibility s_default;
    return s_installed != nullptr ? *s_installed : s_default;
}

void PlayerVisibility::SetInstance(const PlayerVisibility* visibility)
{
    s_installed = visibility;
}

bool IsEntityVisibleToPlayer(const Player* player, const Entity* entity, bool useFogOfWar,
                             bool ignoreAlwaysRevealed)
{
    return entity != nullptr && PlayerVisibility::Instance().IsEntityVisibleToPlayer(
                                    player, *entity, useFogOfWar, ignoreAlwaysRevealed);
}

bool IsSquadVisibleToPlayer(const Player* player, const Squad* squad, bool all, bool useFogOfWar,
                            bool ignoreAlwaysRevealed)
{
    if (squad == nullptr)
    {
        return false;
    }
    auto visible = [&](const Entity* member)
    { return IsEntityVisibleToPlayer(player, member, useFogOfWar, ignoreAlwaysRevealed); };
    // "All visible" is asked as "no member hidden", so the search stops at the first hidden
    // member. Both forms include unspawned members.
    return all ? !AnySquadMember(squad, false,
                                 [&](const Entity* member) { return !visible(member); })
               : AnySquadMember(squad, false, visible);
}

bool IsPositionVisibleToPlayer(const Player* player, const Math::Vector3f& position)
{
    return PlayerVisibility::Instance().IsPositionVisibleToPlayer(player, position);
}

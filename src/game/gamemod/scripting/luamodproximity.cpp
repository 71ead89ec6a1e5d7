/*
 * Answers four script questions about whether squads or a player's squad members stand near a
 * marker or a position. Each query first collects its candidates, as squad positions or member
 * entities, and then hands them to Count with a distance or area test. The `all` argument chooses
 * between "every one is near" and "at least one is near". Nothing is kept between calls, so each
 * answer reflects the world at the moment of the call.
 */
#include "game/gamemod/scripting/luamodproximity.h"

#include <cmath>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/math/intersection2.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/luamarker.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// One spawned member is enough. Ids that no longer resolve to an entity are passed over, so a
// squad without members counts as not spawned.
bool IsSpawned(const Squad& squad)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = ScriptWorld().GetEntityFromID(id);
        if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
        {
            return true;
        }
    }
    return false;
}

// The group's spawned squads' positions, in order.
std::vector<Math::Vector3f> SquadPositions(const SGroupRef& group)
{
    std::vector<Math::Vector3f> positions;
    for (uint32_t id : group.group->GetMemberIDs())
    {
        const Squad* squad = ScriptWorld().GetSquadFromID(id);
        // A squad dropped here has no say in the result: it can neither fail an "all" query nor
        // satisfy an "any" query.
        if (squad != nullptr && IsSpawned(*squad))
        {
            Target target;
            target.SetSquad(*squad);
            positions.push_back(target.GetPosition());
        }
    }
    return positions;
}

// An entity without the extension counts as not camouflaged.
bool IsCamouflageActivated(const Entity& entity)
{
    const CamouflageExt* camouflage = CamouflageExt::Of(entity);
    return camouflage != nullptr && camouflage->GetActivationCount() > 0;
}

// Every member of every squad of the player, squad by squad; without includeCamouflaged, none
// whose camouflage is activated.
std::vector<const Entity*> PlayerMembers(const ModPlayer& player, bool includeCamouflaged)
{
    std::vector<const Entity*> members;
    for (const Squad* squad : ScriptWorld().GetSquadsInIdOrder())
    {
        if (squad->GetOwnerID() != player.GetID())
        {
            continue;
        }
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = ScriptWorld().GetEntityFromID(id);
            // Unlike SquadPositions, this does not look at the spawned flag.
            if (member != nullptr && (includeCamouflaged || !IsCamouflageActivated(*member)))
            {
                members.push_back(member);
            }
        }
    }
    return members;
}

// Stops at the first item that settles the answer. For one near and one far item, all = true
// returns false at the far one, and all = false returns true at the near one. With no items the
// loop never runs and `all` itself comes back: true for "all", false for "any".
template <typename Items, typename Near>
bool Count(const Items& items, bool all, const Near& near)
{
    for (const auto& item : items)
    {
        if (near(item) != all)
        {
            return !all;
        }
    }
    return all;
}

// Compares squares to avoid a root, and the edge counts as inside: range 5 and an offset of (3, 0,
// 4) give 25 >= 25, true. Height is part of the distance.
bool WithinRange(const Math::Vector3f& a, const Math::Vector3f& b, float range)
{
    return range * range >= Math::LengthSq(a - b);
}

bool SquadsNearMarker(SGroupRef group, const MarkerObj* marker, bool all)
{
    return Count(SquadPositions(group), all,
                 [&](const Math::Vector3f& p) { return LuaMarker::IsInProximity(*marker, p); });
}
bool SquadsNearPosition(SGroupRef group, Math::Vector3f position, float range, bool all)
{
    return Count(SquadPositions(group), all,
                 [&](const Math::Vector3f& p) { return WithinRange(p, position, range); });
}
bool MembersNearPosition(ModPlayer* player, Math::Vector3f position, float range, bool all,
                         bool includeCamouflaged)
{
    // Written as a negation so that NaN is refused along with zero and negative ranges. It comes
    // before Count, which would return true for "all" when the player has no members.
    if (!(range > 0.0f))
    {
        return false;
    }
    return Count(PlayerMembers(*player, includeCamouflaged), all,
                 [&](const Entity* e) { return WithinRange(e->GetPosition(), position, range); });
}
bool MembersNearMarker(ModPlayer* player, const MarkerObj* marker, bool all,
                       bool includeCamouflaged)
{
    // A circle is the position query around the marker's centre, so a radius of zero or less gives
    // false here too.
    if (marker->proximityType == MarkerObj::kProximityCircle)
    {
        return MembersNearPosition(player, marker->position, marker->proximityRadius, all,
                                   includeCamouflaged);
    }
    if (marker->proximityType != MarkerObj::kProximityRectangle)
    {
        return false;
    }
    Math::OBB2f rect;
    if (!marker->GetProximityRectOBB(rect))
    {
        return false;
    }
    return Count(PlayerMembers(*player, includeCamouflaged), all,
                 [&](const Entity* e)
                 {
                     const Math::Vector3f p = e->GetPosition();
                     // The rectangle lies on the ground plane: world z serves as the second
                     // coordinate and height is ignored, unlike in the circle case.
                     return Math::IsPointInOrientedRect(Math::Vector2f{p.x, p.z}, rect);
                 });
}
}  // namespace

bool LuaModProximity::Register(Velloc& state)
{
    // The parameter is `auto` because the four functions have different signatures, from which the
    // binding is made; changing a parameter list therefore changes what scripts must pass.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("_Prox_AreSquadsNearMarker", &SquadsNearMarker);
    bind("_Prox_AreSquadsNearPosition", &SquadsNearPosition);
    bind("_Prox_ArePlayerMembersNearMarker", &MembersNearMarker);
    bind("_Prox_ArePlayerMembersNearPosition", &MembersNearPosition);
    return true;
}

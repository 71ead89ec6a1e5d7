/*
 * Chooses a retreat destination in stages: the owner's preferred entity, then the target of a
 * squad of the same owner already retreating, then the nearest collected retreat point. Candidates
 * are gathered with straight-line distances, sorted, partly measured again by path, and the
 * smallest value wins. The order of those steps matters, because the path step stops early on the
 * strength of the sorting. Probe calls leave as soon as a point is known to exist, and target
 * validation uses the same point and path tests as the choice.
 */
#include "game/gamemod/mod/retreatpoints.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/simworld.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/moraleinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/retreatstaterecord.h"

namespace
{
constexpr float kLargest = std::numeric_limits<float>::max();
constexpr float kPathRadius = 3.0f;
// Entries measured by path at most; the one after them is dropped.
constexpr size_t kMaxPathQueries = 5;
// The world's relationship code for allies.

float DistanceSquared(const Math::Vector3f& a, const Math::Vector3f& b)
{
    // Left squared, as comparing needs no root; whatever else goes into a candidate's distance
    // must be squared as well.
    const Math::Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

Player* OwnerOf(const Squad& squad)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
}

// The first spawned member.
Entity* LeaderOf(const Squad& squad)
{
    const std::vector<Entity*> members = GetSquadMembers(&squad, true);
    // Null when no member is spawned, which can happen in a squad that does have members; callers
    // have to allow for it.
    return members.empty() ? nullptr : members.front();
}

Math::Vector3f PositionOf(const Squad& squad)
{
    Target target;
    target.SetSquad(squad);
    return target.GetPosition();
}

const Pathfinder* WorldPathfinder()
{
    // The cast of a null world gives null, so this covers both no world and a world that is not a
    // SimWorld. Path searches then fail as if no path existed.
    const auto* world = dynamic_cast<const SimWorld*>(g_World);
    return world != nullptr ? world->GetPathfinder() : nullptr;
}

// The squared length of the path from the entity to the target; false when none is found.
// The straight-line pathfinder walks the target's own cell, so the radius does not shorten it.
bool FindPathLengthSquared(const Entity& from, const Entity& target, float radius,
                           float& lengthSquared)
{
    (void)radius;
    const Pathfinder* pathfinder = WorldPathfinder();
    if (pathfinder == nullptr)
    {
        return false;
    }
    std::vector<ImpassMap::Cell> path;
    const Math::Vector2f start = from.GetPosition2D();
    const Math::Vector2f end = target.GetPosition2D();
    if (pathfinder->FindPath(start, end, 1, ImpassMap::kLand, path) != Pathfinder::kPathFound)
    {
        return false;
    }
    const float length = pathfinder->PathLength(path, start, end);
    // Squared to compare with the straight-line values in the same list: a path of 15 units is
    // stored as 225.
    lengthSquared = length * length;
    return true;
}

void SortByDistance(RetreatCandidates& list)
{
    // The stable sort keeps points at equal distance in the order they were collected, so ties are
    // settled the same way each time.
    std::stable_sort(list.begin(), list.end(),
                     [](const RetreatCandidate& a, const RetreatCandidate& b)
                     { return a.distance < b.distance; });
}

// The first entry of the smallest distance; null for an empty list.
Entity* Nearest(const RetreatCandidates& list)
{
    const RetreatCandidate* nearest = nullptr;
    for (const RetreatCandidate& candidate : list)
    {
        // The null test takes the first entry whatever its distance, so a list in which no point
        // has a path still yields a point; only an empty list gives null.
        if (nearest == nullptr || candidate.distance < nearest->distance)
        {
            nearest = &candidate;
        }
    }
    return nearest != nullptr ? nearest->entity : nullptr;
}

Entity* ChooseNearest(RetreatCandidates& list, const Squad& squad)
{
    SortByDistance(list);
    // Without a spawned leader there is no start for a path, and the straight-line order decides
    // alone.
    if (const Entity* leader = LeaderOf(squad))
    {
        RefineByPathDistance(*leader, list);
    }
    return Nearest(list);
}

// The target of the player's first retreating squad that runs to a position or to an entity
// other than a headquarters.
bool FindRetreatingSquadTarget(const Player& owner, Target& target)
{
    // The world is used untested here: GetRetreatTarget calls this only with an owner, and OwnerOf
    // finds one only when there is a world.
    for (const Squad* squad : g_World->GetSquadsInIdOrder())
    {
        const RetreatStateRecord* retreat =
            squad->GetOwnerID() == owner.GetID() ? RetreatStateRecord::Of(*squad) : nullptr;
        if (retreat == nullptr)
        {
            continue;
        }
        const Target& running = retreat->GetRetreatStateTarget();
        const Target::Kind kind = running.GetKind();
        if (!running.IsSet() || kind == Target::TK_Direction)
        {
            continue;
        }
        if (kind == Target::TK_Entity && IsEntityHQ(running.GetEntity()))
        {
            continue;
        }
        target = running;
        return true;
    }
    return false;
}

bool IsCampaignGame()
{
    // The game type is tested as bits, so sharing one bit with kCampaignGameTypes is enough.
    return (ModMatchRules::Instance().GetGameType() &
            static_cast<uint32_t>(ModWorld::kCampaignGameTypes)) != 0;
}
}  // namespace

bool IsValidRetreatPoint(const Entity* entity, bool excludeHQ)
{
    if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive | Entity::EF_Spawned))
    {
        return false;
    }
    const EntityController* controller = entity->GetController();
    const auto* construction =
        controller != nullptr
            ? ExtensionCast<const ConstructionExt*>(controller->QI(EXTID_Construction))
            : nullptr;
    // An entity without a controller or a construction extension counts as finished.
    if (construction != nullptr && construction->HasConstructionLeft())
    {
        return false;
    }
    const TypeExtInfo* type = GetTypeExtInfoOrNull(entity->GetBlueprint());
    const ModTuning::MoraleInfo* morale = GetMoraleTuningBag();
    // Without the morale tuning no entity qualifies, since that is where the accepted unit types
    // are listed.
    if (type == nullptr || morale == nullptr || !morale->IsRetreatUnitType(type->unitTypes))
    {
        return false;
    }
    return !excludeHQ || !type->IsHQ();
}

void CollectRetreatPoints(RetreatCandidates& list, const Player& player,
                          const Math::Vector3f& position)
{
    if (g_World == nullptr)
    {
        return;
    }
    for (Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() == player.GetID() && IsValidRetreatPoint(entity, false))
        {
            list.push_back({entity, DistanceSquared(position, entity->GetPosition())});
        }
    }
}

// Needs the list sorted ascending, or the early stop could skip a better point. With straight
// values 100, 144 and 400 and paths of 15 and 13 units, the first two become 225 and 169; 400
// exceeds 169, so the loop ends and the second point wins.
void RefineByPathDistance(const Entity& leader, RetreatCandidates& list)
{
    float best = kLargest;
    for (size_t i = 0; i < list.size(); ++i)
    {
        RetreatCandidate& candidate = list[i];
        // A straight line is never longer than a path: nothing further on can win.
        if (candidate.distance > best)
        {
            break;
        }
        if (i == kMaxPathQueries)
        {
            candidate.distance = kLargest;
            break;
        }
        float lengthSquared = 0.0f;
        // An unreachable point leaves `best` alone, so the search goes on to the next candidate.
        if (!FindPathLengthSquared(leader, *candidate.entity, kPathRadius, lengthSquared))
        {
            candidate.distance = kLargest;
            continue;
        }
        candidate.distance = lengthSquared;
        best = std::min(best, lengthSquared);
    }
}

bool GetRetreatTarget(const Squad* squad, Target& target, bool probeOnly)
{
    target.Reset();
    const Player* owner = squad != nullptr ? OwnerOf(*squad) : nullptr;
    // Getting past this test also proves that g_World is set, which the rest of the method relies
    // on.
    if (owner == nullptr || GetSquadMembers(squad, false).empty())
    {
        return false;
    }
    const Math::Vector3f position = PositionOf(*squad);
    RetreatCandidates list;

    // An owner that is not a ModPlayer has no preferred point and goes straight on to the later
    // stages.
    const auto* modOwner = dynamic_cast<const ModPlayer*>(owner);
    const Target* preferred = modOwner != nullptr ? &modOwner->GetRetreatTarget() : nullptr;
    if (preferred != nullptr && preferred->GetKind() == Target::TK_Entity)
    {
        Entity* chosen = preferred->GetEntity();
        CollectRetreatPoints(list, *owner, position);
        // The call above has gathered the owner's own points; a chosen entity of another player
        // has to be added to be ranked with them.
        if (chosen->GetOwnerID() != owner->GetID())
        {
            list.push_back({chosen, DistanceSquared(position, chosen->GetPosition())});
        }
        Entity* nearest = ChooseNearest(list, *squad);
        // The preferred entity gives way only to a headquarters that ranks nearest. If an ordinary
        // point of the owner is nearest, the squad still runs to the preferred one.
        target.SetEntity(nearest != nullptr && IsEntityHQ(nearest) ? *nearest : *chosen);
        return true;
    }

    if (FindRetreatingSquadTarget(*owner, target))
    {
        return true;
    }
    CollectRetreatPoints(list, *owner, position);
    // A probe needs no ranking, so it answers here without any path search and leaves the target
    // empty.
    if (probeOnly && !list.empty())
    {
        return true;
    }
    // Allies' points are fetched when the owner has none; in a campaign they join the owner's
    // points and compete with them on distance. A probe that gets this far has an empty list.
    if (probeOnly || list.empty() || IsCampaignGame())
    {
        for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
        {
            const Player* other = g_World->GetPlayerAt(i);
            if (other == nullptr || other == owner ||
                g_World->QueryRelationship(*owner, *other) != WorldBase::REL_Ally)
            {
                continue;
            }
            CollectRetreatPoints(list, *other, position);
            if (probeOnly && !list.empty())
            {
                return true;
            }
        }
        if (probeOnly)
        {
            return false;
        }
    }
    const Entity* nearest = ChooseNearest(list, *squad);
    if (nearest == nullptr)
    {
        return false;
    }
    // The target is the building's position here, not the entity itself as with a preferred point.
    target.SetPosition(nearest->GetPosition());
    return true;
}

bool HasRetreatPoint(const Squad* squad)
{
    Target unused;
    return GetRetreatTarget(squad, unused, true);
}

bool IsValidRetreatTarget(const Squad* squad, const Target& target)
{
    const Player* owner = squad != nullptr ? OwnerOf(*squad) : nullptr;
    if (owner == nullptr || GetSquadMembers(squad, false).empty())
    {
        return false;
    }
    switch (target.GetKind())
    {
        // Only entity targets are tested for a path; a position is accepted as it stands.
        case Target::TK_Position:
            return true;
        case Target::TK_Entity:
        {
            const Entity* entity = target.GetEntity();
            const bool foreign = entity->GetOwnerID() != owner->GetID();
            // `foreign` serves as `excludeHQ`, so the owner's own headquarters is valid and
            // another player's is not. A squad with no spawned member has a null leader, which
            // CanPathTo answers with false.
            return IsValidRetreatPoint(entity, foreign) && CanPathTo(entity, LeaderOf(*squad));
        }
        default:
            return false;
    }
}

bool CanPathTo(const Entity* target, const Entity* from)
{
    float unused = 0.0f;
    return target != nullptr && from != nullptr &&
           FindPathLengthSquared(*from, *target, kPathRadius, unused);
}

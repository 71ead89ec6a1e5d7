/*
 * Walks a squad's builders to their construction spots, or to the structure itself for a builder
 * that gets no spot. The work test does more than answer: it claims the spot, and the goal lookup
 * then reads that claim both for the test and for the move orders given in the update. Entering
 * makes earlier moves stale, and leaving hands the spots back. The two free functions hold the
 * geometry, which the build state also uses to decide who has arrived.
 */
#include "game/gamemod/simulation/states/constructionmovetostate.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/math/intersection2.h"
#include "engine/math/matrix.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/stateconstruction.h"
#include "game/gamemod/simulation/states/stateids.h"

bool GetMemberConstructionSpot(const Entity& member, const Entity& structure,
                               Math::Vector3f& position, Math::Vector3f& direction)
{
    const ConstructionExt* construction = GetEntityConstructionExt(structure);
    Math::Matrix43f spot;
    if (construction == nullptr || !construction->GetConstructionSpotTransform(member, spot))
    {
        // Both outputs stay unwritten on this path, so a caller has to test the result before it
        // reads them.
        return false;
    }
    position = spot.Row(3);
    direction = spot.Row(2);
    // The flattened direction is not normalised again: an axis of (0.6, 0.8, 0) leaves (0.6, 0,
    // 0), of length 0.6.
    direction.y = 0.0f;
    return true;
}

bool IsWithinReachOfStructure(const Entity& member, const Entity& structure, float distance)
{
    const Math::Vector3f& at = member.GetPosition();
    // Compared as squares, with the edge included: for a distance of 3, a squared ground distance
    // of 9 still counts as within reach.
    return Math::PointOBB2fDistanceSq({at.x, at.z}, structure.GetFootprint()) <=
           distance * distance;
}

ConstructionMoveToState::ConstructionMoveToState(const Squad& squad) : m_squad(squad) {}

Entity* ConstructionMoveToState::GetStructure() const
{
    const Target& target = GetTarget();
    return target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
}

Math::Vector3f ConstructionMoveToState::GoalOf(const Entity& member, const Entity& structure) const
{
    Math::Vector3f position;
    Math::Vector3f direction;
    return GetMemberConstructionSpot(member, structure, position, direction)
               ? position
               : structure.GetPosition();
}

bool ConstructionMoveToState::HasWorkFor(const Entity& member) const
{
    Entity* structure = GetStructure();
    if (structure == nullptr || !StateConstruction::CanEntityBuild(member, structure))
    {
        return false;
    }
    ConstructionExt* construction = GetEntityConstructionExt(*structure);
    Target claimTarget;
    // The claim has to come before GoalOf, which finds a spot only for a member that holds one. It
    // also stays in place when the member is turned down just below for standing on its spot
    // already.
    if (construction != nullptr && construction->ClaimConstructionSpot(member))
    {
        const Math::Vector3f spot = GoalOf(member, *structure);
        if (DistanceSqr2D(member.GetPosition(), spot) < 1.0f)
        {
            return false;
        }
        claimTarget.SetPosition(spot);
    }
    else
    {
        if (IsWithinReachOfStructure(member, *structure, GetOuterRadius()))
        {
            return false;
        }
        claimTarget.SetPosition(structure->GetPosition());
    }
    return ClaimsEntity(member, claimTarget);
}

void ConstructionMoveToState::Enter()
{
    CommonMoveToState::Enter();
    MarkMovesStale(m_squad.GetMemberIDs());
}

void ConstructionMoveToState::Update(const std::vector<Entity*>& members)
{
    const Entity* structure = GetStructure();
    if (structure != nullptr && g_World != nullptr)
    {
        // Each newcomer gets an order of its own because the goals differ from member to member.
        for (uint32_t id :
             FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Move, GetReissue()))
        {
            if (const Entity* member = g_World->GetEntityFromID(id))
            {
                Target goal;
                goal.SetPosition(GoalOf(*member, *structure));
                OrderMove({id}, goal, 0.0f);
            }
        }
    }
    CommonMoveToState::Update(members);
}

void ConstructionMoveToState::Exit()
{
    Entity* structure = GetStructure();
    ConstructionExt* construction =
        structure != nullptr ? GetEntityConstructionExt(*structure) : nullptr;
    if (construction != nullptr && g_World != nullptr)
    {
        // Goes over the whole squad and not just the current group, since HasWorkFor can claim a
        // spot for a member and still turn it down.
        for (uint32_t id : m_squad.GetMemberIDs())
        {
            if (const Entity* member = g_World->GetEntityFromID(id))
            {
                construction->ReleaseConstructionSpots(*member);
            }
        }
    }
    CommonMoveToState::Exit();
}

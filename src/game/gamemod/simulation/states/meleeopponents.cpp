/*
 * Answers the melee questions about squads and members: whether a squad is being fought hand to
 * hand, whether its leader can walk to a target, whether a member's walk is blocked, and which
 * enemy a member takes. The attack test and the choice of opponent both read the attacker lists
 * held by MeleeExt. The reach test joins a line test for the leader's size with a second walk over
 * the path block map. No state is kept between calls, and the ranking lists live for one call.
 */
#include "game/gamemod/simulation/states/meleeopponents.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
constexpr int32_t kMeleeStance = 1;
// Stops at the first cell that the installed path block map bars for walking.
class BlockedCellWalk final : public ILineDrawUse
{
public:
    explicit BlockedCellWalk(const PathBlockMap& map) : m_map(map) {}
    void Visit(const PathCell& cell, float) override
    {
        // The stop is sticky: once a barred cell was met, later cells cannot clear it and the map
        // is not asked again.
        m_stopped =
            m_stopped || (m_map.GetImpassBits(cell) & StraightLineDynamics::kGoalImpassBits) != 0;
    }
    // CanReachMeleeTarget also reads this after the walk, where true means that the line was cut
    // short.
    bool IsDone() const override { return m_stopped; }
    void SetReachedDistance(float) override {}
    // Running off the map counts as barred, so such a line is reported as not walkable.
    void OnOutOfMap() override { m_stopped = true; }

private:
    const PathBlockMap& m_map;
    bool m_stopped = false;
};

int32_t InMeleeTime(const Squad& squad)
{
    // An override of 0 or less falls through to the tuning value, and 20 serves when there is no
    // tuning. With an override of 0 and a tuning value of 30 the result is 30.
    const SquadCombatBehaviourExtInfo* info = GetSquadCombatBehaviourExtInfo(&squad);
    if (info != nullptr && info->inMeleeTimeOverride > 0)
    {
        return info->inMeleeTimeOverride;
    }
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    return combat != nullptr ? combat->inMeleeTime : 20;
}

// `meleeable`: an entity already known to pass the melee test for the member.
bool IsCandidate(const Entity& member, const Entity* candidate, const Entity* meleeable = nullptr)
{
    const MeleeExt* melee = MeleeExt::Of(member);
    // The null test has to come first, and the melee test comes last so that the cheaper tests can
    // spare it. A member without a melee extension has no ignore list to respect.
    return candidate != nullptr && candidate != &member && candidate->IsAliveAndSpawned() &&
           (melee == nullptr || !melee->IsIgnoredTarget(candidate->GetID())) &&
           (candidate == meleeable || CanMeleeTarget(candidate, &member) == MT_CanMelee);
}

// The attackers of `candidate` other than `member`.
size_t OtherAttackers(const Entity& candidate, const Entity& member)
{
    const MeleeExt* melee = MeleeExt::Of(candidate);
    if (melee == nullptr)
    {
        return 0;
    }
    const std::vector<uint32_t>& attackers = melee->GetAttackers();
    // The member's own attack is taken out, so its present opponent does not look more crowded
    // because of it. With attackers 4, 7 and 9, member 7 counts 2. The count cannot exceed the
    // size, so the unsigned subtraction does not wrap.
    return attackers.size() -
           static_cast<size_t>(std::count(attackers.begin(), attackers.end(), member.GetID()));
}

float DistanceSqTo(const Entity& member, const Entity& other)
{
    return DistanceSqr2D(member.GetPosition(), other.GetPosition());
}

// A candidate with what the choice compares, read once: its other attackers (0 for all when
// only the distance counts) and its squared distance to the member.
struct RankedCandidate
{
    Entity* entity = nullptr;
    size_t attackers = 0;
    float distanceSq = 0.0f;
    // Set once the candidate has failed IsCandidate, which keeps it out of the later rounds in
    // Choose.
    bool refused = false;
};

// Distance matters just between equal attacker counts: one attacker at squared distance 100 goes
// before two at 4. Full ties are left open for Beats to settle by id.
bool Better(const RankedCandidate& a, const RankedCandidate& b)
{
    if (a.attackers != b.attackers)
    {
        return a.attackers < b.attackers;
    }
    return a.distanceSq < b.distanceSq;
}

// `candidate` goes before `best`: preferred, or alike and of the smaller id.
bool Beats(const RankedCandidate& candidate, const RankedCandidate* best)
{
    // With a distance that is not a number both Better calls can be false, and the id then
    // decides. That can form a circle: id 5 without a valid distance beats id 6 at 1, id 6 beats
    // id 3 at 4, and id 3 beats id 5. Hence the separate path in Choose.
    return best == nullptr || Better(candidate, *best) ||
           (!Better(*best, candidate) && candidate.entity->GetID() < best->entity->GetID());
}

// Of the candidates, the one with the fewest other attackers (when `byAttackers`), then the
// nearest, ties by the smaller id, among those that pass IsCandidate. The melee test is the
// costly part: with finite distances the order is total, so the candidates are tried best
// first and the first that passes is the answer, mostly after one test. A distance that is
// not a number orders nothing; the candidates are then taken in turn as they come, each tested
// only when it beats the best so far.
Entity* Choose(const Entity& member, const std::vector<Entity*>& candidates,
               const Entity* meleeable, bool byAttackers)
{
    ScratchVector<RankedCandidate> ranked;
    bool ordered = true;
    for (Entity* candidate : candidates)
    {
        // Entries are dereferenced below without another test, so null has to be dropped here.
        if (candidate == nullptr)
        {
            continue;
        }
        RankedCandidate entry;
        entry.entity = candidate;
        entry.attackers = byAttackers ? OtherAttackers(*candidate, member) : 0;
        entry.distanceSq = DistanceSqTo(member, *candidate);
        ordered = ordered && !std::isnan(entry.distanceSq);
        ranked.push_back(entry);
    }
    if (!ordered)
    {
        // On this path the result depends on the order of the list, so the list must be in the
        // same order wherever the same choice is expected. A candidate that fails the test never
        // becomes the mark the others have to beat.
        const RankedCandidate* best = nullptr;
        for (const RankedCandidate& entry : ranked)
        {
            if (Beats(entry, best) && IsCandidate(member, entry.entity, meleeable))
            {
                best = &entry;
            }
        }
        return best != nullptr ? best->entity : nullptr;
    }
    // Each round either returns or refuses one more entry, so the loop ends. With squared
    // distances 4, 9 and 25 and equal attackers, a refusal of the first makes the second round try
    // the one at 9. The pointers into the list stay valid because nothing is added to it any more.
    for (;;)
    {
        RankedCandidate* best = nullptr;
        for (RankedCandidate& entry : ranked)
        {
            if (!entry.refused && Beats(entry, best))
            {
                best = &entry;
            }
        }
        if (best == nullptr)
        {
            return nullptr;
        }
        if (IsCandidate(member, best->entity, meleeable))
        {
            return best->entity;
        }
        best->refused = true;
    }
}
}  // namespace

bool IsSquadUnderMeleeAttack(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    if (behaviour == nullptr || g_World == nullptr)
    {
        return false;
    }
    // Gathers over all visited members before asking once; an enemy that fights two of them is
    // listed twice. Ids that no longer resolve to an entity are left out, and an empty list means
    // no attack.
    ScratchVector<Entity*> fighting;
    ForEachSquadMember(squad, true,
                       [&fighting](const Entity* member)
                       {
                           const MeleeExt* melee = MeleeExt::Of(*member);
                           if (melee == nullptr)
                           {
                               return;
                           }
                           for (uint32_t id : melee->GetAttackers())
                           {
                               if (Entity* attacker = g_World->GetEntityFromID(id))
                               {
                                   fighting.push_back(attacker);
                               }
                           }
                       });
    return !fighting.empty() &&
           behaviour->IsRecentMeleeAttacker(fighting.Get(), InMeleeTime(*squad));
}

bool IsSquadInMeleeStance(const Squad* squad)
{
    const SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
    return stance != nullptr && stance->GetEffectiveRangeStance() == kMeleeStance;
}

bool CanReachMeleeTarget(const Target& target, const Squad& squad, float distance)
{
    const Entity* leader = FindLeaderEntityInGroup(squad);
    if (leader == nullptr || !target.IsSet())
    {
        return false;
    }
    PathingParams params;
    if (!GroundDynamicsUtils::GetEntityPathingParams(leader, params))
    {
        return true;
    }
    const Math::Vector2f from = leader->GetPosition2D();
    const Math::Vector3f to3 = target.GetPosition();
    const float dx = to3.x - from.x;
    // The 2D position holds the world's z in its y, so z is compared with y here. Height plays no
    // part in the distance.
    const float dz = to3.z - from.y;
    const float length = sqrtf(dx * dx + dz * dz);
    const float reach = std::max(distance, 0.0f);
    // As the reach is at least 0, a length of 0 returns here too, which keeps the division below
    // from dividing by zero.
    if (length <= reach)
    {
        return true;
    }
    // The share of the line that must be walked: with length 10 and reach 4 it is 0.6, so the end
    // point lies 4 units short of the target.
    const float walk = (length - reach) / length;
    const Math::Vector2f end{from.x + dx * walk, from.y + dz * walk};
    if (!GroundDynamicsUtils::TestLineAllCells(
            from, end, params, GroundDynamicsUtils::kIgnoreOccupants, leader, nullptr))
    {
        return false;
    }
    // Without an installed map the line test above decides alone.
    const PathBlockMap* map = PathBlockMap::Instance();
    if (map == nullptr)
    {
        return true;
    }
    BlockedCellWalk cells(*map);
    GroundDynamicsUtils::DoWorldLineDraw(from, end, cells);
    return !cells.IsDone();
}

bool IsMeleePathBlocked(const Entity& member)
{
    const EntityController* controller = member.GetController();
    // A missing controller leaves both pointers null, and the answer is then false: not blocked,
    // rather than unknown.
    const auto* move = controller != nullptr
                           ? ExtensionCast<const StateMove*>(controller->QIState(ESID_Move))
                           : nullptr;
    const EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    return move != nullptr && move->IsActive() && dynamics != nullptr &&
           dynamics->GetMoveResult() == EntityDynamics::MR_CannotReach;
}

bool PickOpponentInSquad(bool targetSquadMoving, const Entity& member, Entity*& opponent,
                         const std::vector<Entity*>& targetMembers, const Entity* meleeable)
{
    opponent = nullptr;
    const MeleeExt* melee = MeleeExt::Of(member);
    Entity* current = melee != nullptr ? melee->GetTarget() : nullptr;
    // The present opponent is also dropped when it is not in the given list, so a change of target
    // squad frees the member to choose anew.
    if (current != nullptr &&
        (!IsCandidate(member, current, meleeable) ||
         std::find(targetMembers.begin(), targetMembers.end(), current) == targetMembers.end()))
    {
        current = nullptr;
    }
    // Against a moving squad the attacker counts are not looked at, and an opponent that is still
    // valid is kept even if another has come nearer.
    if (targetSquadMoving)
    {
        if (current != nullptr)
        {
            opponent = current;
            return true;
        }
        opponent = Choose(member, targetMembers, meleeable, false);
        return opponent != nullptr;
    }
    opponent = Choose(member, targetMembers, meleeable, true);
    // The opponent it has stays while no other has fewer attackers.
    if (current != nullptr && opponent != nullptr &&
        OtherAttackers(*current, member) <= OtherAttackers(*opponent, member))
    {
        // With one other attacker on each, the present opponent stays although the other is
        // nearer. With one on it and none on the other, the member switches.
        opponent = current;
    }
    return opponent != nullptr;
}

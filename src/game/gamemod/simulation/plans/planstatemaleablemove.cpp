/*
 * Moves each member of a squad to its own spot near the target and completes it once it has
 * arrived and, if asked, faces the target. Update works out the squad's ranges, resets the
 * reservation grid and then takes each member through its record: creation, order delay, order,
 * completion. CreateRecord chooses the spot once through ComputeSpot, which may replace a
 * formation spot with cover or decide that no move is needed. The element counters hand out
 * formation spots, so the order in which members get their records decides who stands where.
 */
#include "game/gamemod/simulation/plans/planstatemaleablemove.h"

#include <cmath>

#include <algorithm>
#include <cfloat>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/plans/coverspotsearch.h"
#include "game/gamemod/simulation/plans/planmemberorders.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeorders.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
// Half of 180 / pi: turns a full angle in radians into half of it in degrees, so 1.5708 gives 45.
constexpr float kHalfAngleDegreesPerRadian = 28.64789f;
constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kTeleportBudget = 75;
using Info = PlanStateMaleableMoveInfo;

float MaxRangeOf(const Entity& entity)
{
    const CombatExt* combat = CombatExt::Of(entity);
    return combat != nullptr ? combat->GetMaxWeaponRange() : 0.0f;
}

StateMove* MoveStateOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<StateMove*>(controller->QIState(ESID_Move))
                                 : nullptr;
}
}  // namespace

const PlanStateMaleableMoveInfo& PlanStateMaleableMove::Info() const
{
    return InfoAs<PlanStateMaleableMoveInfo>();
}

// A negative index shares counter 0. Index 3 on an empty list makes four counters. Growing the
// list moves them, so the reference must not be kept across another call.
PlanStateMaleableMove::ElementCounter& PlanStateMaleableMove::CounterOf(int32_t elementIndex)
{
    // Sized from the element indices seen, never written past.
    const size_t index = static_cast<size_t>(std::max(elementIndex, 0));
    if (index >= m_counters.size())
    {
        m_counters.resize(index + 1);
    }
    return m_counters[index];
}

void PlanStateMaleableMove::ComputeRanges(const std::vector<Entity*>& members)
{
    float largest = 0.0f;
    float smallest = FLT_MAX;
    for (const Entity* member : members)
    {
        const float range = MaxRangeOf(*member);
        largest = std::max(largest, range);
        // Members without a combat extension report range 0 and are left out here, or they would
        // pull the minimum down to 0. Ranges of 30 and 20 plus one such member give largest 30 and
        // smallest 20.
        if (CombatExt::Of(*member) != nullptr)
        {
            smallest = std::min(smallest, range);
        }
    }
    // This one is stored squared, 900 for a range of 30, while m_squadRange below is a plain
    // distance.
    m_squadMaxRange = largest * largest;
    switch (Info().distanceType)
    {
        case Info::DT_MaxSquadRange:
            m_squadRange = largest;
            break;
        case Info::DT_MinSquadRange:
            m_squadRange = smallest;
            break;
        case Info::DT_SquadLeaderRange:
        {
            const Entity* leader = FindLeaderEntityInGroup(GetProcessor().GetSquad());
            // Without a leader that has a combat extension, the largest range stands in.
            m_squadRange = leader != nullptr && CombatExt::Of(*leader) != nullptr
                               ? MaxRangeOf(*leader)
                               : largest;
            break;
        }
        default:
            // A negative range tells ComputeSpot that the squad shares no range and the distance
            // must be found for each member.
            m_squadRange = -FLT_MAX;
            break;
    }
}

// The pointer leads into m_records and goes stale when CreateRecord adds a record.
PlanStateMaleableMove::Record* PlanStateMaleableMove::FindRecord(uint32_t entityID)
{
    for (Record& record : m_records)
    {
        if (record.entityID == entityID)
        {
            return &record;
        }
    }
    return nullptr;
}

bool PlanStateMaleableMove::DecideJump(const Entity& member,
                                       const Math::Vector2f& destination) const
{
    const MeleeExtInfo* melee =
        member.GetBlueprint() != nullptr ? QueryMeleeExtInfo(*member.GetBlueprint()) : nullptr;
    // The order of these tests matters: the random number is drawn only for a member with melee
    // data and a chance above 0. Moving the draw forward would change how many synchronised draws
    // are made. With a chance of 0.25, a draw of 0.3 refuses the jump.
    if (melee == nullptr || !(Info().chanceToJump > 0.0f) ||
        g_World->GetRand(FourLetterID("MSJM")) > Info().chanceToJump)
    {
        return false;
    }
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    const float minimum = tuning == nullptr              ? 4.0f
                          : melee->leapJumpInfo.teleport ? tuning->minDistToTeleportInPlan
                                                         : tuning->minDistToJumpInPlan;
    const Math::Vector2f p = member.GetPosition2D();
    const float dx = destination.x - p.x;
    const float dz = destination.y - p.y;
    const float distanceSqr = dx * dx + dz * dz;
    bool tested = false;
    if (melee->leapJumpInfo.teleport)
    {
        // A teleporter asks the pathfinder for a way there (twice the distance, budget 75).
        tested = ModMatchRules::Instance().IsPathReachable(
            member, PlanOrders::Ground(destination), 2.0f * sqrtf(distanceSqr), kTeleportBudget);
    }
    else
    {
        // A jumper leaps where the straight line crosses cells too narrow for it.
        tested = GroundDynamicsUtils::TestLineAllCellsImpass(
            SpotReservationGrid::CellOf(p.x, p.y),
            SpotReservationGrid::CellOf(destination.x, destination.y), 0,
            PlanOrders::Footprint(member));
    }
    // The distance is compared squared, and the minimum itself is enough: with a minimum of 4, the
    // squared distance must be at least 16.
    return tested && distanceSqr >= minimum * minimum;
}

// Takes the squared distance, to match the squared limit; the fallback of 25 means 5 units. With
// speeds 2 to 4, a draw of 0.5 and a short-distance factor of 0.5, the result is 0.5 * 3 = 1.5.
float PlanStateMaleableMove::SpeedFor(float distanceSqr) const
{
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    const float limitSqr = combat != nullptr ? combat->shortSquadAIMoveLimitSquared : 25.0f;
    const float factor = distanceSqr <= limitSqr ? Info().speedShortDistance : 1.0f;
    // An empty or reversed speed range uses the minimum and makes no draw.
    if (!(Info().speedMax - Info().speedMin > 0.0f))
    {
        return factor * Info().speedMin;
    }
    return factor * (Info().speedMin +
                     g_World->GetRand(FourLetterID("MGRS")) * (Info().speedMax - Info().speedMin));
}

// Returns false when the member should stay where it is; the record's destination is then not set.
// On true, the destination and the jump choice are filled in. The spot is found in steps: distance
// from the target, formation offset, world limits, no backward move, then cover.
bool PlanStateMaleableMove::ComputeSpot(const Entity& member, Record& record)
{
    SquadPlanProcessor& plan = GetProcessor();
    const SquadFormationExt* formation = SquadFormationExt::OfSquad(&plan.GetSquad());
    if (formation != nullptr && formation->GetPreserveFormationSpots())
    {
        return false;
    }
    const Math::Vector3f t3 = plan.GetTarget().GetPosition();
    const Math::Vector2f target{t3.x, t3.z};
    const Math::Vector2f position = member.GetPosition2D();
    float distance = 0.0f;
    // A shared range is scaled by the percentage. A position-relative step keeps the member's
    // present distance unscaled, and the remaining case scales the member's own weapon range.
    if (m_squadRange >= 0.0f)
    {
        distance = Info().distancePercentage * m_squadRange;
    }
    else if (Info().distanceType == Info::DT_CurrentPositionRelative)
    {
        const float dx = position.x - target.x;
        const float dz = position.y - target.y;
        distance = sqrtf(dx * dx + dz * dz);
    }
    else
    {
        distance = Info().distancePercentage * MaxRangeOf(member);
    }
    // The member's spot in the step's formation: the element's anchor for its leader; the
    // element's spots 1, 2, ... for the others in the order they came (the anchor again
    // beyond the row), so no two members of an element share a spot.
    const ElementRecord* element = ElementRecord::Of(member);
    const bool isLeader = element != nullptr && element->IsElementLeader();
    // Relies on CreateRecord raising the counter only after this call: the first follower sees 0
    // and gets spot 1, the next sees 1 and gets spot 2.
    const int32_t n = isLeader ? 0 : CounterOf(record.elementIndex).memberCount + 1;
    const FormationBag* formationBag = QueryOfGroupType<FormationBag>(Info().formation);
    const Math::Vector2f offset =
        formationBag != nullptr
            ? formationBag->GetSpotOffset(record.elementIndex, static_cast<size_t>(n))
            : Math::Vector2f{0.0f, 0.0f};
    const Math::Vector2f direction = plan.GetDirection();
    // The arc cosine covers only 0 to pi, so directions with negative x are mirrored: (-1, 0)
    // gives pi / 2 and then 3 * pi / 2. The clamp keeps a rounding error just beyond 1 from
    // leaving the function's domain.
    float heading = Numbrel::Acos(std::clamp(direction.y, -1.0f, 1.0f));
    if (direction.x < 0.0f)
    {
        heading = kTwoPi - heading;
    }
    const Math::Vector2f turned = TurnFormationOffset(offset, heading);
    // The spot lies back from the target against the plan's direction: target (100, 50), direction
    // (0, 1), distance 20 and no offset give (100, 30).
    Math::Vector2f spot{target.x - direction.x * distance + turned.x,
                        target.y - direction.y * distance + turned.y};
    GroundDynamicsUtils::ClampPointInsideWorld2D(spot);
    if (!Info().allowBackwardsMove)
    {
        // A negative dot product means the spot lies on the far side of the member from the
        // target. With the member at x 0, the target at 10 and the spot at -3, it is -30, and the
        // member's own position is used instead.
        const float dot = (spot.x - position.x) * (target.x - position.x) +
                          (spot.y - position.y) * (target.y - position.y);
        if (dot < 0.0f)
        {
            spot = position;
        }
    }
    Math::Vector2f destination = spot;
    uint32_t coverObjectID = 0;
    bool inCover = false;
    if (Info().coverSearchRadius > 0.0f)
    {
        CoverSpotQuery query;
        query.radius = Info().coverSearchRadius;
        query.ringRadius = Info().coverSearchRadius * 2.0f;
        const Target::Kind kind = plan.GetTarget().GetKind();
        // With no usable target, the search is aimed at the formation spot itself.
        if (kind == Target::TK_None || kind == Target::TK_Invalid)
        {
            query.target.SetPosition(PlanOrders::Ground(spot));
        }
        else
        {
            query.target = plan.GetTarget();
        }
        query.halfAngleDegrees = Info().coverSearchAngle * kHalfAngleDegreesPerRadian;
        query.minDistanceToTarget = Info().minDistFromTarget;
        query.requireLineOfSight = !Info().allowLeaveLOS;
        query.reservations = &plan.GetReservationGrid();
        // A result of 0 means cover was found; otherwise the formation spot remains the
        // destination.
        if (FindCoverSpot(query, member, spot) == 0)
        {
            destination = query.spot;
            coverObjectID = query.coverEntityID;
            inCover = true;
        }
    }
    // A member that found no cover stays put if both conditions below hold, and a condition whose
    // flag is off counts as held. With both flags off it therefore stays. With only
    // alwaysMoveIfNotInMaxRange on, it stays only while its current weapon target is in range;
    // having no set target counts as out of range.
    if (!inCover && !Info().alwaysMove)
    {
        // A member without a cover extension is not in cover.
        const CoverExt* cover = CoverExt::Of(member);
        const bool stayForCover =
            !Info().alwaysMoveIfNotInCover || (cover != nullptr && cover->IsInCover());
        const CombatExt* combat = CombatExt::Of(member);
        const Target* current = combat != nullptr ? combat->GetCurrentWeaponTarget() : nullptr;
        bool inRange = false;
        if (current != nullptr && current->IsSet())
        {
            const Math::Vector3f p = current->GetPosition();
            const float range = combat->GetCurrentWeaponMaxRange();
            inRange = DistanceSqr2D(member.GetPosition(), p) <= range * range;
        }
        const bool stayForRange = !Info().alwaysMoveIfNotInMaxRange || inRange;
        if (stayForCover && stayForRange)
        {
            return false;
        }
    }
    PlanOrders::SendSpotEvent(member, coverObjectID);
    // Reserved at once, so members handled later in the same update search for cover against a
    // grid that already has this spot. A member that stays has returned before this point and
    // reserves nothing here.
    PlanOrders::Reserve(plan.GetReservationGrid(), member, destination);
    record.destination.SetPosition(PlanOrders::Ground(destination));
    record.jump = DecideJump(member, destination);
    return true;
}

// Runs once for a member, when Update finds no record for it. The returned reference holds only
// until the next record is added.
PlanStateMaleableMove::Record& PlanStateMaleableMove::CreateRecord(const Entity& member)
{
    if (StateMove* move = MoveStateOf(member))
    {
        move->SetStale(true);
    }
    Record record;
    record.entityID = member.GetID();
    const ElementRecord* element = ElementRecord::Of(member);
    record.elementIndex = element != nullptr ? element->GetElementID() : 0;
    if (!ComputeSpot(member, record))
    {
        record.noMoveNeeded = true;
    }
    else
    {
        const Math::Vector3f d = record.destination.GetPosition();
        const Math::Vector3f p = member.GetPosition();
        // Already there: no move, unless the member still walks (its move state runs and its
        // dynamics have not arrived): that one is ordered to the spot it stands on.
        if (Numbrel::Fabs(d.x - p.x) <= kArrivedSlop && Numbrel::Fabs(d.z - p.z) <= kArrivedSlop &&
            !IsEntityMoving(&member))
        {
            record.noMoveNeeded = true;
        }
    }
    // Only a member that will move makes this draw. With delays 4 to 10 it gets 4 to 9 updates, as
    // the upper end is not drawn.
    if (!record.noMoveNeeded)
    {
        const int32_t range = Info().maxOrderDelayTicks - Info().minOrderDelayTicks;
        record.orderDelay =
            Info().minOrderDelayTicks +
            static_cast<int32_t>(g_World->GetRandMax(range > 0 ? static_cast<uint32_t>(range) : 0u,
                                                     FourLetterID("PSMM")));
    }
    // Counted after ComputeSpot, which reads the number of earlier followers. Leaders are not
    // counted, because they take the anchor and use up no follower spot.
    ElementCounter& counter = CounterOf(record.elementIndex);
    if (element != nullptr && element->IsElementLeader())
    {
        counter.leaderSeen = true;
    }
    else
    {
        ++counter.memberCount;
    }
    m_records.push_back(record);
    return m_records.back();
}

void PlanStateMaleableMove::Update()
{
    // Without a move to make or a formation to place members in, the step is over for whoever is
    // in it.
    if (Info().distanceType == Info::DT_NoMove || Info().formation == nullptr)
    {
        CompleteEntities(GetCurrentEntities());
        return;
    }
    const std::vector<Entity*> members = GetCurrentEntityPointers();
    if (members.empty())
    {
        return;
    }
    // Must come before the loop, since ComputeSpot reads m_squadRange when a record is made there.
    ComputeRanges(members);
    GetProcessor().ResetReservationGrid();
    for (Entity* member : members)
    {
        // Such members are let go before they get a record or an order, and FaceTarget relies on
        // that.
        if (!CanEntityFireWithoutSetup(member, false, true))
        {
            CompleteEntity(member->GetID());
            continue;
        }
        Record* found = FindRecord(member->GetID());
        Record& record = found != nullptr ? *found : CreateRecord(*member);
        // A delay of 2 uses up two updates, and the order can go out in the third. Members that
        // need no move skip the wait.
        if (!record.noMoveNeeded && record.orderDelay > 0)
        {
            --record.orderDelay;
            continue;
        }
        // A posture lock holds back both the order and the completion, but the delay above has
        // already run out by then.
        if (IsPostureLocked(*member))
        {
            continue;
        }
        const int32_t stateID = record.jump ? ESID_Jump : ESID_Move;
        if (!record.noMoveNeeded && !record.commandIssued)
        {
            const Math::Vector3f d = record.destination.GetPosition();
            const Math::Vector2f destination{d.x, d.z};
            if (record.jump)
            {
                // The blueprint needs no null test: jump is set only when DecideJump found one
                // with melee data.
                const MeleeExtInfo* melee = QueryMeleeExtInfo(*member->GetBlueprint());
                if (melee != nullptr)
                {
                    PlanOrders::OrderJump(*member, destination, melee->leapJumpInfo, true);
                }
            }
            else
            {
                PlanOrders::OrderMove(*member, destination,
                                      SpeedFor(DistanceSqr2D(member->GetPosition(), d)));
            }
            // Marks the order as given so that it is not sent again. The update ends here for this
            // member, so its state is first checked in a later one.
            record.commandIssued = true;
            continue;
        }
        // The member is done moving when it has left the state its order called for, or had no
        // order. FaceTarget comes last in the condition because it can give an order itself, which
        // must not happen while the member is still on its way.
        if ((GetEntityStateID(*member) != stateID || record.noMoveNeeded) &&
            (!Info().faceTargetAfterMove || FaceTarget(*member)))
        {
            CompleteEntity(member->GetID());
        }
    }
}

// Returns true when no turn is needed. Otherwise it orders one and returns false, which keeps the
// member in the step so that Update asks again.
bool PlanStateMaleableMove::FaceTarget(const Entity& member)
{
    const CombatExt* combat = CombatExt::Of(member);
    if (combat == nullptr)
    {
        return true;
    }
    // Members with a set-up weapon never get here (they are completed first), so "outside the
    // arc and unable to turn" only says the weapon does not turn by itself: the member must.
    const Target target = combat->GetTarget();
    const int32_t status = GetEntityAttackStatus(&member, false, target);
    if (status != AS_OutsideArc && status != AS_OutsideArcCantTurn)
    {
        return true;
    }
    PlanOrders::OrderFace(member, target.GetPosition());
    return false;
}

void PlanStateMaleableMove::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_range = keyedCRCEntry::s_dictionary.GetKey("Squad Range");
    static const Dictionary::Key s_max = keyedCRCEntry::s_dictionary.GetKey("Squad Max Range");
    // The token holds the two ranges only; the records and counters are saved but not compared
    // here.
    AddCRCValues(block, CRCField{s_range, m_squadRange}, CRCField{s_max, m_squadMaxRange});
}

void PlanStateMaleableMove::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_counters, m_records, m_squadRange, m_squadMaxRange);
}

void PlanStateMaleableMove::LoadFrom(WorldCommandReadStream& stream)
{
    // The four values must keep the order used in SaveTo. The counters belong with the records:
    // without them, followers arriving after a load would be given spots already handed out.
    stream.Transfer(m_counters, m_records, m_squadRange, m_squadMaxRange);
}

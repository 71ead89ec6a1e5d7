/*
 * Plans a walker's start, posture change and stop on a path and writes them into its points as
 * flags, a state index and a delay. Manipulate has Gather read the entity's current and requested
 * state; Mark then picks the posture to move in, looks up the transition records between those
 * states and compares their distances with the path length. The first plan that fits is written;
 * where none does, or Gather finds too little, the path keeps its points as they were.
 */
#include "game/gamemod/simulation/dynamics/locomotionmanipulator.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/dynamics/locomotionmodule.h"
#include "game/gamemod/simulation/dynamics/speedclasses.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/posturebag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// The number of states serves as the first invalid index, so an index at or above it is no
// locomotion state.
constexpr uint32_t kNoState = PostureBag::kStates;

// The comparisons in MovePosture rely on the paces being numbered from slow to fast.
uint32_t FastestPace(uint32_t posture)
{
    return posture == PostureExt::Prone ? PostureExt::VerySlow : PostureExt::VeryFast;
}

uint32_t StateIndex(uint32_t posture, uint32_t pace)
{
    return speedclass::GetPostureSpeedClassIndex(pace, posture);
}

// The record of the change, null when either end is not a locomotion state.
const PostureBag::Transition* Record(const PostureBag& bag, uint32_t fromPosture, uint32_t fromPace,
                                     uint32_t toPosture, uint32_t toPace)
{
    const uint32_t index = PostureBag::TransitionIndex(fromPace, fromPosture, toPace, toPosture);
    return index < kNoState * kNoState ? &bag.GetTransition(index) : nullptr;
}

// The path must hold at least one point, which Mark has checked; begin() + 1 on an empty one would
// be out of range.
void InsertAfterFirst(SimPath& path, const SimPathPoint& point)
{
    std::vector<SimPathPoint> points(path.begin(), path.end());
    points.insert(points.begin() + 1, point);
    SimPathManipulator::ReplacePoints(path, points);
}

// The stop mark `distance` before the end; none when the path is not longer (the first point's
// marks are never overwritten).
void MarkStop(SimPath& path, float distance, uint32_t stoppedState)
{
    const size_t index = SimPathManipulator::InsertPointAtDistanceFromEnd(path, distance);
    if (index == 0)
    {
        return;
    }
    // Assigned, not or-ed: flags the point already had are replaced, whereas the first point keeps
    // its own beside the start flags.
    path[index].flags = LocomotionManipulator::kStopFlags;
    path[index].extra = stoppedState;
}
}  // namespace

bool LocomotionManipulator::Gather(const Entity& entity, Locomotion& locomotion)
{
    const PostureExt* posture = GetEntityPostureExt(&entity);
    if (posture == nullptr || entity.GetBlueprint() == nullptr)
    {
        return false;
    }
    const PostureExtInfo* info = QueryPostureExtInfo(*entity.GetBlueprint());
    if (info == nullptr || info->postureBag == nullptr)
    {
        return false;
    }
    locomotion.bag = info->postureBag;
    locomotion.entity = &entity;
    locomotion.posture = posture->GetPosture();
    locomotion.pace = posture->GetPace();
    locomotion.requestedPosture = posture->GetRequestedPosture();
    locomotion.requestedPace = posture->GetRequestedPace();
    // Tested before the squad's crouch is applied, so a squad in mode 1 gives no posture to a
    // walker that asked for none. On this return the record is already partly filled.
    if (locomotion.requestedPosture == PostureExt::NoPosture)
    {
        return false;
    }
    const Squad* squad = GetEntitySquad(entity);
    const SquadCombatBehaviourExt* behaviour =
        squad != nullptr ? GetSquadCombatBehaviourExt(squad) : nullptr;
    if (behaviour != nullptr && behaviour->GetMoodMode() == 1)
    {
        locomotion.requestedPosture = PostureExt::Crouch;
    }
    return true;
}

uint32_t LocomotionManipulator::MovePosture(const Locomotion& locomotion)
{
    if (locomotion.requestedPace == PostureExt::VerySlow)
    {
        return PostureExt::Prone;
    }
    if (locomotion.requestedPosture < PostureExt::NoPosture &&
        locomotion.requestedPace <= FastestPace(locomotion.requestedPosture))
    {
        return locomotion.requestedPosture;
    }
    // Asked for prone at VeryFast, a walker fails the test above; if it is prone now it fails this
    // one too and crouches, otherwise it keeps its current valid posture.
    if (locomotion.posture < PostureExt::NoPosture &&
        locomotion.requestedPace <= FastestPace(locomotion.posture))
    {
        return locomotion.posture;
    }
    return PostureExt::Crouch;
}

LocomotionManipulator::Plan LocomotionManipulator::Mark(SimPath& path, const Locomotion& locomotion)
{
    if (path.IsEmpty() || locomotion.bag == nullptr)
    {
        return kUnmarked;
    }
    const PostureBag& bag = *locomotion.bag;
    const uint32_t move = MovePosture(locomotion);
    const uint32_t pace = locomotion.requestedPace;
    const uint32_t movingState = StateIndex(move, pace);
    const uint32_t stoppedState = StateIndex(locomotion.requestedPosture, PostureExt::Stopped);
    const PostureBag::Transition* start =
        Record(bag, locomotion.posture, locomotion.pace, move, pace);
    const PostureBag::Transition* stop =
        Record(bag, move, pace, locomotion.requestedPosture, PostureExt::Stopped);
    // A missing start record is let through here, since it only rules out plan A. The stop record
    // is required for every plan, even plan C, which marks no stop.
    if (movingState >= kNoState || stoppedState >= kNoState || stop == nullptr)
    {
        return kUnmarked;
    }
    const float length = PathLength(path);
    const float cruise =
        LocomotionModule::GaitSpeed(locomotion.entity, static_cast<int32_t>(pace)) * kCruiseFactor;

    // Plan A: straight into the move.
    if (start != nullptr)
    {
        const float startDistance = start->nodeType == PostureBag::kNone ? 0.0f : start->distance;
        // With a start of 1.0, a gait speed of 5.6 (cruise 5.6 / 28 = 0.2) and a stop of 0.8, a
        // path of 2.5 has room and one of 1.9 goes on to the next plans.
        if (startDistance + cruise + stop->distance <= length)
        {
            path[0].flags |= kStartFlags;
            path[0].extra = movingState;
            path[0].delay = start->motionDelay > 0.0f ? start->motionDelay : 0.0f;
            MarkStop(path, stop->distance, stoppedState);
            return kPlanA;
        }
    }

    // Plans B and C: the posture changes in place first.
    const PostureBag::Transition* change =
        Record(bag, locomotion.posture, locomotion.pace, move, PostureExt::Stopped);
    const PostureBag::Transition* start2 = Record(bag, move, PostureExt::Stopped, move, pace);
    const uint32_t changeState = StateIndex(move, PostureExt::Stopped);
    if (change == nullptr || start2 == nullptr || changeState >= kNoState)
    {
        return kUnmarked;
    }
    const auto markChange = [&]
    {
        path[0].flags |= kStartFlags;
        path[0].extra = changeState;
        path[0].delay = change->totalTime > 0.0f ? change->totalTime : 0.0f;
        // The copy keeps the first point's position and flags and differs in delay and state, so
        // the posture change and the start are two marks on one spot.
        SimPathPoint second = path[0];
        second.delay = start2->motionDelay;
        second.extra = movingState;
        InsertAfterFirst(path, second);
    };
    const float start2Distance = change->nodeType != PostureBag::kNone ? start2->distance : 0.0f;
    if (start2Distance + cruise + stop->distance <= length)
    {
        markChange();
        MarkStop(path, stop->distance, stoppedState);
        return kPlanB;
    }
    const PostureBag::Transition* settle =
        Record(bag, move, PostureExt::Stopped, locomotion.requestedPosture, PostureExt::Stopped);
    // The settle record only decides whether the plan qualifies; nothing of it is written. A
    // negative change time disqualifies the path here, where plan B writes it as 0.
    if (settle != nullptr && change->totalTime >= 0.0f && start2->motionDelay >= 0.0f &&
        settle->totalTime >= 0.0f)
    {
        markChange();
        return kPlanC;
    }
    return kUnmarked;
}

void LocomotionManipulator::Manipulate(SimPath& path, const SPMData& /*context*/)
{
    Locomotion locomotion;
    if (Gather(m_entity, locomotion))
    {
        Mark(path, locomotion);
    }
}

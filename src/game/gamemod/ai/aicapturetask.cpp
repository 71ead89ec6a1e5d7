/*
 * Pairs a free squad with a capture point, walks the squad there and orders the capture. TryStart
 * takes the best pair from ChooseSquadAndPoint and holds both; the move state then runs the shared
 * move sub-machine, and the capture state queues a capture command and watches it. Updates check
 * the point, the danger and the fighting again and end the task with STATE_DONE when it no longer
 * pays. The base class holds the squad and m_point holds the point, so both must go back through
 * ReleaseResources. A second, small task at the end holds its place without ever starting.
 */
#include "game/gamemod/ai/aicapturetask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aicombatsupport.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aiestimates.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aithreatqueries.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
// The squad's combat status (not engaged without a valid squad).
int32_t CombatStatusOf(const AISquad* squad)
{
    // GetSquadCombatStatus takes the player by reference, so the squad's owner is tested before it
    // is dereferenced.
    return squad != nullptr && squad->IsValid() && squad->GetAIPlayer() != nullptr
               ? GetSquadCombatStatus(squad, *squad->GetAIPlayer(), false)
               : SQUADCOMBAT_None;
}

// The squad blueprint's "capture_priority" in the AI tuning (the shared default without one).
float CapturePriorityOf(const AISquad& squad)
{
    static const AITuningInfo::SquadTacticsInfo kDefault;
    const Squad* simSquad = squad.GetSquad();
    const AITuningInfo* tuning = GetAITuningInfo();
    const AITuningInfo::SquadTacticsInfo& tactics =
        simSquad != nullptr && simSquad->GetBlueprint() != nullptr && tuning != nullptr
            ? tuning->GetSquadTacticsInfo(*simSquad->GetBlueprint())
            : kDefault;
    return tactics.capturePriority;
}

// The length of the playable world's diagonal, taken once per match size.
float MapDiagonal()
{
    // ScoreSquadForPoint reads zero as "no map to measure against" and leaves the distance term
    // out, which also keeps it from dividing by zero.
    if (g_World == nullptr)
    {
        return 0.0f;
    }
    const float width = g_World->GetPlayableWidth();
    const float length = g_World->GetPlayableLength();
    return Numbrel::Sqrt(width * width + length * length);
}

// A point counts as contested whoever is at work on it. UpdateMove gives up on such a point;
// UpdateCapture goes on only while its own squad leads the capturers.
bool IsContested(const StrategicPointExt& ext)
{
    return ext.GetCaptureState() == StrategicPointExt::CS_BeingCaptured ||
           ext.GetCaptureState() == StrategicPointExt::CS_Reverting;
}
}  // namespace

// AICaptureTaskInfo

AICaptureTaskInfo::AICaptureTaskInfo(int32_t stateId, const Entity* pointEntity,
                                     const AITaskMoveData& moveData)
    : AITaskInfo(AITask::TASK_Capture, stateId), m_pointEntity(pointEntity), m_moveData(moveData)
{
}

// AICaptureTask

AICaptureTask::AICaptureTask(AIPlayer* owner, float priority, const AICaptureWeights& weights)
    : AISquadTask(owner, priority, AICombatSupport::GetTick()), m_weights(weights)
{
    AddStates();
}

AICaptureTask::~AICaptureTask()
{
    // The point has to be released here: once this destructor has finished, the object is only an
    // AISquadTask, whose own release knows nothing of m_point.
    SetLastResult(SR_Done);
    ReleaseResources();
}

void AICaptureTask::AddStates()
{
    // The cast relies on a hook being handed the same task that registered it.
    const auto self = [](AITaskState& machine) -> AICaptureTask&
    { return static_cast<AICaptureTask&>(machine); };

    Record move;
    move.id = STATE_Move;
    ForwardToSubMachine(move, GetMoveState());
    // The hooks from here on are set after ForwardToSubMachine, so they win over whatever it put
    // into the same fields.
    move.getTacticClass = [](AITaskState&) { return 2; };
    move.appendDebugText = nullptr;
    move.enter = [self](AITaskState& machine)
    {
        AICaptureTask& task = self(machine);
        // With no point held the destination stays empty. That does no harm, since UpdateMove
        // checks the point before it steps the move and ends the task.
        Target destination;
        if (const Entity* entity = task.m_point != nullptr ? task.m_point->GetEntity() : nullptr)
        {
            destination.SetEntity(*entity);
        }
        task.GetMoveState().Start(destination, AICombatSupport::GetTaskAP(task),
                                  MOVE_AttackMoveInMelee, false, nullptr);
        task.SetCurrentSubState(&task.GetMoveState());
    };
    move.update = [self](AITaskState& machine) { return self(machine).UpdateMove(); };
    std::snprintf(move.name.data(), move.name.size(), "%s", "STATE_Move");
    AddState(std::move(move));

    Record capture;
    capture.id = STATE_Capture;
    capture.enter = [self](AITaskState& machine) { self(machine).EnterCapture(); };
    capture.update = [self](AITaskState& machine) { return self(machine).UpdateCapture(); };
    capture.getTacticClass = [](AITaskState&) { return 1; };
    capture.canShuffle = [](AITaskState&) { return false; };
    std::snprintf(capture.name.data(), capture.name.size(), "%s", "STATE_Capture");
    AddState(std::move(capture));
}

void AICaptureTask::DropPoint()
{
    // Clearing the pointer makes a second call harmless. That matters because ReleaseResources can
    // run more than once, the last time from the destructor.
    if (m_point != nullptr)
    {
        m_point->Release();
        m_point = nullptr;
    }
}

bool AICaptureTask::IsPointDangerousFor(const AISquad& squad, const AICapturePoint& point) const
{
    const AIPlayer* ai = GetAIPlayer();
    // Only a threat above zero is a danger; a level of exactly zero lets the squad go, and so does
    // a task without a player.
    return ai != nullptr && GetThreatLevelToSquad(*ai, point.GetPosition(), squad) > 0.0f;
}

float AICaptureTask::ScoreSquadForPoint(const AISquad& squad, const AICapturePoint& point) const
{
    // A squad the point does not let capture it would be sent there for nothing.
    const Squad* simSquad = squad.GetSquad();
    // The tests run from left to right, so the threat is worked out only for pairs that pass all
    // the others, and the blueprint test can rely on the entity and the squad being there. The
    // refusal value must be returned unchanged, because ChooseSquadAndPoint recognises it by exact
    // comparison.
    if (!squad.IsValid() || !squad.CanCapture() || simSquad == nullptr ||
        point.GetEntity() == nullptr ||
        !StrategicPointExt::AllowsSquadBlueprint(*point.GetEntity(), simSquad->GetBlueprint()) ||
        IsPointDangerousFor(squad, point))
    {
        return kRefusedScore;
    }
    float score = CapturePriorityOf(squad);
    if (m_weights.distanceToCapturer != 0.0f)
    {
        const float diagonal = MapDiagonal();
        if (diagonal > 0.0f)
        {
            const float distance =
                Math::Length(point.GetPosition() - AICombatSupport::GetSquadPosition(squad));
            // A squad standing on the point gains the full weight and one a whole diagonal away
            // gains nothing. With a weight of 2, a diagonal of 500 and a distance of 125 the score
            // grows by 0.75 * 2 = 1.5.
            score += (1.0f - distance / diagonal) * m_weights.distanceToCapturer;
        }
    }
    const AITaskInfo* info = squad.GetRememberedTaskInfo();
    // The task type is tested first because the casts are valid only for a capture task's info.
    // Inertia multiplies the whole score so far, nearness included: 3 becomes 6 at the default
    // weight of 2. The point's own priority is added later and is not multiplied.
    if (info != nullptr && info->GetTaskType() == TASK_Capture &&
        static_cast<const AICaptureTaskInfo*>(info)->GetPointEntity() != nullptr &&
        static_cast<const AICaptureTaskInfo*>(info)->GetPointEntity() == point.GetEntity())
    {
        score *= m_weights.inertia;
    }
    return AICombatSupport::Sanitised(score);
}

bool AICaptureTask::ChooseSquadAndPoint(AISquad*& squad, AICapturePoint*& point) const
{
    squad = nullptr;
    point = nullptr;
    const AIPlayer* ai = GetAIPlayer();
    const AISquadRegistry* squads = ai != nullptr ? ai->GetSquadRegistry() : nullptr;
    const AICapturePointRegistry* points = ai != nullptr ? ai->GetCapturePointRegistry() : nullptr;
    if (squads == nullptr || points == nullptr || ai->GetPlayer() == nullptr)
    {
        return false;
    }
    // Only squads and points no task and no script lock holds.
    std::vector<AISquad*> candidates;
    // The squads are filtered once, ahead of the point loop, so their combat status is not worked
    // out again for each point. A squad with a military target or in any kind of engagement is
    // left alone.
    for (AISquad* candidate : squads->GetSquads().GetAvailable())
    {
        if (candidate != nullptr && candidate->IsValid() && candidate->CanCapture() &&
            candidate->GetMilitaryTarget() == nullptr &&
            CombatStatusOf(candidate) == SQUADCOMBAT_None)
        {
            candidates.push_back(candidate);
        }
    }
    if (candidates.empty())
    {
        return false;
    }
    // Starting at zero with a strict comparison means that a pair totalling zero or less is never
    // chosen, and that the first pair found wins a tie.
    float best = 0.0f;
    for (AICapturePoint* candidate : points->GetPoints().GetAvailable())
    {
        if (candidate == nullptr || !candidate->IsValid() || candidate->GetPriority() <= 0.0f ||
            !candidate->CanBeCapturedBy(*ai->GetPlayer()))
        {
            continue;
        }
        // A point of priority 10 that needs its enabler enters with 7.5, so with equal squad
        // scores it loses to an open point of priority 8.
        const float base = candidate->NeedsEnabler()
                               ? candidate->GetPriority() * kEnablerPriorityShare
                               : candidate->GetPriority();
        for (AISquad* capturer : candidates)
        {
            const float score = ScoreSquadForPoint(*capturer, *candidate);
            // Without this test a point with a priority above 10000 could lift a refused pair over
            // zero.
            if (score == kRefusedScore)
            {
                continue;
            }
            const float total = base + score;
            if (total > best)
            {
                best = total;
                squad = capturer;
                point = candidate;
            }
        }
    }
    return squad != nullptr;
}

int32_t AICaptureTask::TryStart(const ResourceAmount& available)
{
    AISquad* squad = nullptr;
    AICapturePoint* point = nullptr;
    if (!ChooseSquadAndPoint(squad, point))
    {
        return SC_NotNow;
    }
    // Only the winning pair is held against the budget. If its enabler costs too much the task
    // waits, and the next start chooses afresh.
    if (point->NeedsEnabler() && !ResourceAmount::CanAfford(point->GetEnablerCost(), available))
    {
        return SC_NotNow;
    }
    // Nothing is taken until every test has passed, so a "not now" answer leaves no squad or point
    // held by mistake. DropPoint comes before the new point is stored, or a point still held would
    // stay acquired with nobody left to release it.
    AcquireSquad(squad);
    DropPoint();
    point->Acquire(this);
    m_point = point;
    return SC_Ready;
}

bool AICaptureTask::IsStillValid()
{
    if (m_point == nullptr || !m_point->IsValid())
    {
        return false;
    }
    if (AISquad* squad = GetSquad(); squad != nullptr && !squad->IsValid())
    {
        // Naming the base version gives back the squad alone; the virtual one would drop the point
        // as well.
        AISquadTask::ReleaseResources();
    }
    if (GetSquadResource() == nullptr)
    {
        return false;
    }
    const AIPlayer* ai = GetAIPlayer();
    // TryStart was handed a budget, whereas this asks the registry for the predicted resources.
    // Once the point no longer needs its enabler the cost stops mattering.
    return !m_point->NeedsEnabler() ||
           (ai != nullptr && ai->GetCapturePointRegistry() != nullptr &&
            ResourceAmount::CanAfford(m_point->GetEnablerCost(),
                                      ai->GetCapturePointRegistry()->GetCurrentResources()));
}

bool AICaptureTask::IsPointStillOpen() const
{
    const AIPlayer* ai = GetAIPlayer();
    const StrategicPointExt* ext = m_point != nullptr ? m_point->GetStrategicPoint() : nullptr;
    // A capture begun by anybody, even the player's own side, closes the point to a squad that is
    // still walking.
    return m_point != nullptr && m_point->IsValid() && ai != nullptr &&
           ai->GetPlayer() != nullptr && m_point->CanBeCapturedBy(*ai->GetPlayer()) &&
           ext != nullptr && !IsContested(*ext);
}

int32_t AICaptureTask::UpdateMove()
{
    const AISquad* squad = GetSquadResource();
    if (!IsPointStillOpen() || squad == nullptr)
    {
        return STATE_DONE;
    }
    if (IsPointDangerousFor(*squad, *m_point))
    {
        return STATE_DONE;
    }
    // A squad drawn into a fight on the way does not resume its walk; the task ends.
    if (CombatStatusOf(squad) != SQUADCOMBAT_None)
    {
        return STATE_DONE;
    }
    const int32_t result = GetMoveState().Step();
    // Both kinds of "done" from the move lead to the capture state. Only the other results go
    // through StepResultToState.
    if (result == SR_Done || result == SR_DoneKeepInertia)
    {
        return STATE_Capture;
    }
    return StepResultToState(result);
}

void AICaptureTask::EnterCapture()
{
    // The move is over, so its sub-machine must no longer be the current one while the capture
    // state runs.
    SetCurrentSubState(nullptr);
    AIPlayer* ai = GetAIPlayer();
    if (m_point != nullptr && m_point->NeedsEnabler() && ai != nullptr &&
        ai->GetCommandProxy() != nullptr && m_point->GetEnabler() != nullptr)
    {
        // The enabling ability is issued before the capture command is queued. Nothing here waits
        // for it to take effect.
        ai->GetCommandProxy()->IssueAbility(ConstOwnerPointer(m_point->GetEnabler()),
                                            m_point->GetEnablerAbility(), false);
    }
    QueueCapture();
}

bool AICaptureTask::ShouldAbandonCapture(float progress, bool dangerous, bool fighting,
                                         float health, float interruptHealth)
{
    // The health test compares progress with the larger of the health lost and one half. At 0.3
    // health and an interrupt level of 0.4 the loss is 0.7: a capture at 0.6 is given up, one at
    // 0.8 is finished. A squad at or above the interrupt level is never pulled out for fighting
    // alone.
    if (fighting && std::max(1.0f - health, kHoldOnProgress) >= progress &&
        health < interruptHealth)
    {
        return true;
    }
    // The comparison is strict, so a capture exactly half done is no longer ended by danger alone.
    return dangerous && progress < kHoldOnProgress;
}

void AICaptureTask::QueueCapture()
{
    if (AISquad* squad = GetSquadResource(); squad != nullptr && m_point != nullptr)
    {
        squad->GetTaskSender().AddCommand(std::make_unique<AICommand_SquadCapture>(m_point));
    }
}

void AICaptureTask::NoteCaptureIfOwned()
{
    AIPlayer* ai = GetAIPlayer();
    const Entity* entity = m_point != nullptr ? m_point->GetEntity() : nullptr;
    // The flag limits a task to one counted capture, though this runs on every capture update and
    // the point may stay the player's for many of them.
    if (!m_counted && ai != nullptr && ai->GetPlayer() != nullptr && entity != nullptr &&
        entity->GetOwnerID() == ai->GetPlayer()->GetID())
    {
        m_counted = true;
        ai->CountPointCaptured();
    }
}

int32_t AICaptureTask::UpdateCapture()
{
    AISquad* squad = GetSquadResource();
    if (m_point == nullptr || !m_point->IsValid() || squad == nullptr)
    {
        return STATE_DONE;
    }
    // The count comes before the tests that can end the task, so a point already won is recorded
    // even if this update gives up.
    NoteCaptureIfOwned();
    const StrategicPointExt* ext = m_point->GetStrategicPoint();
    if (ext != nullptr && IsContested(*ext))
    {
        const std::vector<uint32_t>& capturers = ext->GetCapturerIDs();
        // Only the first capturer on the list counts. A contest led by another squad, or one with
        // no capturer at all, ends this task.
        if (capturers.empty() || capturers.front() != GetSquadId())
        {
            return STATE_DONE;
        }
    }
    if (ShouldAbandonCapture(m_point->GetCaptureProgress(), IsPointDangerousFor(*squad, *m_point),
                             CombatStatusOf(squad) != SQUADCOMBAT_None,
                             GetSquadHealthFraction(squad->GetSquad()),
                             GetAIPlayer()->GetMilitary().interruptOnTaskHealthPercentage))
    {
        return STATE_DONE;
    }
    AICommandSenderImp& sender = squad->GetTaskSender();
    AICommand* current = sender.GetLastCommand();
    // With no command in the sender the capture is ordered again and the state holds, so the
    // completion test below always has a command to ask.
    if (current == nullptr)
    {
        QueueCapture();
        return STATE_STAY;
    }
    if (current->IsComplete(sender.GetOwner()))
    {
        NoteCaptureIfOwned();
        return STATE_DONE;
    }
    return STATE_STAY;
}

// AITaskState and AITask

void AICaptureTask::AppendDebugSummary(std::string& text) const
{
    text += "AICaptureTask: ";
    const Entity* entity = m_point != nullptr ? m_point->GetEntity() : nullptr;
    if (entity == nullptr)
    {
        text += "invalid point\n";
        return;
    }
    const Math::Vector3f at = entity->GetPosition();
    char line[256];
    // The text is cut at 255 characters, so a very long blueprint filename can push the numbers
    // after it off the line.
    std::snprintf(
        line, sizeof(line),
        "Entity(%u %s) pos(%0.1f, %0.1f, %0.1f) capture type(%d) priority(%0.1f) \n",
        entity->GetID(),
        entity->GetBlueprint() != nullptr ? entity->GetBlueprint()->GetFilename().c_str() : "",
        static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
        m_point->GetCaptureType(), static_cast<double>(m_point->GetPriority()));
    text += line;
}

void AICaptureTask::AppendDebugDetails(std::string& text) const
{
    AppendDebugSummary(text);
    AISquadTask::AppendDebugDetails(text);
}

void AICaptureTask::ReleaseResources()
{
    AISquadTask::ReleaseResources();
    DropPoint();
}

bool AICaptureTask::UsesResource(const AIResource* resource) const
{
    // The null test is needed because a task without a point would otherwise claim to use a null
    // resource.
    return (resource != nullptr && resource == m_point) || AISquadTask::UsesResource(resource);
}

bool AICaptureTask::HasResource(int32_t kind) const
{
    if (kind == AI_CapturePoint)
    {
        // A held point is reported even when it is no longer valid, because it still has to be
        // released.
        return m_point != nullptr;
    }
    return AISquadTask::HasResource(kind);
}

float AICaptureTask::GetPriorityBonus() const
{
    const AISquad* squad = GetSquadResource();
    if (IsSpecialStateID(GetCurrentState()) || m_point == nullptr || !m_point->IsValid() ||
        squad == nullptr)
    {
        return 0.0f;
    }
    // The bonus grows as the end comes nearer. A capture of 10 seconds with 15 seconds still to
    // walk gives 50 / 25 = 2; on arrival the walk no longer counts and it rises to 5. An estimate
    // of zero gives no bonus instead of a division by zero.
    float seconds = EstimateCaptureSeconds(m_point, squad->GetSquad());
    if (GetCurrentState() == STATE_Move)
    {
        seconds += const_cast<AICaptureTask&>(*this).GetMoveState().GetTimeToArrive();
    }
    return seconds > 0.0f ? 50.0f / seconds : 0.0f;
}

std::unique_ptr<AITaskInfo> AICaptureTask::CreateTaskInfo() const
{
    // An invalid point is remembered as no entity. Such a record never matches a later task and
    // earns the squad no inertia.
    const Entity* entity =
        m_point != nullptr && m_point->IsValid() ? m_point->GetEntity() : nullptr;
    const AITaskMoveData move = AICombatSupport::GetMoveData(const_cast<AICaptureTask&>(*this));
    return std::make_unique<AICaptureTaskInfo>(GetCurrentState(), entity, move);
}

bool AICaptureTask::MatchesTaskInfo(const AITaskInfo& info) const
{
    if (info.GetTaskType() != TASK_Capture || m_point == nullptr)
    {
        return false;
    }
    const Entity* entity = static_cast<const AICaptureTaskInfo&>(info).GetPointEntity();
    // The entities are compared, not the point records. The null test keeps a remembered task
    // without a point from matching a point whose entity has gone.
    return entity != nullptr && entity == m_point->GetEntity();
}

const AITaskMoveData* AICaptureTask::GetTaskInfoData(const AITaskInfo& info) const
{
    // The pointer leads into the info itself, so it must not be kept longer than the info lives.
    return info.GetTaskType() == TASK_Capture
               ? &static_cast<const AICaptureTaskInfo&>(info).GetMoveData()
               : nullptr;
}

// AIImmobileCombatTask

AIImmobileCombatTask::AIImmobileCombatTask(AIPlayer* owner, float priority)
    : AISquadTask(owner, priority, AICombatSupport::GetTick())
{
}

AIImmobileCombatTask::~AIImmobileCombatTask()
{
    SetLastResult(SR_Done);
    ReleaseResources();
}

void AIImmobileCombatTask::AppendDebugSummary(std::string& text) const
{
    text += "immobile task";
}

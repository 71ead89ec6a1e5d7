/*
 * Drives the revival of one hero squad through two states. TryStart looks up the squad's AI record
 * by id and acquires it, UpdateWaitForBudget polls until a member can be revived, and
 * EnterResurrecting packs the squad and a position into a player command and hands it to the
 * command proxy. The second state's update ends the task at once, so the order is attempted a
 * single time, whether or not it could be sent. The steps share the held squad record, which
 * IsStillValid gives back once it is invalid.
 */
#include "game/gamemod/ai/airesurrecttask.h"

#include <cstdio>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/ai/aicombatsupport.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/commandproxy.h"

AIResurrectTask::AIResurrectTask(AIPlayer* owner, float priority, uint32_t heroSquadId)
    : AISquadTask(owner, priority, AICombatSupport::GetTick()), m_heroSquadId(heroSquadId)
{
    AddStates();
}

AIResurrectTask::~AIResurrectTask()
{
    // Marks the task as ended before the squad goes back, because AIResource::Release asks for a
    // task description unless the last result is SR_Done.
    SetLastResult(SR_Done);
    ReleaseResources();
}

void AIResurrectTask::AddStates()
{
    const auto self = [](AITaskState& machine) -> AIResurrectTask&
    { return static_cast<AIResurrectTask&>(machine); };

    Record wait;
    wait.id = STATE_WaitForBudget;
    wait.update = [self](AITaskState& machine) { return self(machine).UpdateWaitForBudget(); };
    wait.getTacticClass = [](AITaskState&) { return kNoTacticClass; };
    wait.canShuffle = [](AITaskState&) { return false; };
    std::snprintf(wait.name.data(), wait.name.size(), "%s", "STATE_WaitForBudget");
    AddState(std::move(wait));

    Record resurrecting;
    resurrecting.id = STATE_Resurrecting;
    resurrecting.enter = [self](AITaskState& machine) { self(machine).EnterResurrecting(); };
    resurrecting.update = [](AITaskState&) { return STATE_DONE; };
    resurrecting.getTacticClass = [](AITaskState&) { return kNoTacticClass; };
    resurrecting.canShuffle = [](AITaskState&) { return false; };
    std::snprintf(resurrecting.name.data(), resurrecting.name.size(), "%s", "STATE_Resurrecting");
    AddState(std::move(resurrecting));
}

int32_t AIResurrectTask::UpdateWaitForBudget()
{
    // Must come first: it gives back an invalid squad and establishes that GetSquadResource() is
    // not null for the dereference below.
    if (!IsStillValid())
    {
        return STATE_DONE;
    }
    const AIPlayer* ai = GetAIPlayer();
    const Squad* squad = GetSquadResource()->GetSquad();
    if (ai->GetPlayer() != nullptr && squad->GetOwnerID() == ai->GetPlayer()->GetID() &&
        CanReviveAnySquadMember(squad, true))
    {
        return STATE_Resurrecting;
    }
    return STATE_STAY;
}

void AIResurrectTask::EnterResurrecting()
{
    AIPlayer* ai = GetAIPlayer();
    const AISquad* record = GetSquadResource();
    const Squad* squad = record != nullptr ? record->GetSquad() : nullptr;
    const ModPlayer* player = ai != nullptr ? ai->GetPlayer() : nullptr;
    CommandProxy* proxy = ai != nullptr ? ai->GetCommandProxy() : nullptr;
    // The order of the tests matters: the member list has to be known as non-empty before front()
    // is read. A failed test sends nothing, and the task still ends on its next update.
    if (squad == nullptr || player == nullptr || proxy == nullptr || g_World == nullptr ||
        squad->GetMemberIDs().empty() ||
        QueryEntityExt0(g_World->GetEntityFromID(squad->GetMemberIDs().front())) == nullptr)
    {
        return;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(PCMD_ResurrectHero, false, player, *player);
    SquadCustomData data;
    data.squad = ConstSquadPointer(squad);
    // The command's position is where a campaign puts the player's start and the revived
    // hero; the base stands for it, as the player's headquarters does for a human.
    if (AIPlayerStats* own = ai->GetOwnStats())
    {
        data.position = own->GetBasePosition();
    }
    // Packing has to happen before DoCommand, since the move gives the command away. The two
    // counts below rise only for an order that was handed over, which does not yet mean that the
    // hero was revived.
    if (command == nullptr || !PackCustomData(*command, data))
    {
        return;
    }
    proxy->DoCommand(std::move(command));
    ++m_ordersSent;
    ai->CountHeroResurrected();
}

// AITaskState and AITask

void AIResurrectTask::AppendDebugSummary(std::string& text) const
{
    text += "AIResurrectTask: ";
}

void AIResurrectTask::AppendDebugDetails(std::string& text) const
{
    AppendDebugSummary(text);
    AISquadTask::AppendDebugDetails(text);
}

int32_t AIResurrectTask::TryStart(const ResourceAmount& /*available*/)
{
    const AIPlayer* ai = GetAIPlayer();
    const AISquadRegistry* registry = ai != nullptr ? ai->GetSquadRegistry() : nullptr;
    AISquad* hero = registry != nullptr ? registry->FindBySquadID(m_heroSquadId) : nullptr;
    // A squad a scenario script locked stays with the script.
    if (hero == nullptr || hero->IsLocked())
    {
        return SC_NotNow;
    }
    // IsHeld is not tested on the way here, so a hero that another task holds is taken all the
    // same.
    AcquireSquad(hero);
    return SC_Ready;
}

bool AIResurrectTask::IsStillValid()
{
    if (AISquad* squad = GetSquad(); squad != nullptr && !squad->IsValid())
    {
        ReleaseResources();
    }
    return GetSquadResource() != nullptr;
}

float AIResurrectTask::GetPriorityBonus() const
{
    const AISquad* record = GetSquadResource();
    const Squad* squad = record != nullptr ? record->GetSquad() : nullptr;
    if (IsSpecialStateID(GetCurrentState()) || squad == nullptr)
    {
        return 0.0f;
    }
    // A progress of 0.5 gives 100 * 0.5 * 0.5 = 25 and 0.9 gives 81, so most of the rise comes
    // late. Without a health extension the share counts as 0.
    const HealthExt* health = QueryEntityExt0(GetSquadLeaderOrFirstEntity(*squad));
    const float share = health != nullptr ? health->GetDepreciationProgress() : 0.0f;
    return kPriorityBonus * share * share;
}

std::unique_ptr<AITaskInfo> AIResurrectTask::CreateTaskInfo() const
{
    return std::make_unique<AIResurrectTaskInfo>(GetCurrentState(), m_heroSquadId);
}

bool AIResurrectTask::MatchesTaskInfo(const AITaskInfo& info) const
{
    // The type test has to come first, as it is what makes the cast valid. The state id is not
    // compared, so a task for the same hero matches whatever state was remembered.
    return info.GetTaskType() == TASK_ResurrectHero &&
           static_cast<const AIResurrectTaskInfo&>(info).GetHeroSquadID() == m_heroSquadId;
}

/*
 * Ties a task to one squad and makes sure that the squad has one holder at a time. AcquireSquad
 * takes the squad from any other task and removes that task; ReleaseResources gives it back, at
 * the latest in the destructor. Nearly everything else reads the squad through GetSquadResource,
 * which hides one that has become invalid. The current state record supplies the tactic class that
 * ApplyTacticClass passes on, and a record can forward its questions to a sub-machine.
 */
#include "game/gamemod/ai/aisquadtask.h"

#include <cstdio>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"

// The sub-machines receive a reference to a task that is still being built, so their constructors
// must not rely on a derived class.
AISquadTask::AISquadTask(AIPlayer* owner, float priority, int32_t tick)
    : AITask(owner, priority),
      m_retreat(*this),
      m_fallback(*this),
      m_move(*this),
      m_combat(*this, tick)
{
}

AISquadTask::~AISquadTask()
{
    // A deleted task cannot describe itself any more: its last step counts as the end.
    SetLastResult(SR_Done);
    // Within a destructor this runs the version of this class, never an override further down.
    ReleaseResources();
}

AISquad* AISquadTask::GetSquadResource() const
{
    return m_squad != nullptr && m_squad->IsValid() ? m_squad : nullptr;
}

uint32_t AISquadTask::GetSquadId() const
{
    const AISquad* squad = GetSquadResource();
    const Squad* simSquad = squad != nullptr ? squad->GetSquad() : nullptr;
    // 0 stands for no squad.
    return simSquad != nullptr ? simSquad->GetID() : 0;
}

void AISquadTask::AcquireSquad(AISquad* squad)
{
    if (squad == nullptr)
    {
        return;
    }
    AITask* holder = squad->GetTask();
    // Acquiring a squad this task already holds skips the takeover, so the task does not remove
    // itself.
    if (holder != nullptr && holder != this)
    {
        // The holder gives the squad back (remembering what it was doing) and is deleted.
        holder->ReleaseResources();
        if (AIPlayer* player = holder->GetAIPlayer())
        {
            // The holder must not be touched after this call.
            player->RemoveTask(holder);
        }
    }
    squad->Acquire(this);
    m_squad = squad;
}

const AITaskMoveData* AISquadTask::GetRememberedMoveData() const
{
    const AISquad* squad = GetSquadResource();
    const AITaskInfo* info = squad != nullptr ? squad->GetRememberedTaskInfo() : nullptr;
    // What the squad remembers may come from a different task; move data is resumed only if both
    // the type and the details match.
    if (info == nullptr || info->GetTaskType() != GetTaskType() || !MatchesTaskInfo(*info))
    {
        return nullptr;
    }
    return GetTaskInfoData(*info);
}

bool AISquadTask::CanGroupRetreat(const AIStatsObject* targetRecord) const
{
    if (targetRecord != nullptr)
    {
        // With a target record the whole group of its attackers decides together; without one,
        // only this task's own squad does.
        return AllGroupSquadsCanRetreat(*this, targetRecord->GetAttackers());
    }
    const AISquad* squad = GetSquadResource();
    return squad != nullptr && squad->CanRetreat();
}

void AISquadTask::ForwardToSubMachine(Record& record, AITaskSquadState& machine)
{
    // The callbacks hold the machine by reference, so it must outlive the record. They look up its
    // current record at each call and so follow its state changes; a missing record or callback
    // reads as false or kNoTacticClass.
    record.canShuffle = [&machine](AITaskState&)
    {
        const Record* current = machine.GetCurrentRecord();
        return current != nullptr && current->canShuffle && current->canShuffle(machine);
    };
    record.getTacticClass = [&machine](AITaskState&)
    {
        const Record* current = machine.GetCurrentRecord();
        return current != nullptr && current->getTacticClass ? current->getTacticClass(machine)
                                                             : kNoTacticClass;
    };
    record.debugRender = [&machine](AITaskState&) { machine.DebugRender(); };
    record.appendDebugText = [&machine](AITaskState&, std::string& text)
    { machine.AppendDebugText(text); };
}

const AITaskMoveData* AISquadTask::GetTaskInfoData(const AITaskInfo& /*info*/) const
{
    return nullptr;
}

void AISquadTask::ReleaseResources()
{
    // The squad is released only while it still names this task as its holder, or a late call
    // would take it from its new one. Clearing the pointer afterwards makes a second call do
    // nothing.
    if (m_squad != nullptr && m_squad->GetTask() == this)
    {
        m_squad->Release();
    }
    m_squad = nullptr;
}

bool AISquadTask::UsesResource(const AIResource* resource) const
{
    // Compares the stored pointer itself, so a squad that has become invalid still counts as used,
    // though HasResource no longer reports it.
    return resource != nullptr && resource == m_squad;
}

bool AISquadTask::HasResource(int32_t kind) const
{
    return kind == AI_Squad && GetSquadResource() != nullptr;
}

bool AISquadTask::HasActiveTactic() const
{
    const AISquad* squad = GetSquadResource();
    return squad != nullptr && squad->GetCurrentTactic() != nullptr;
}

void AISquadTask::ApplyTacticClass()
{
    AISquad* squad = GetSquadResource();
    if (squad == nullptr)
    {
        return;
    }
    const Record* record = GetCurrentRecord();
    // Without a record or callback kNoTacticClass is still applied, so the squad does not keep the
    // class of an earlier state.
    int32_t tacticClass = kNoTacticClass;
    if (record != nullptr && record->getTacticClass)
    {
        tacticClass = record->getTacticClass(*this);
    }
    squad->ApplyTacticClass(tacticClass);
}

void AISquadTask::AppendDebugDetails(std::string& text) const
{
    const Record* record = GetCurrentRecord();
    // "invalid" means there is no current record; a record without the callback shows "false".
    const char* canShuffle = "invalid";
    int32_t tacticClass = kNoTacticClass;
    if (record != nullptr)
    {
        // The callbacks take a non-const state, hence the cast in a const method.
        auto& self = const_cast<AISquadTask&>(*this);
        canShuffle = record->canShuffle && record->canShuffle(self) ? "true" : "false";
        tacticClass = record->getTacticClass ? record->getTacticClass(self) : kNoTacticClass;
    }
    text += "CanShuffle (";
    text += canShuffle;
    text += ") TacticClass (";
    text += GetTacticClassName(tacticClass);
    text += ")\n";
    const AISquad* squad = GetSquadResource();
    const Squad* simSquad = squad != nullptr ? squad->GetSquad() : nullptr;
    if (simSquad == nullptr)
    {
        text += "\n No squad(s) assigned.\n";
        return;
    }
    char line[64];
    // Only the number goes through the fixed buffer; the file name is appended to the string
    // directly, so its length does not matter.
    std::snprintf(line, sizeof(line), "%u ", simSquad->GetID());
    text += "\n Squad (this task): ";
    text += line;
    text += simSquad->GetBlueprint() != nullptr ? simSquad->GetBlueprint()->GetFilename() : "";
    text += '\n';
}

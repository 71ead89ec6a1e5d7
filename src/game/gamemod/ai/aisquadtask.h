#pragma once

// The base of the tasks that hold one squad of the computer player (combat, sniper,
// resurrection, construction, capture, immobile combat): the squad it holds and the four
// sub-machines its states delegate to, made in the order retreat, fallback, move, combat, each
// knowing the task. The current sub-machine is none until a state launches one.
//
// A task always wins a squad it asks for: the task that held it before is removed from its AI
// player's list. Giving the squad back lets it remember the unfinished task, so that a later
// task of the same type resumes its route.

#include <cstdint>
#include <string>

#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/ai/aitasksquadstate.h"

class AISquad;
class AIStatsObject;

// Where a task's move had got to: the route point reached and whether the route was decided.
// Derived task infos that resume a move carry it.
struct AITaskMoveData
{
    int32_t routeIndex = 0;
    bool routeDecided = false;
};

class AISquadTask : public AITask
{
public:
    // `tick`: the game tick of the construction (the combat machine's reinforce start).
    AISquadTask(AIPlayer* owner, float priority, int32_t tick);
    // A task deleted while it holds its squad gives it back (remembering nothing).
    ~AISquadTask() override;

    // The squad held, valid or not; null when none.
    AISquad* GetSquad() const { return m_squad; }
    // The squad while it is valid, else null.
    AISquad* GetSquadResource() const;
    // The simulation squad's id of a valid squad, else 0.
    uint32_t GetSquadId() const;
    // Takes the squad: the task holding it is removed from its AI player's list first.
    void AcquireSquad(AISquad* squad);
    // The move data of the squad's remembered info, when that info is of this task's type and
    // MatchesTaskInfo; else null.
    const AITaskMoveData* GetRememberedMoveData() const;
    // Without a record: the squad blueprint's "can_retreat" (true without the bag). With the
    // record of a combat target: every squad of the tasks attacking it that are of this task's
    // type and AI player may retreat, and there is at least one.
    bool CanGroupRetreat(const AIStatsObject* targetRecord) const;

    AITaskSquadState* GetCurrentSubState() const { return m_currentSubState; }
    void SetCurrentSubState(AITaskSquadState* state) { m_currentSubState = state; }
    AITaskRetreatState& GetRetreatState() { return m_retreat; }
    AITaskFallbackState& GetFallbackState() { return m_fallback; }
    AITaskMoveState& GetMoveState() { return m_move; }
    AITaskCombatState& GetCombatState() { return m_combat; }

    // A state of the task that hands its work to a sub-machine: its shuffle answer, tactic
    // class and drawing are those of the sub-machine's current state (false and 6 while it has
    // none), and its debug text is the sub-machine's whole text. The record's other operations
    // are left as they are.
    static void ForwardToSubMachine(Record& record, AITaskSquadState& machine);

    // The move data inside an info of this task's kind, null by default.
    virtual const AITaskMoveData* GetTaskInfoData(const AITaskInfo& info) const;

    // AITask: the squad as the task's resource.
    void ReleaseResources() override;
    bool UsesResource(const AIResource* resource) const override;
    bool HasResource(int32_t kind) const override;
    // The squad runs a tactic.
    bool HasActiveTactic() const override;
    // Hands the current state's tactic class to the squad (none without a current state).
    void ApplyTacticClass() override;
    // "CanShuffle (..) TacticClass (..)" and the squad held.
    void AppendDebugDetails(std::string& text) const override;

private:
    AISquad* m_squad = nullptr;
    AITaskSquadState* m_currentSubState = nullptr;
    AITaskRetreatState m_retreat;
    AITaskFallbackState m_fallback;
    AITaskMoveState m_move;
    AITaskCombatState m_combat;
};

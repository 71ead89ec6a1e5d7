#pragma once

// A task whose decisions a table of the AI script makes: the table's functions
// "obtainResources" (may it start), "validateResources" (is it still valid), "updateState"
// (is it done) and "calcPriorityBonus" (does it earn a bonus of 1 while it runs) answer the
// task's questions. It holds no squad, costs nothing and has one state. Filed by the script
// function "AIPlayer_AddAIScriptTask".
//
// The table gets the field "this_task": a handle of the task (a table marked
// VESKTYPE_AISCRIPTTASK holding the slot and generation of the task in its VeskHandleTable).
// The handle is released when the task is deleted, so a script that kept it finds no task
// afterwards, never freed memory.
//
// Each callback is called with no arguments in a protected call (errors go to the state's
// alert handler); only a boolean true answers yes: a missing table or function, an error and
// any other result answer no. A callback may file or remove tasks: a deletion of this task
// meanwhile is carried out once the callback has returned (AIPlayer::TaskScriptCall).

#include <cstdint>

#include <lua.hpp>

#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aitask.h"

class AIScriptTask final : public AITask
{
public:
    static constexpr int32_t STATE_ScriptState = 0;
    static constexpr const char* kThisTaskField = "this_task";
    static constexpr const char* kObtainResources = "obtainResources";
    static constexpr const char* kValidateResources = "validateResources";
    static constexpr const char* kUpdateState = "updateState";
    static constexpr const char* kCalcPriorityBonus = "calcPriorityBonus";

    // Keeps the reference (a nil one: the task never starts) and, when it names a table, sets
    // the table's "this_task" (raw) to the task's handle.
    AIScriptTask(AIPlayer* owner, const Velloc::RefTable& table, float priority);
    ~AIScriptTask() override;

    const Velloc::RefTable& GetTable() const { return m_table; }
    // Calls the table's function of that name as described above.
    bool CallBack(const char* name) const;

    // AITaskState
    int32_t GetInitialState() const override { return STATE_ScriptState; }

    // AITask
    int32_t GetTaskType() const override { return TASK_Script; }
    const char* GetTypeName() const override { return "AIScriptTask"; }
    // "obtainResources".
    int32_t TryStart(const ResourceAmount& available) override;
    // "validateResources".
    bool IsStillValid() override;
    // 0 while the state is a special one; else 1 when "calcPriorityBonus" answers true.
    float GetPriorityBonus() const override;

private:
    int32_t UpdateScriptState();

    Velloc::RefTable m_table;
};

// The Lua form of a script task: the handle table described above; nil for null. A handle
// whose task has been deleted reads as null; another value is the binder's argument error.
template <>
struct LuaBinding::ParmTraits<AIScriptTask*>
{
    static bool Pop(AIScriptTask*& out, lua_State* state, int index);
    static void Push(AIScriptTask* const& value, lua_State* state);
    static const char* GetTypeName() { return "AIScriptTask*"; }
};

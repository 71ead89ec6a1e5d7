#include "game/gamemod/ai/aiscripttask.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/velloc/luax.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/veskhandletable.h"

namespace
{
using Handles = VeskHandleTable<AIScriptTask>;

// Reads the field named by the second argument of the table in the first (metamethods run, as
// for any field read of a script) and calls it with no arguments and one result; nil when the
// field is no function. Run protected, so an error anywhere in it only fails the call.
int CallTableField(lua_State* state)
{
    lua_settop(state, 2);
    lua_gettable(state, 1);
    if (!lua_isfunction(state, -1))
    {
        lua_pushnil(state);
        return 1;
    }
    lua_call(state, 0, 1);
    return 1;
}

// The handle's two numbers, when the value is a script-task handle.
bool ReadHandle(lua_State* state, int index, Handles::Handle& out)
{
    if (!IsAIHandle(state, index, VESKTYPE_AISCRIPTTASK))
    {
        return false;
    }
    const int table =
        index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    lua_rawgeti(state, table, 1);
    lua_rawgeti(state, table, 2);
    const lua_Number slot = lua_tonumber(state, -2);
    const lua_Number generation = lua_tonumber(state, -1);
    lua_pop(state, 2);
    constexpr lua_Number kMax = 4294967295.0;
    if (slot < 0.0 || slot > kMax || generation < 0.0 || generation > kMax)
    {
        return false;
    }
    out.slot = static_cast<uint32_t>(slot);
    out.generation = static_cast<uint32_t>(generation);
    return true;
}
}  // namespace

AIScriptTask::AIScriptTask(AIPlayer* owner, const Velloc::RefTable& table, float priority)
    : AITask(owner, priority), m_table(table)
{
    Record record;
    record.id = STATE_ScriptState;
    record.update = [this](AITaskState&) { return UpdateScriptState(); };
    record.getTacticClass = [](AITaskState&) { return kNoTacticClass; };
    record.canShuffle = [](AITaskState&) { return false; };
    constexpr std::string_view kName = "STATE_ScriptState";
    std::copy(kName.begin(), kName.end(), record.name.begin());
    AddState(std::move(record));

    lua_State* state = m_table.GetState();
    if (state == nullptr)
    {
        return;
    }
    const int top = lua_gettop(state);
    luax_getref(state, m_table);
    if (lua_istable(state, -1))
    {
        lua_pushstring(state, kThisTaskField);
        LuaBinding::ParmTraits<AIScriptTask*>::Push(this, state);
        lua_rawset(state, -3);
    }
    lua_settop(state, top);
}

AIScriptTask::~AIScriptTask()
{
    Handles::Instance().Release(this);
}

bool AIScriptTask::CallBack(const char* name) const
{
    lua_State* state = m_table.GetState();
    if (state == nullptr || m_table.IsNil())
    {
        return false;
    }
    const int top = lua_gettop(state);
    luax_getref(state, m_table);
    if (!lua_istable(state, -1))
    {
        lua_settop(state, top);
        return false;
    }
    lua_pushcfunction(state, &CallTableField);
    lua_insert(state, -2);
    luax_pushvarname(state, name);

    Velloc* owner = GetAIPlayer() != nullptr ? GetAIPlayer()->GetState() : nullptr;
    const bool budgeted =
        owner != nullptr && owner->GetState() == state && owner->GetInstructionLimit() == 0;
    if (budgeted)
    {
        owner->SetInstructionLimit(Vesk::kInstructionBudget);
    }
    bool answer = false;
    {
        // The callback may remove this task; it then goes once the callback has returned.
        std::optional<AIPlayer::TaskScriptCall> scope;
        if (GetAIPlayer() != nullptr)
        {
            scope.emplace(*GetAIPlayer(), *this);
        }
        // An error goes to the state's alert handler and answers no.
        if (luax_callalert(state, 2, 1))
        {
            answer = lua_isboolean(state, -1) && lua_toboolean(state, -1) != 0;
        }
    }
    if (budgeted)
    {
        owner->SetInstructionLimit(0);
    }
    lua_settop(state, top);
    return answer;
}

int32_t AIScriptTask::TryStart(const ResourceAmount& /*available*/)
{
    return CallBack(kObtainResources) ? SC_Ready : SC_NotNow;
}

bool AIScriptTask::IsStillValid()
{
    return CallBack(kValidateResources);
}

float AIScriptTask::GetPriorityBonus() const
{
    if (IsSpecialStateID(GetCurrentState()))
    {
        return 0.0f;
    }
    return CallBack(kCalcPriorityBonus) ? 1.0f : 0.0f;
}

int32_t AIScriptTask::UpdateScriptState()
{
    return CallBack(kUpdateState) ? STATE_DONE : STATE_STAY;
}

bool LuaBinding::ParmTraits<AIScriptTask*>::Pop(AIScriptTask*& out, lua_State* state, int index)
{
    out = nullptr;
    if (lua_isnil(state, index))
    {
        return true;
    }
    Handles::Handle handle;
    if (!ReadHandle(state, index, handle))
    {
        return false;
    }
    // A handle whose task has gone reads as no task.
    if (!Handles::Instance().Find(handle, out))
    {
        out = nullptr;
    }
    return true;
}

void LuaBinding::ParmTraits<AIScriptTask*>::Push(AIScriptTask* const& value, lua_State* state)
{
    if (value == nullptr)
    {
        lua_pushnil(state);
        return;
    }
    const Handles::Handle handle = Handles::Instance().Get(value);
    lua_createtable(state, 2, 0);
    lua_pushnumber(state, static_cast<lua_Number>(handle.slot));
    lua_rawseti(state, -2, 1);
    lua_pushnumber(state, static_cast<lua_Number>(handle.generation));
    lua_rawseti(state, -2, 2);
    vesk_setmetatype(state, -1, VESKTYPE_AISCRIPTTASK);
}

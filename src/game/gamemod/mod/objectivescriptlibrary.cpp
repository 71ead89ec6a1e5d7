/*
 * Exposes the mission objectives to the scenario's Lua scripts as global functions and constants.
 * A script call arrives through a binding made in the constructor, has its enumerated argument
 * checked, has its text turned from UTF-8 into a LocString, and then goes to the ObjectiveManager,
 * which holds the data and does the locking. In the other direction, the counter call made at the
 * end lets the manager ask a script function for a text. Arguments out of range raise a script
 * error, while an unknown id only gives a false or zero result.
 */
#include "game/gamemod/mod/objectivescriptlibrary.h"

#include "engine/base/utf.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/mod/vesk.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// A null pointer becomes the empty text, so a missing string argument clears a text instead of
// being dereferenced.
LocString Text(const char* utf8)
{
    return LocString(std::u16string_view(base::Utf8ToUtf16(utf8 != nullptr ? utf8 : "")));
}

// The values come from the enums themselves, so scripts and C++ can't drift apart when an enum
// changes.
constexpr struct
{
    const char* name;
    int value;
} kConstants[] = {
    {"OT_Primary", ObjectiveData::OT_Primary},
    {"OT_Secondary", ObjectiveData::OT_Secondary},
    {"OS_Off", ObjectiveData::OS_Off},
    {"OS_Incomplete", ObjectiveData::OS_Incomplete},
    {"OS_Complete", ObjectiveData::OS_Complete},
    {"OS_Failed", ObjectiveData::OS_Failed},
    {"FN_OnShow", Objective::FN_OnShow},
    {"FN_OnSelect", Objective::FN_OnSelect},
    {"FN_OnActivate", Objective::FN_OnActivate},
    {"FN_OnCounterDisplay", Objective::FN_OnCounterDisplay},
};
}  // namespace

ObjectiveScriptLibrary::ObjectiveScriptLibrary(Velloc& state, ObjectiveManager& objectives)
    : m_objectives(objectives)
{
    using Self = ObjectiveScriptLibrary;
    // Each binding keeps `this` as its target, so the library must stay at one address while they
    // exist; copying is deleted for that reason. The member vector releases them together with the
    // library.
    m_bindings = {
        LuaBinding::Bind(state, "Obj_Create", this, &Self::Create),
        LuaBinding::Bind(state, "Obj_SetTitle", this, &Self::SetTitle),
        LuaBinding::Bind(state, "Obj_SetDescription", this, &Self::SetDescription),
        LuaBinding::Bind(state, "Obj_SetCompletionText", this, &Self::SetCompletionText),
        LuaBinding::Bind(state, "Obj_SetIcon", this, &Self::SetIcon),
        LuaBinding::Bind(state, "Obj_SetState", this, &Self::SetState),
        LuaBinding::Bind(state, "Obj_GetState", this, &Self::GetState),
        LuaBinding::Bind(state, "Obj_SetVisible", this, &Self::SetVisible),
        LuaBinding::Bind(state, "Obj_GetVisible", this, &Self::GetVisible),
        LuaBinding::Bind(state, "Obj_SetShowCompletedAnim", this, &Self::SetShowCompletedAnim),
        LuaBinding::Bind(state, "Obj_SetObjectiveFunction", this, &Self::SetObjectiveFunction),
    };
    for (const auto& constant : kConstants)
    {
        state.SetNumber(constant.name, constant.value);
    }
}

ObjectiveScriptLibrary::~ObjectiveScriptLibrary() = default;

int ObjectiveScriptLibrary::Create(int type, const char* title, const char* description,
                                   const char* completion, const char* icon)
{
    // Checked before the manager is called, so a bad type leaves no half-made objective behind.
    if (type < ObjectiveData::OT_Primary || type > ObjectiveData::OT_Secondary)
    {
        ThrowLuaBindingException(
            "invalid type parameter for Obj_Create. Valid options are OT_Primary, or "
            "OT_Secondary");
    }
    // The manager takes its mutex separately in each of these calls, so a reader on another path
    // can meet the new objective before its texts are filled in.
    const int id = m_objectives.Create(type);
    m_objectives.SetTitle(id, Text(title));
    m_objectives.SetDescription(id, Text(description));
    m_objectives.SetCompletionText(id, Text(completion));
    // The icon goes through as it is, without Text(), because the manager accepts null and then
    // leaves the icon alone.
    m_objectives.SetIcon(id, icon);
    return id;
}

bool ObjectiveScriptLibrary::SetTitle(int id, const char* text)
{
    return m_objectives.SetTitle(id, Text(text));
}

bool ObjectiveScriptLibrary::SetDescription(int id, const char* text)
{
    return m_objectives.SetDescription(id, Text(text));
}

bool ObjectiveScriptLibrary::SetCompletionText(int id, const char* text)
{
    return m_objectives.SetCompletionText(id, Text(text));
}

bool ObjectiveScriptLibrary::SetIcon(int id, const char* name)
{
    return m_objectives.SetIcon(id, name);
}

bool ObjectiveScriptLibrary::SetState(int id, int state)
{
    if (state < ObjectiveData::OS_Off || state > ObjectiveData::OS_Failed)
    {
        ThrowLuaBindingException(
            "invalid state parameter for Obj_SetState. Valid options are OS_Off, OS_Incomplete, "
            "OS_Complete or OS_Failed");
    }
    return m_objectives.SetState(id, state);
}

int ObjectiveScriptLibrary::GetState(int id)
{
    int32_t state = 0;
    // An unknown id gives 0, the same number as OS_Off, so a script can't tell the two apart by
    // this result.
    return m_objectives.GetState(id, state) ? state : 0;
}

bool ObjectiveScriptLibrary::SetVisible(int id, bool visible)
{
    return m_objectives.SetVisible(id, visible);
}

bool ObjectiveScriptLibrary::GetVisible(int id)
{
    bool visible = false;
    // Both parts must hold: the id is known and the objective is shown. A hidden objective and an
    // unknown id both give false.
    return m_objectives.GetVisible(id, visible) && visible;
}

bool ObjectiveScriptLibrary::SetShowCompletedAnim(int id, bool show)
{
    return m_objectives.SetShowCompletedAnim(id, show);
}

bool ObjectiveScriptLibrary::SetObjectiveFunction(int id, int slot,
                                                  const Velloc::RefFunction& function)
{
    // The upper bound follows Objective::kFunctionCount, so it moves with the number of slots.
    if (slot < 0 || slot >= static_cast<int>(Objective::kFunctionCount))
    {
        ThrowLuaBindingException("Illegal objective state passed to Obj_CreateObjective.");
    }
    return m_objectives.SetObjectiveFunction(id, slot, function);
}

// The returned function keeps a reference to the Vesk, which must outlive every use of it.
ObjectiveManager::CounterCall MakeObjectiveCounterCall(Vesk& vesk)
{
    return [&vesk](const Velloc::RefFunction& function, int32_t id, LocString& out)
    {
        lua_State* state = vesk.GetState().GetState();
        // The stack height is remembered so that the exit below can drop whatever was pushed,
        // whether that is a non-function value, a result or something a failed call left.
        const int top = lua_gettop(state);
        function.Push(state);
        bool ok = false;
        // An objective without a counter function, or with a reference that no longer names a
        // function, ends here with false and no call is made.
        if (lua_isfunction(state, -1))
        {
            lua_pushinteger(state, static_cast<lua_Integer>(id));
            // The result is read only after a successful call; the short circuit keeps Pop away
            // from the stack after a failure. A result that isn't a text also ends as false.
            ok = vesk.CallProtected(1, 1, "objective counter", "FN_OnCounterDisplay") &&
                 LuaBinding::ParmTraits<LocString>::Pop(out, state, -1);
        }
        lua_settop(state, top);
        return ok;
    };
}

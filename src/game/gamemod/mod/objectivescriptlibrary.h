#pragma once

// The objective functions of the scenario's scripts, bound into its scripting state while
// this object lives. Texts are UTF-8 and become unlocalised texts. Unknown ids give false
// (0 from Obj_GetState); a type above 1, a state above 3 and a function slot above 4 are
// script errors raised before the manager is asked.
//
//   Obj_Create(type, title, description, completionText, icon) -> id
//   Obj_SetTitle(id, text), Obj_SetDescription(id, text), Obj_SetCompletionText(id, text)
//   Obj_SetIcon(id, name)
//   Obj_SetState(id, state), Obj_GetState(id) -> state
//   Obj_SetVisible(id, bool), Obj_GetVisible(id) -> bool
//   Obj_SetShowCompletedAnim(id, bool)
//   Obj_SetObjectiveFunction(id, slot, f)
// with the globals OT_Primary 0, OT_Secondary 1, OS_Off 0, OS_Incomplete 1, OS_Complete 2,
// OS_Failed 3, FN_OnShow 0, FN_OnSelect 1, FN_OnActivate 2, FN_OnCounterDisplay 3.

#include <vector>

#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/objectivemanager.h"

class Vesk;

// The counter-display call of ObjectiveManager::RefreshCounterTexts in the scenario's state:
// the function is called with the objective's id under the scenario's instruction budget, and
// its one result is the text when it is one (a failed call is logged and gives none).
ObjectiveManager::CounterCall MakeObjectiveCounterCall(Vesk& vesk);

class ObjectiveScriptLibrary
{
public:
    ObjectiveScriptLibrary(Velloc& state, ObjectiveManager& objectives);
    ~ObjectiveScriptLibrary();
    ObjectiveScriptLibrary(const ObjectiveScriptLibrary&) = delete;
    ObjectiveScriptLibrary& operator=(const ObjectiveScriptLibrary&) = delete;

private:
    int Create(int type, const char* title, const char* description, const char* completion,
               const char* icon);
    bool SetTitle(int id, const char* text);
    bool SetDescription(int id, const char* text);
    bool SetCompletionText(int id, const char* text);
    bool SetIcon(int id, const char* name);
    bool SetState(int id, int state);
    int GetState(int id);
    bool SetVisible(int id, bool visible);
    bool GetVisible(int id);
    bool SetShowCompletedAnim(int id, bool show);
    bool SetObjectiveFunction(int id, int slot, const Velloc::RefFunction& function);

    ObjectiveManager& m_objectives;
    std::vector<LuaBinding::Obj> m_bindings;
};

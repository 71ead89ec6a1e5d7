#pragma once

// The script callbacks of the "modui" library. A script names a global function for the HUD to
// run on local input:
//
//   UI_SetBuildingPlacementCallback(f), UI_ClearBuildingPlacementCallback()
//   UI_SetSubmenuNavigationCallback(f), UI_ClearSubmenuNavigationCallback()
//   UI_SetConstructionMenuCallback(f), UI_ClearConstructionMenuCallback()
//
// The callback must be reachable by a global name: an anonymous function raises "Can't use an
// unnamed function as a callback." and nothing is stored. The name goes into this machine's
// UIScriptState; the HUD never calls into the scenario's state. When the local input happens
// the HUD sends SendScriptCallback(name, arguments): a player order (PCMD_ScriptCallback,
// scriptcallbackcommand.h) that every machine executes in the same step, calling the function
// by its name there, and that the replay carries.
//
// The option overrides of the match replace a user setting ("StickySelection",
// "AdvancedSubSelection", "SquadEventCues", "GridKeys") without touching the saved settings;
// tasks run before the next step, after which the interface applies its settings again:
//
//   UI_SetOptionOverride(name, value)   a second override of the name replaces the first
//   UI_ClearOptionOverride(name)        the saved setting again (nothing when none was set)

#include <string>
#include <vector>

#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/scriptcallbackcommand.h"

class CommandIssueProxy;
class LuaUI;
class Player;

// The global name of the referenced function; raises the unnamed-callback script error when it
// has none (or is no function). The name becomes one the callback order may call in that state
// (AllowScriptCallback): a callback setter runs in the step, so every machine allows it alike.
std::string RequireCallbackName(const Velloc::RefFunction& function);

// Sends the order naming the callback from `local` through the proxy; false (nothing sent)
// for a name or arguments the order cannot carry.
bool SendScriptCallback(CommandIssueProxy& proxy, const Player& local, const std::string& name,
                        const std::vector<ScriptCallbackArg>& arguments = {});
// The same through the running interface's command path and local player; false without them
// (an observer or a replay triggers no callback).
bool SendScriptCallback(const std::string& name,
                        const std::vector<ScriptCallbackArg>& arguments = {});

void RegisterLuaUICallbacks(LuaUI& library, Velloc& state);

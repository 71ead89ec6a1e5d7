#pragma once

// The objectives' functions of the library "modui" beyond the objective table's own (those of
// ObjectiveScriptLibrary, bound once by the game world):
//
//   Obj_AlertSitRep(player, value)               event 80 with the player and the value
//   Obj_HighlightEntity(id, entity, on)          adds (on) or removes the objective's target
//   Obj_HighlightSquad(id, squad, on)
//   Obj_HighlightPosition(id, position, on)
//   Obj_CreatePopup(id, title, text, box, attach)
//       a task for the presentation: the objectives dialog queues a new-objective pop-up
//       for box 0 (primary) or 1 (secondary) that reveals the objective when attach is set
//       (no objective otherwise); the dialog refuses another box
//   UI_ForceHudArrowOnObjective(id)              the objective the HUD's arrow is to point at
//   UI_SetGameOverMessage(text)                  a task before the next step: the in-game
//                                                interface's objective text
//
// Highlights and sit-rep alerts act at once in the scenario's step; a null entity or squad
// changes nothing, and an unknown id leaves the table as it was.

#include <cstdint>

class BindingObjectivesDialog;
class LuaUI;
class ObjectiveManager;
class Velloc;

void RegisterLuaUIObjectives(LuaUI& library, Velloc& state);

// The objective UI_ForceHudArrowOnObjective last stored (0: none since the library was last
// installed). Any thread.
int32_t GetForcedHudArrowObjective();

// Tests: the objective table and the objectives dialog the functions use in place of the
// running match's (null restores those).
void SetLuaUIObjectivesTableForTest(ObjectiveManager* table);
void SetLuaUIObjectivesDialogForTest(BindingObjectivesDialog* dialog);

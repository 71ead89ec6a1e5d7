#pragma once

// The selection, control-group, input and pointer functions of the "modui" library, with the
// building-placement switches and the looks of the selection:
//
//   Misc_GetSelectedEntities(egroup, subOnly), Misc_GetSelectedSquads(sgroup, subOnly)
//   Misc_IsEntitySelected(entity), Misc_IsSquadSelected(squad)
//   Misc_SelectSquad(squad, add), Misc_SetSquadSelectable(squad, on),
//   Misc_SetEntitySelectable(entity, on)                               tasks
//   Misc_GetSquadControlGroup(squad) -> index or -1, Misc_GetEmptyControlGroup() -> 1..9, 0, -1
//   Misc_SetSquadControlGroup(squad, index) -> bool (negative: logged, false; 10 and more raise)
//   Camera_SetInputEnabled(on), Misc_SetSelectionInputEnabled(on),
//   Misc_SetDefaultCommandsEnabled(on)                                 tasks
//   Misc_GetMouseOverEntity() -> entity or nil, Misc_IsMouseOverEntity() -> bool,
//   Misc_GetMouseOnTerrain() -> point ((0, 0, 0) when none), Misc_SetCursorPosition(x, y)
//   Misc_IsSquadOnScreen(squad, fraction), Misc_IsEntityOnScreen(entity, fraction)
//   Misc_QuickTipsEnabled() -> bool
//   UI_SetAlliedBandBoxSelection(on), UI_HideSquadControlGroupBindings(hidden)
//   UI_RestrictBuildingPlacement(marker), UI_UnrestrictBuildingPlacement()
//   UI_SetSelectionUIVisible(on), UI_SetColourForSelectionBoundary(index, r, g, b),
//   UI_CoverPreviewShow(), UI_CoverPreviewHide(), UI_ShowCoverOnNonSelectedUnits(show)  tasks
//   UI_ResetSquadDecorator(squad), UI_EnableSquadDecorator(squad, on),
//   UI_EnableSquadMinimapIndicator(squad, on)
//   Ghost_EnableSpotting(), Ghost_DisableSpotting()                     tasks before a step
//   Misc_DoWeaponHitEffectOnEntity(entity, point, weapon id): the hit where the ray from the
//   camera towards the point meets the entity's box; Misc_DoWeaponHitEffectOnPosition(point,
//   weapon id) inside the world (effects only)
//   Misc_SetTeamColour(player index, name, colour 1..4, badge, colour 5),
//   Misc_SetTeamColourByChapter(player index, chapter)
//
// The selection, the control groups, the pointer, the on-screen tests and the quick-tips
// setting answer from this machine (docs/design/scripting.md's local answers): a script must
// not let them change the match.

#include <cstdint>

class LuaUI;
class Velloc;

// The boundary colour word of three components, each clamped to 0 to 255 and cut to a byte:
// red in bits 16-23, green 8-15, blue 0-7, top byte 0.
uint32_t MakeSelectionBoundaryColour(float red, float green, float blue);

void RegisterLuaUISelection(LuaUI& library, Velloc& state);

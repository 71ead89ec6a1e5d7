#pragma once

// The library "AICapture": the computer player's scripts ask it about the map's capture
// points. Process-wide and stateless; the host installs it with Install before it sets up its
// state.
//
// Constants: CPT_PowerPoint 0, CPT_RequisitionPoint 1, CPT_VictoryPoint 2, CPT_INVALID 3 (the
// capture types) and TEAM_NEUTRAL 10000.
//
// Functions (ai the calling script's AI player, cp an AI capture point):
//   Capture_GetNumPriorityCapturePoints(ai) -> the points with a priority above 0
//   Capture_GetVictoryPointPercentage(ai) -> the victory points the AI's team owns over the
//     map's victory points (0 when the map has none)
//   Capture_IsCapturePointValid(cp) ("AICapturePoint NULL" for nil)
//   Capture_GetCapturePointType(cp), Capture_GetCurrentResourcePerTick(cp),
//   Capture_GetResourceMax(cp), Capture_GetCapturePointDistanceToBase(ai, cp),
//   Capture_AlreadyCapturedByUs(ai, cp), Capture_BeingCapturedByTeammate(ai, cp),
//   Capture_CapturingTeam(ai, cp) -> the team capturing it (TEAM_NEUTRAL for nobody, and for a
//     point without its strategic point extension, where the two questions before answer
//     false)
// A nil AI player raises "AIPlayer not valid"; an invalid point "AICapturePoint not valid".

namespace AICaptureLibrary
{
inline constexpr const char* kName = "AICapture";

// Adds the library to LuaLibMan (nothing when it is there already); Uninstall removes it.
void Install();
void Uninstall();
}  // namespace AICaptureLibrary

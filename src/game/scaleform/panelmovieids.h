#pragma once

// The table of live panel movies: one slot per long-lived front-end or in-game panel kind,
// holding the unique id of that kind's live movie (SFMovie::GetMovieId) or -1. A panel writes
// its slot when constructed and clears it when destroyed; any code then finds the panel's
// movie with SFMovieManager::FindMovie(GetPanelMovieID(slot)). Main thread.

#include <cstdint>

class SFMovie;

namespace PanelMovieIDs
{
constexpr int32_t kSlotCount = 73;  // slots 0 to 72
constexpr int32_t kNoMovie = -1;

enum Slot : int32_t
{
    kAppLoadingForm = 13,
    kArmyPainter = 14,
    kSurvivalInventory = 15,
    kFullScreenDisplay = 16,
    kWarRoomBriefing = 35,
    kButtonsPanel = 37,
    kExitMenu = 39,
    kInventory = 40,
    kMissionRewardDialog = 41,
    kSquadDeployment = 42,
    kSquadTabs = 43,
    kSquadTabSpeechBubbles = 44,
    kStarMap = 45,
    kTalkingHead = 46,
    kTrainerPanel = 47,
    kTutorial = 48,
    kUIDimmer = 49,
    kWaitingForPanel = 50,
    kEventCues = 51,
    kGameLoadPanel = 52,
    kAppRestartingPanel = 53,
    kBridgeCursor = 59,
    kCreditsScreen = 60,
    kChatChannels = 66,
    kFormManager = 67,
    kFEMessageBoxManager = 68,
    kInputBoxManager = 69,
    kPopupMenuManager = 70,
    kToolTipManager = 71,
};
}  // namespace PanelMovieIDs

// The stored id; -1 for a slot outside 0..72.
int32_t GetPanelMovieID(int32_t slot);
// Stores the id; a slot outside 0..72 is ignored.
void SetPanelMovieID(int32_t slot, int32_t movieId);
// Stores -1 and returns the slot.
int32_t ClearPanelMovieID(int32_t slot);
// The live movie of the slot (in `layer` when it is 0 or more); null without a movie manager,
// a movie in the slot or, for a layer, a movie of that id in the layer.
SFMovie* FindPanelMovie(int32_t slot, int32_t layer = -1);
// The live movie of the tutorial panel's slot (48); null when none.
SFMovie* GetPanel48Movie();

#pragma once

// The values of the campaign screens' save list: per saved campaign its name, progress,
// completion, date, race, difficulty, race icons, whether its mid-mission save reads and
// whether it still stands at its first mission. Main thread.

#include <cstdint>
#include <string>

#include "engine/filesystem/bytestreamproxy.h"

class AppData;
class CampaignManager;
class CampaignState;

namespace ASUtil
{
class GFxValueCopyVector;
}

// String ids of the list's texts.
inline constexpr uint32_t kCampaignInfoSummaryId = 9105739;              // %1 days, %2 date
inline constexpr uint32_t kCampaignInfoDayId = 9152391;                  // %1 day count
inline constexpr uint32_t kCampaignInfoRaceId = 9152392;                 // %1 race name
inline constexpr uint32_t kCampaignInfoDifficultyId = 9152393;           // %1 difficulty name
inline constexpr uint32_t kCampaignInfoFirstDifficultyNameId = 9159772;  // 0..3 follow

// Appends the eleven values of one campaign to `args`:
//   1 name (wide), 2 the summary of 5 and 4 (wide), 3 complete (bool), 4 last modified date
//   and time (wide), 5 the day (wide), 6 the race (wide), 7 the difficulty (wide), 8 and 9 the
//   race icon and hero icon of its description (narrow, "" when none), 10 whether the
//   mid-mission save named `saveName` reads (false without a name), 11 whether its first
//   active mission is the description's first mission (any case).
// `appData`: the application data that test-reads the save; null takes the application's.
void AppendCampaignInfo(ASUtil::GFxValueCopyVector& args, const CampaignState& state,
                        const char* saveName, AppData* appData = nullptr);

// The whole list: the number of the manager's save slots, then the values of each slot in
// slot order, its save name given only `withSaves`.
void BuildCampaignInfo(ASUtil::GFxValueCopyVector& args, const CampaignManager& manager,
                       bool withSaves, AppData* appData = nullptr);

// The stream of "SAVE:<saveName>.sv" opened for reading; an empty stream when the name is
// null or empty or the file does not open.
fs::ByteStreamProxy OpenMidMissionSave(const char* saveName);

// Value 10: whether the mid-mission save's checksum matches and the save reads whole. A
// failure is traced "GAME -- Corrupt mid-mission save: ..." with the name and the reason;
// nothing of the save is applied.
bool CanReadMidMissionSave(const char* saveName, AppData& appData);

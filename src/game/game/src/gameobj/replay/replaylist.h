#pragma once

// The saved replays: reading a replay's header and match description, the list of saved
// replays the front end shows, and saving the last match's replay ("playback:temp.rec") as a
// copy under a name of its own, "playback:<scenario>.<yyyy>-<mm>-<dd>.<hh>-<mm>-<ss>.rec".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/mod/armycolours.h"

class GameRecorder;

// One saved replay as the front end lists it.
struct ReplayListEntry
{
    struct Slot
    {
        uint64_t userId = 0;
        std::u16string name;
        uint32_t team = 0;
        GameInfo::PlayerKind kind = GameInfo::Open;
        std::string raceName;
        int32_t onlineLevel = -1;
        ArmyColours colours;
        uint8_t raceId = 255;
    };

    std::u16string sessionName;  // the name the user gave the replay when saving it
    std::string filePath;
    ScenarioInfo scenario;
    std::u16string dateText;
    uint32_t buildNumber = 0;
    uint32_t dataChecksum = 0;
    std::array<Slot, GameInfo::kMaxPlayers> slots;
    int32_t playerCount = 0;
};

// Reads and checks a replay's header and chunks into `info` (reset first). On success
// `frameCount` is the recorded frame count and `firstRecord` the file position of the first
// record; the optional outputs take the header's build number, game-data checksum and date
// text, and `campaignRecord` a co-operative campaign replay's campaign state (the "CAMP"
// chunk's framed record). False when the file does not open or is not a valid replay of this build
// and game data with a known scenario.
bool ReadReplayHeader(const std::string& path, GameInfo& info, uint32_t& frameCount,
                      uint64_t& firstRecord, uint32_t* buildNumber = nullptr,
                      uint32_t* dataChecksum = nullptr, std::u16string* dateText = nullptr,
                      std::vector<uint8_t>* campaignRecord = nullptr);

// Why the replay at `path` is no valid replay of this build and game data: recorded by another
// build or with other game data (both numbers named), or unreadable. "" for a valid header.
std::string ExplainReplayRefusal(const std::string& path);

// Whether `path` names a saved replay that lists may show, play or delete: the alias
// "playback:" followed by a plain file name (fs::FilePath::IsPlainFileName: no folder, "..",
// alias or control character) ending in ".rec", other than the recorder's "temp.rec".
bool IsSavedReplayPath(std::string_view path);

// Empties `list` and fills it with one entry per valid saved replay (the files of
// "playback:*.rec" that IsSavedReplayPath accepts), in the order the files are found; files of
// other names are skipped unread, invalid ones are traced and left out.
void BuildReplayList(std::vector<ReplayListEntry>& list);

// The scenario's file name reduced to plain file-name characters (ASCII letters, digits, '-'
// and '_'; anything else becomes '_'), "replay" when nothing is left.
std::string MakePlainFileName(std::string_view name);

// A free path for a copy of the replay `source`, named after its scenario and the local time
// now; false when the replay is invalid, the name does not fit 259 characters or a file of
// that name exists (no second try).
bool MakeReplayFileName(const std::string& source, std::string& out);

// Writes a copy of the replay `source` to `destination`: a new header (this build, the
// game-data checksum and date of now), the source's frame count and description with the
// session name `name` (cut to 47 characters), and every readable record of the source. False
// when the source is invalid or the copy could not be written.
bool CopyReplay(const std::string& source, const std::string& destination,
                std::u16string_view name);

// Saves the last match's replay under `name`: closes a running recording first so that
// "playback:temp.rec" holds it, removes `removePath` first when given, then copies
// "playback:temp.rec" to a path made by MakeReplayFileName. True with the new path in
// `outPath`; false (and `outPath` empty) when any step failed.
bool SaveReplay(GameRecorder& recorder, std::u16string_view name, const std::string* removePath,
                std::string& outPath);

#pragma once

// The description of one match: game type, scenario, player slots, team modes, options, win
// conditions, seed and recording settings. The application owns the current one; replays
// and saved games carry it in the chunk format below.
//
// Chunk format (all numbers little-endian, bool one byte, strings with a 32-bit length):
//   data chunk "BASE" version 9: game type, slot count (at most 8), random seed, option count
//     (at most kMaxOptions) with (choice, id) pairs, legacy flag, session name (wide), game
//     difficulty, win-condition count (at most kMaxWinConditions) with the ids, sync-check
//     level, automatic teams, team count, free-for-all, teams by race, match flag, survival
//     starting wave (from version 10 on; 1 before);
//   per slot a folder "GPLY" version 4 holding data chunk "INFO" version 8: name (wide),
//     kind (Closed written as Open), team, race name, user id, online level, player id,
//     computer difficulty, hero index, was-random flag, online level again, five paints,
//     badge name, army-colours value, chapter name (wide; from version 7 on), race id,
//     survival hero loadout (from version 8 on; no hero before): seven 16-bit wargear ids,
//     32-bit experience, hero race id (one byte), 32-bit prestige level.
// Station addresses, ready flags, statistics, match identity, ranked flag, GUID, recording
// settings and mission key are not stored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/mod/armycolours.h"
#include "game/gamemod/mod/slotheroloadout.h"

namespace fs
{
class Chunky;
}

// Game types: a match has exactly one of these bits.
constexpr uint32_t GT_SINGLEPLAYER_CAMPAIGN = 2;
constexpr uint32_t GT_SINGLEPLAYER_SKIRMISH = 4;
constexpr uint32_t GT_MULTIPLAYER_CAMPAIGN = 8;
constexpr uint32_t GT_MULTIPLAYER_SKIRMISH = 16;
constexpr uint32_t GT_SINGLEPLAYER_BASTION = 32;
constexpr uint32_t GT_MULTIPLAYER_BASTION = 64;
constexpr uint32_t GT_SINGLEPLAYER_FFA_SOLO = 128;
constexpr uint32_t GT_MULTIPLAYER_FFA_SOLO = 256;
constexpr uint32_t GT_SINGLEPLAYER_FFA_TEAM = 512;
constexpr uint32_t GT_MULTIPLAYER_FFA_TEAM = 1024;
constexpr uint32_t GT_PLAYBACK = 2048;

class GameInfo
{
public:
    // Masks of game types
    static constexpr uint32_t kCampaignTypes = 0x0A;
    static constexpr uint32_t kSkirmishTypes = 0x14;
    static constexpr uint32_t kBastionTypes = 0x60;
    static constexpr uint32_t kFreeForAllTypes = 0x780;
    static constexpr uint32_t kFreeForAllSoloTypes = 0x180;
    static constexpr uint32_t kFreeForAllTeamTypes = 0x600;
    static constexpr uint32_t kMultiplayerTypes = 0x558;
    static constexpr uint32_t kSinglePlayerTypes = 0x2A6;
    static constexpr uint32_t kKnownGameTypes = 0xFFE;  // every GT_ bit
    // Exactly one GT_ bit.
    static constexpr bool IsKnownGameType(uint32_t type)
    {
        return type != 0 && (type & (type - 1)) == 0 && (type & kKnownGameTypes) == type;
    }

    // Limits
    static constexpr size_t kMaxPlayers = 8;
    static constexpr size_t kMaxTeams = 8;
    static constexpr size_t kMaxOptions = 32;
    static constexpr size_t kMaxWinConditions = 32;
    static constexpr size_t kMaxSessionNameLength = 47;
    static constexpr size_t kMaxPlayerNameLength = 63;
    static constexpr size_t kMaxRaceNameLength = 255;
    static constexpr size_t kMaxGuidLength = 127;
    static constexpr size_t kKindCounters = 10;
    static constexpr int32_t kMaxStartingWave = 20;  // survival waves run from 1 to this
    static constexpr const char* kEmptyGuid = "00000000-0000-0000-0000-000000000000";

    // Load results of Read
    static constexpr uint32_t kLoadOk = 0;
    static constexpr uint32_t kLoadChunkError = 1;
    static constexpr uint32_t kLoadOtherError = 5;

    // Chunk versions
    static constexpr uint32_t kBaseVersion = 10;
    static constexpr uint32_t kPlayerFolderVersion = 4;
    static constexpr uint32_t kPlayerInfoVersion = 8;

    enum PlayerKind : int32_t
    {
        LocalHuman = 0,
        LocalComputer = 1,
        LocalObserver = 2,
        RemoteHuman = 3,
        RemoteComputer = 4,
        RemoteObserver = 5,
        Open = 7,
        Closed = 8,
    };

    // What the statistics code records of a slot for the post-game screens.
    struct PlayerStats
    {
        std::array<int32_t, 8> counts{};
        std::array<float, 2> ratios{};
    };

    struct PlayerInfo
    {
        PlayerKind kind = Open;
        std::u16string name;
        std::string raceName;
        int32_t heroIndex = -1;
        bool wasRandom = false;  // race and hero were drawn at random
        int32_t onlineLevel = -1;
        uint8_t raceId = 255;
        uint32_t computerDifficulty = 0;
        ArmyColours colours;
        bool referee = false;  // an observer slot held by the match's referee
        uint32_t team = 0;
        uint64_t stationAddress = 0;
        uint64_t userId = 0;
        PlayerStats stats;
        int32_t setupPosition = 0;  // the slot's index in the set-up that filled it
        int32_t playerId = 0;
        bool ready = false;
        SlotHeroLoadout heroLoadout;  // the survival hero the slot brings
    };

    struct Option
    {
        uint32_t id = 0;
        uint32_t choice = 0;
    };

    struct WinCondition
    {
        uint32_t id = 0;
    };

    static bool IsPerson(PlayerKind kind);    // 0, 2, 3, 5
    static bool FieldsArmy(PlayerKind kind);  // 0, 1, 3, 4
    static bool IsValidKind(PlayerKind kind);

    GameInfo();

    void Reset();

    // Players
    size_t GetPlayerCount() const { return m_players.size(); }
    // An index not below the count is fatal.
    PlayerInfo& GetPlayer(size_t index);
    const PlayerInfo& GetPlayer(size_t index) const;
    PlayerInfo& GetPlayerAt(size_t index) { return GetPlayer(index); }
    const PlayerInfo& GetPlayerAt(size_t index) const { return GetPlayer(index); }
    // Added slots are reset as Open. False (nothing changed) for more than kMaxPlayers.
    bool SetPlayerCount(size_t count);
    void ResetPlayer(size_t index, PlayerKind kind);
    int32_t GetLocalPlayerIndex() const;
    int32_t GetLocalObserverIndex() const;
    // -1 when no slot matches; user id and address look only at people.
    int32_t FindPlayerIndexByUserId(uint64_t userId) const;
    int32_t FindPlayerIndexByAddress(uint64_t stationAddress) const;
    int32_t FindPlayerIndexById(int32_t playerId) const;
    // The same as slots; null when no slot holds the key.
    const PlayerInfo* FindPlayerByUserId(uint64_t userId) const;
    const PlayerInfo* FindPlayerByAddress(uint64_t stationAddress) const;
    const PlayerInfo* FindPlayerById(int32_t playerId) const;
    std::optional<uint64_t> GetPlayerSteamID(int32_t playerId) const;
    void CountPlayersByKind(uint32_t (&counts)[kKindCounters]) const;
    uint32_t GetPlayerKindCount(PlayerKind kind) const;
    uint32_t GetParticipantCount() const;  // kinds 0 to 5

    // Team modes
    // On with a count below 2 turns both off; switching on clears free-for-all.
    void SetAutoTeams(bool on, uint32_t count);
    // Switching on clears automatic teams, the team count and teams by race.
    void SetFreeForAll(bool on);
    void SetTeamsByRace(bool on) { m_teamsByRace = on; }
    bool GetAutoTeams() const { return m_autoTeams; }
    uint32_t GetTeamCount() const { return m_teamCount; }
    bool GetFreeForAll() const { return m_freeForAll; }
    bool GetTeamsByRace() const { return m_teamsByRace; }

    // Options and win conditions
    // Null when no entry has the id; `index` receives the entry's index.
    const Option* FindOption(uint32_t id, size_t* index = nullptr) const;
    void SetOption(uint32_t id, uint32_t choice);
    size_t GetOptionCount() const { return m_options.size(); }
    const Option* GetOptionAt(size_t index) const;
    void SetWinConditions(const std::vector<WinCondition>& winConditions);
    void GetWinConditions(std::vector<WinCondition>& out) const { out = m_winConditions; }
    const std::vector<WinCondition>& GetWinConditions() const { return m_winConditions; }
    void RemoveInvalidWinConditions();

    // Checks, team assignment and seed
    bool Validate(bool teamsFinal, int32_t& code) const;
    bool ValidateAgainstMod(int32_t& code) const;
    void AssignTeams();
    bool IsRecording() const;
    // From the switch "randSeed", else minutes and seconds of the local time.
    uint32_t PickRandomSeed();

    // Chunk format; Read throws the stream or chunk exception of a bad description after
    // resetting it and setting the load result.
    void Write(fs::Chunky& chunky) const;
    void Read(fs::Chunky& chunky);

    // Simple properties
    uint32_t GetGameType() const { return m_gameType; }
    void SetGameType(uint32_t type) { m_gameType = type; }
    const std::u16string& GetSessionName() const { return m_sessionName; }
    void SetSessionName(std::u16string_view name);
    const ScenarioInfo& GetScenarioInfo() const { return m_scenario; }
    void SetScenario(const ScenarioInfo& scenario) { m_scenario.Assign(scenario); }
    uint32_t GetRandomSeed() const { return m_randomSeed; }
    void SetRandomSeed(uint32_t seed) { m_randomSeed = seed; }
    const std::string& GetGuid() const { return m_guid; }
    void SetGuid(const char* guid);
    // A new match GUID's text ("XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX", version 4), of 16 bytes
    // from the operating system's entropy (getrandom; never the simulation's stream).
    static std::string NewGuidText();
    // The 16 bytes behind NewGuidText, and the text of any 16 bytes (upper-case hexadecimal
    // digits in the groups 8-4-4-4-12, no braces).
    static std::array<uint8_t, 16> NewGuidBytes();
    static std::string FormatGuidText(const std::array<uint8_t, 16>& bytes);
    int32_t GetSyncCheckLevel() const { return m_syncCheckLevel; }
    void SetSyncCheckLevel(int32_t level) { m_syncCheckLevel = level; }
    bool GetRanked() const { return m_ranked; }
    void SetRanked(bool ranked) { m_ranked = ranked; }
    bool GetRecordGame() const { return m_recordGame; }
    void SetRecordGame(bool record) { m_recordGame = record; }
    const std::string& GetReplayName() const { return m_replayName; }
    void SetReplayName(std::string_view name) { m_replayName = name; }
    uint32_t GetReplayHeaderValue() const { return m_replayHeaderValue; }
    void SetReplayHeaderValue(uint32_t value) { m_replayHeaderValue = value; }
    bool GetPerfTestMode() const { return m_perfTestMode; }
    void SetPerfTestMode(bool on) { m_perfTestMode = on; }
    uint32_t GetGameDifficulty() const { return m_gameDifficulty; }
    void SetGameDifficulty(uint32_t difficulty) { m_gameDifficulty = difficulty; }
    uint64_t GetOnlineId() const { return m_onlineId; }
    void SetOnlineId(uint64_t id) { m_onlineId = id; }
    const std::string& GetMissionKey() const { return m_missionKey; }
    void SetMissionKey(std::string_view key) { m_missionKey = key; }
    uint32_t GetCampaignHostFlag() const { return m_campaignHostFlag; }
    void SetCampaignHostFlag(uint32_t flag) { m_campaignHostFlag = flag; }
    uint32_t GetLoadResult() const { return m_loadResult; }
    void SetLoadResult(uint32_t result) { m_loadResult = result; }
    bool GetLegacyFlag() const { return m_legacyFlag; }
    void SetLegacyFlag(bool on) { m_legacyFlag = on; }
    uint64_t GetMatchId() const { return m_matchId; }
    void SetMatchId(uint64_t id) { m_matchId = id; }
    bool GetMatchFlag() const { return m_matchFlag; }
    void SetMatchFlag(bool on) { m_matchFlag = on; }
    int32_t GetMatchType() const { return m_matchType; }
    void SetMatchType(int32_t type) { m_matchType = type; }
    // The survival match's first wave, 1 unless set.
    int32_t GetStartingWave() const { return m_startingWave; }
    void SetStartingWave(int32_t wave) { m_startingWave = wave; }
    int32_t GetMidMissionSaveCount() const { return m_midMissionSaveCount; }
    void SetMidMissionSaveCount(int32_t count) { m_midMissionSaveCount = count; }

    // Flags of the statistics code
    bool GetMatchStatsReported() const { return m_matchStatsReported; }
    void SetMatchStatsReported(bool on) { m_matchStatsReported = on; }
    bool GetSimStatsReported() const { return m_simStatsReported; }
    void SetSimStatsReported(bool on) { m_simStatsReported = on; }
    bool GetSpareFlag() const { return m_spareFlag; }
    void SetSpareFlag(bool on) { m_spareFlag = on; }
    bool GetPlayerStatsRead() const { return m_playerStatsRead; }
    void SetPlayerStatsRead(bool on) { m_playerStatsRead = on; }

    // The HUD-notice switch: while it is set no event cue is queued, the in-game player list
    // does not start visible and the hint points keep their pending requests. Held in memory
    // only, never written with the description; clear unless set.
    bool GetHUDNoticeSwitch() const { return m_hudNoticeSwitch; }
    void SetHUDNoticeSwitch(bool on) { m_hudNoticeSwitch = on; }

private:
    void ReadChunks(fs::Chunky& chunky);
    void ReadPlayer(fs::Chunky& chunky, PlayerInfo& player);
    void WritePlayer(fs::Chunky& chunky, const PlayerInfo& player) const;
    void AssignTeamsByRace();
    void AssignAutoTeams();
    void AssignFreeForAllTeams();
    void CompactTeams();

    uint32_t m_gameType = 0;
    std::u16string m_sessionName;
    ScenarioInfo m_scenario;
    std::vector<PlayerInfo> m_players;
    std::vector<Option> m_options;
    std::vector<WinCondition> m_winConditions;
    uint32_t m_randomSeed = 0;
    bool m_autoTeams = false;
    uint32_t m_teamCount = 0;
    bool m_freeForAll = false;
    bool m_teamsByRace = false;
    bool m_legacyFlag = false;
    uint64_t m_matchId = 0;
    bool m_matchFlag = false;
    int32_t m_matchType = -1;
    bool m_ranked = false;
    uint32_t m_campaignHostFlag = 0;
    bool m_matchStatsReported = false;
    bool m_simStatsReported = false;
    bool m_spareFlag = false;
    bool m_playerStatsRead = false;
    bool m_hudNoticeSwitch = false;
    int32_t m_midMissionSaveCount = 0;
    int32_t m_startingWave = 1;
    bool m_recordGame = true;
    std::string m_replayName;
    uint32_t m_replayHeaderValue = 0;
    bool m_perfTestMode = false;
    uint32_t m_gameDifficulty = 0;
    int32_t m_syncCheckLevel = 0;
    std::string m_guid;
    uint64_t m_onlineId = 0;
    std::string m_missionKey;
    uint32_t m_loadResult = kLoadOk;
};

// The localised display name of the description's first win condition; empty when the list
// is empty or the mod setup does not know the id.
void GetFirstWinConditionName(std::u16string& out, const GameInfo& gameInfo);

#pragma once

// The game mod's match set-up: what the loaded mod offers (races with their heroes, the match
// options, win conditions) and the set-up record of the next or running match: game type,
// seed, scenario, options, the front-end slots and the map from slots to simulation players
// that the start-position assignment makes. One object, created when the mod loads;
// Instance() is null before that.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemod/mod/armycolours.h"
#include "game/gamemod/mod/slotheroloadout.h"
#include "game/gamemod/simulation/propertybags/raceresourcetable.h"

class CorvaneInterface;
class CRCBlock;
class LocString;
class ModWorld;
namespace fs
{
class Chunky;
}

// A race blueprint of the mod.
struct RaceBlueprint
{
    uint8_t raceId = 255;
    std::string name;  // the blueprint's file name, "ordovar" for "racebps\ordovar"
    std::string alternativeName;
    std::vector<std::string> heroes;  // the race's hero list, by hero index
};

// A race's economy: "mp_resource_info" and "campaign_resource_info".
struct RaceResourceInfo
{
    RaceResourceTable mp;
    RaceResourceTable campaign;
};

// A win-condition script of the installation.
struct ModWinCondition
{
    uint32_t crc = 0;  // CRC-32 of the script file's bytes
    std::string name;  // the file name without folder and extension
    std::string path;  // the full path, every "\" turned into "/"
    // Localised texts; the title is the name when the script has none.
    std::u16string title;
    std::u16string winMessage;
    std::u16string loseMessage;
    std::u16string description;
    uint32_t primaryColour = 0;
    uint32_t secondaryColour = 0;
};

// One front-end player that takes part in the match.
struct ModSlot
{
    bool Human = false;
    bool Referee = false;
    std::u16string Name;
    uint32_t Team = 0;
    uint8_t Race = 0xFF;
    int32_t AIDiff = 0;
    uint32_t SlotIndex = 0;  // the match description's slot, also the requested start position
    int32_t HeroIndex = -1;
    int32_t OnlineLevel = -1;
    bool WasRandom = false;
    uint64_t OnlineId = 0;
    ArmyColours loadout;
    SlotHeroLoadout HeroLoadout;  // the survival hero the slot brings
};

// Links a slot of the set-up to the simulation player that plays it.
struct ModPlayerMapEntry
{
    uint32_t setupIndex = 0;  // index into the slots
    uint32_t simID = 0xFFFFFFFF;
    int32_t simTeam = 0x7FFFFFFE;  // no team when the game type has none
};

// The match options, in table order.
enum ModOptionIndex : size_t
{
    Option_aiDiff,
    Option_resStart,
    Option_lockTeams,
    Option_cheats,
    Option_startLocation,
    Option_gameSpeed,
    Option_victoryPointTicker,
    Option_Count
};

struct ModSetupRecord
{
    int32_t gameType = 0;
    bool isMultiplayer = false;
    bool isPlayback = false;
    bool sessionFlag = false;  // the online service's host flag
    bool statsFlag = false;    // a rated match: read by the end-of-match statistics
    // 1: the players of a game team share one stockpile.
    int32_t teamResourceMode = 0;
    std::vector<ModSlot> slots;
    uint32_t randomSeed = 0;
    std::vector<ModPlayerMapEntry> playerMap;
    uint32_t playerMax = 0;  // the match description's slot count
    std::u16string scenarioDisplayName;
    std::string scenarioFileName;
    std::array<uint8_t, 16> matchGuid{};
    std::array<int32_t, Option_Count> options{};
    std::vector<std::string> winConditionNames;
    // Kept from the match description for the session: a campaign or rated skirmish, and the
    // campaign host flag.
    bool matchFlag = false;
    int32_t campaignHost = 0;
    // The survival match's first wave, from the match description.
    int32_t startingWave = 1;
};

// One start position offered to the assignment: a world player and its map team.
struct ModStartPosition
{
    uint32_t playerId = 0xFFFFFFFF;
    bool hasMapTeam = false;
    uint32_t mapTeam = 0;
};

class ModSetup
{
public:
    static constexpr uint8_t kUnknownRace = 255;
    static constexpr int32_t kNoTeam = 0x7FFFFFFE;
    // Game-type bits.
    static constexpr uint32_t kCampaignTypes = 0xA;
    static constexpr uint32_t kSurvivalTypes = 0x60;
    static constexpr uint32_t kFreeForAllTypes = 0x780;
    static constexpr uint32_t kFreeForAllSoloTypes = 0x180;
    static constexpr uint32_t kFreeForAllTeamTypes = 0x600;
    static constexpr uint32_t kMultiplayerTypes = 0x558;
    // Survival maps its slots onto the world's first players, at most this many.
    static constexpr size_t kSurvivalSlots = 8;

    // The mod's set-up object or null; it stays owned by the mod start-up that installs it.
    static ModSetup* Instance();
    static void SetInstance(ModSetup* setup);

    // A match's mod life, from the session's mod load step to its unload: the game-mod
    // interface holder and the game event system exist in between. The mission editor's mode
    // attaches its editor object too.
    static void StartMod(CorvaneInterface* engine, bool missionEditorMode);
    static void StopMod();
    static bool IsMissionEditorMode();

    // Contents of the mod (filled by the mod start-up)
    void AddRace(const RaceBlueprint& race);
    void AddWinCondition(const ModWinCondition& winCondition);

    // Races, in blueprint order
    size_t GetRaceCount() const { return m_races.size(); }
    // 255 for an index outside the list.
    uint8_t GetRaceIDAt(size_t index) const;
    int32_t GetRaceIndex(uint8_t raceId) const;  // -1 when unknown
    // By name, then by alternative name, ignoring ASCII case; 255 when none.
    uint8_t GetRaceIDByName(std::string_view name) const;
    // "Unknown_Race" for an id no race has.
    std::string GetRaceName(uint8_t raceId) const;
    const RaceBlueprint* GetRaceBlueprint(uint8_t raceId) const;
    // The race's economy; null for a race without one.
    void SetRaceResourceInfo(uint8_t raceId, const RaceResourceInfo& info);
    const RaceResourceInfo* GetRaceResourceInfo(uint8_t raceId) const;
    // The race of the blueprint "racebps\ordovar"; 0 when the mod has none.
    uint8_t GetDefaultRaceID() const;

    // The option table (by four-character id, most significant byte first; an unknown id is
    // traced by each query and answered as stated)
    static size_t GetOptionCount() { return Option_Count; }
    static uint32_t GetOptionID(size_t row);                  // 0 for a row outside the table
    static void GetOptionTitle(LocString& out, uint32_t id);  // left empty when unknown
    static uint32_t GetOptionValueCount(uint32_t id);         // 0 when unknown
    static uint32_t GetOptionDefault(uint32_t id);            // 0 when unknown
    static bool IsOptionValueValid(uint32_t id, int32_t value);
    // Empty for an unknown id or a value out of range.
    static void GetOptionValueText(LocString& out, uint32_t id, int32_t value);
    int32_t GetOption(ModOptionIndex option) const { return m_record.options[option]; }

    // Win conditions of the mod
    // Index of the first with that CRC, -1 (traced) when none has it.
    int32_t FindWinConditionByCRC(uint32_t crc) const;
    // Index of the first of that name (without case), -1 (traced) when none has it.
    int32_t FindWinConditionIndex(std::string_view name) const;
    // For an index outside the list: "", 0, an empty text; an out colour is left unchanged.
    std::string GetWinConditionName(int32_t index) const;
    std::string GetWinConditionPath(int32_t index) const;
    uint32_t GetWinConditionCRC(int32_t index) const;
    void GetWinConditionTitle(std::u16string& out, int32_t index) const;
    void GetWinConditionWinMessage(std::u16string& out, int32_t index) const;
    void GetWinConditionLoseMessage(std::u16string& out, int32_t index) const;
    void GetWinConditionDescription(std::u16string& out, int32_t index) const;
    void GetWinConditionPrimaryColour(uint32_t& out, int32_t index) const;
    void GetWinConditionSecondaryColour(uint32_t& out, int32_t index) const;
    size_t GetWinConditionCount() const { return m_winConditions.size(); }
    // The kind its name gives (first 255 characters, ignoring case): "ffa" with "solo" 2,
    // "ffa" alone 3, else "vp" 0, else 1; 0 for an index outside the list.
    int32_t GetWinConditionKind(int32_t index) const;

    // The set-up record
    // Replaces the set-up record with a fresh one, every option at its default.
    bool Reset();
    const ModSetupRecord& GetRecord() const { return m_record; }

    // Setters, in the order the session fills the record from the match description.
    void SetGameType(int32_t type) { m_record.gameType = type; }
    void SetMultiplayer(bool on) { m_record.isMultiplayer = on; }
    void SetPlayback(bool on) { m_record.isPlayback = on; }
    void SetSessionFlag(bool on) { m_record.sessionFlag = on; }
    // An unknown id is traced and ignored, a value not below the option's count ignored.
    void SetOption(uint32_t id, int32_t value);
    void SetRandomSeed(uint32_t seed) { m_record.randomSeed = seed; }
    void SetScenarioNames(std::string_view fileName, std::u16string_view displayName);
    // n slots, each human, on team j (its index), of the default race, AI difficulty 0.
    void SetSlotCount(size_t count);
    void SetPlayerMax(uint32_t count) { m_record.playerMax = count; }
    void SetStatsFlag(bool on) { m_record.statsFlag = on; }
    void SetTeamResourceMode(int32_t mode) { m_record.teamResourceMode = mode; }
    void SetMatchFlag(bool on) { m_record.matchFlag = on; }
    void SetCampaignHostFlag(int32_t flag) { m_record.campaignHost = flag; }
    void SetStartingWave(int32_t wave) { m_record.startingWave = wave; }
    void AddWinConditionName(std::string_view name);

    // Slots; an index outside the list is ignored.
    void SetSlotHuman(size_t index);
    void SetSlotComputer(size_t index);
    void SetSlotReferee(size_t index, bool referee);
    void SetSlotName(size_t index, std::u16string_view name);
    void SetSlotTeam(size_t index, uint32_t team);
    // Stores GetRaceIDByName of the name.
    void SetSlotRaceByName(size_t index, std::string_view raceName);
    void SetSlotAIDiff(size_t index, int32_t difficulty);
    void SetSlotIndex(size_t index, uint32_t slotIndex);
    void SetSlotHeroIndex(size_t index, int32_t hero);
    void SetSlotWasRandom(size_t index, bool wasRandom);
    void SetSlotOnlineLevel(size_t index, int32_t level);
    void SetSlotOnlineId(size_t index, uint32_t high, uint32_t low);
    void SetSlotLoadout(size_t index, const ArmyColours& loadout);
    void SetSlotHeroLoadout(size_t index, const SlotHeroLoadout& loadout);

    // Players
    // Links the slots to the world's players: the player map a saved game brought (see
    // LoadPlayerMap), else campaign and survival slot by slot, otherwise by the start-position
    // assignment. False (the cause traced) when that fails.
    bool AssignPlayers(ModWorld& world);
    // Whether the survival mode runs (told by the survival-mode manager's owner, which sits
    // above this library): every map player is then a start position.
    void SetSurvivalModeActive(bool active) { m_survivalModeActive = active; }
    bool IsSurvivalModeActive() const { return m_survivalModeActive; }
    // The start-position assignment over the given positions (world player order).
    bool AssignStartPositions(const std::vector<ModStartPosition>& positions,
                              uint32_t expectedTeams, bool shuffle);
    // The links of slots to simulation players, as a saved game restores them.
    void SetPlayerMap(std::vector<ModPlayerMapEntry> entries);
    // The player map in a saved game: the data chunk "PMAP" (docs/formats/scenario.md). The
    // reader keeps the map read for the next AssignPlayers, which restores it in place of a new
    // assignment (the saved world no longer holds the players a new one would count); it
    // throws fs::Chunky::Exception on a damaged chunk and then keeps nothing.
    void SavePlayerMap(fs::Chunky& chunky) const;
    void LoadPlayerMap(fs::Chunky& chunky);
    bool HasSavedPlayerMap() const { return m_savedPlayerMap.has_value(); }

    // The simulation player of a slot; Player::InvalidID when none.
    uint32_t GetPlayerIDAt(uint32_t setupIndex) const;
    // The team of a simulation player; no team (0x7FFFFFFE) when it has no entry.
    int32_t GetTeamOfPlayer(uint32_t playerId) const;
    bool IsPlayerInMap(uint32_t playerId) const;
    // The slot of a simulation player; null when the player has no entry.
    const ModSlot* GetPlayerSlot(uint32_t playerId) const;
    // By simulation player; a player without an entry answers the slot defaults.
    bool IsPlayerHuman(uint32_t playerId) const;
    bool IsPlayerReferee(uint32_t playerId) const;
    std::u16string GetPlayerName(uint32_t playerId) const;
    uint8_t GetPlayerRace(uint32_t playerId) const;
    int32_t GetPlayerAIDiff(uint32_t playerId) const;
    int32_t GetPlayerHeroIndex(uint32_t playerId) const;
    bool GetPlayerWasRandom(uint32_t playerId) const;
    int32_t GetPlayerOnlineLevel(uint32_t playerId) const;
    uint64_t GetPlayerOnlineId(uint32_t playerId) const;
    ArmyColours GetSlotLoadout(uint32_t playerId) const;

    // Content checksums published for the compatibility check between machines: the
    // blueprint database's sync section, then the bytes of the files the patterns match.
    // Campaign: "data:campaign\*.*" and "data:simulation\vesk\*.*"; survival:
    // "data:simulation\vesk\survive\*.*"; cameras: "data:maps\pvp\_cameras\*.*".
    static uint32_t ComputeCampaignContentCRC();
    static uint32_t ComputeSurvivalContentCRC();
    static uint32_t ComputeCameraContentCRC();

    // The section "ModSetup" of the sync token.
    void GetSyncToken(CRCBlock& block) const;

private:
    ModSlot* GetSlot(size_t index);
    // AssignPlayers for a saved game: the saved map once every entry names a slot and a world
    // player, each at most once; false (traced, no map) otherwise.
    bool RestoreSavedPlayerMap(const ModWorld& world);
    const ModSlot& SlotOfPlayer(uint32_t playerId) const;
    const ModWinCondition* WinConditionAt(int32_t index) const;

    std::vector<RaceBlueprint> m_races;
    std::map<uint8_t, RaceResourceInfo> m_raceResources;
    std::vector<ModWinCondition> m_winConditions;
    ModSetupRecord m_record;
    bool m_survivalModeActive = false;
    // Read from a saved game, restored by the next AssignPlayers; cleared by Reset.
    std::optional<std::vector<ModPlayerMapEntry>> m_savedPlayerMap;
};

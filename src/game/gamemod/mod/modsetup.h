#pragma once

// The game mod's match set-up: what the loaded mod offers (races with their heroes, match
// options, win conditions) and the set-up record from which the mod builds the players,
// teams, options and win conditions of the next match. One object, created when the mod
// loads; Instance() is null before that.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemod/mod/armycolours.h"

// A race blueprint of the mod.
struct RaceBlueprint
{
    uint8_t raceId = 255;
    std::string name;
    std::string alternativeName;
    std::vector<std::string> heroes;  // the race's hero list, by hero index
};

// A match option: its four-character id and how many choices it has.
struct ModOption
{
    uint32_t id = 0;
    uint32_t choiceCount = 0;
};

struct ModWinCondition
{
    uint32_t id = 0;
    std::string name;
    std::u16string displayName;  // localised
};

// One participant (army) of the set-up record.
struct ModParticipant
{
    bool human = true;
    std::u16string name;
    int32_t difficulty = 0;
    uint8_t raceId = 255;
    int32_t team = 0;
    int32_t hero = 0;
    int32_t setupFlag = 0;    // the race and hero were drawn at random
    int32_t colourSlot = -1;  // the player's online level
    uint64_t userId = 0;
    ArmyColours colours;
    int32_t slot = -1;  // index of the match description's slot
};

// Links a slot of the set-up to the simulation player that plays it.
struct ModPlayerMapEntry
{
    uint32_t setupIndex = 0;  // index of the slot (participant)
    uint32_t simID = 0xFFFFFFFF;
    int32_t simTeam = 0x7FFFFFFE;  // no team when the game type has none
};

struct ModSetupRecord
{
    int32_t gameType = 0;
    bool multiplayer = false;
    bool playback = false;
    bool host = false;
    bool ranked = false;
    bool matchFlag = false;
    int32_t campaignHost = 0;
    std::array<uint32_t, 7> optionChoices{};
    int32_t randomSeed = 0;
    std::string scenarioFileName;
    std::u16string scenarioDisplayName;
    std::vector<ModParticipant> participants;
    int32_t slotCount = 0;
    std::vector<std::string> winConditionNames;
    // 1: the players of a game team share one stockpile.
    int32_t teamResourceMode = 0;
    std::vector<ModPlayerMapEntry> playerMap;
};

class ModSetup
{
public:
    static constexpr size_t kMaxOptionSlots = 7;
    static constexpr uint8_t kUnknownRace = 255;

    // The mod's set-up object or null; it stays owned by the mod start-up that installs it.
    static ModSetup* Instance();
    static void SetInstance(ModSetup* setup);

    // Contents of the mod (filled by the mod start-up)
    void AddRace(const RaceBlueprint& race);
    // Options beyond kMaxOptionSlots are not listed.
    void AddOption(const ModOption& option);
    void AddWinCondition(const ModWinCondition& winCondition);

    // Races, in blueprint order; index 0 is the default race.
    size_t GetRaceCount() const { return m_races.size(); }
    // 255 for an index outside the list.
    uint8_t GetRaceIDAt(size_t index) const;
    int32_t GetRaceIndex(uint8_t raceId) const;  // -1 when unknown
    // By name, then by alternative name, ignoring ASCII case; 255 when none.
    uint8_t GetRaceIDByName(std::string_view name) const;
    // "Unknown_Race" for an id no race has.
    std::string GetRaceName(uint8_t raceId) const;
    const RaceBlueprint* GetRaceBlueprint(uint8_t raceId) const;

    // Options and win conditions of the mod
    bool IsOptionValid(uint32_t id, uint32_t choice) const;
    // Index in the mod's list, -1 (traced) when unknown.
    int32_t FindWinConditionById(uint32_t id) const;
    // "" / 0 / cleared text for an index outside the list.
    std::string GetWinConditionName(int32_t index) const;
    uint32_t GetWinConditionId(int32_t index) const;
    void GetWinConditionDisplayName(std::u16string& out, int32_t index) const;
    size_t GetWinConditionCount() const { return m_winConditions.size(); }

    // The set-up record
    // Replaces the set-up record with a fresh one.
    bool Reset();
    const ModSetupRecord& GetRecord() const { return m_record; }

    void SetGameType(int32_t type) { m_record.gameType = type; }
    void SetMultiplayer(bool on) { m_record.multiplayer = on; }
    void SetPlayback(bool on) { m_record.playback = on; }
    void SetHostFlag(bool on) { m_record.host = on; }
    void SetRankedFlag(bool on) { m_record.ranked = on; }
    void SetMatchFlag(bool on) { m_record.matchFlag = on; }
    void SetCampaignHostFlag(int32_t flag) { m_record.campaignHost = flag; }
    // Ignored for an option the mod does not list, beyond the option slots, or a choice not
    // below the option's number of choices.
    void SetOptionChoice(uint32_t id, uint32_t choice);
    void SetRandomSeed(int32_t seed) { m_record.randomSeed = seed; }
    void SetScenarioNames(std::string_view fileName, std::u16string_view displayName);
    // New entries are human, on the default team, of the default race, with hero 0.
    void SetParticipantCount(size_t count);
    void SetSlotCount(int32_t count) { m_record.slotCount = count; }
    void AddWinConditionName(std::string_view name);
    void SetTeamResourceMode(int32_t mode) { m_record.teamResourceMode = mode; }
    // The links of slots to simulation players, as the start-position assignment makes them.
    void SetPlayerMap(std::vector<ModPlayerMapEntry> entries);

    // The simulation player of a slot; Player::InvalidID when none.
    uint32_t GetPlayerIDAt(uint32_t setupIndex) const;
    // The team of a simulation player; no team (0x7FFFFFFE) when it has no entry.
    int32_t GetTeamOfPlayer(uint32_t playerId) const;

    // Participants; an index outside the list is ignored.
    void SetParticipantHuman(size_t index);
    void SetParticipantComputer(size_t index);
    void SetParticipantDifficulty(size_t index, int32_t difficulty);
    void SetParticipantName(size_t index, std::u16string_view name);
    // Stores GetRaceIDByName of the name.
    void SetParticipantRace(size_t index, std::string_view raceName);
    void SetParticipantTeam(size_t index, int32_t team);
    void SetParticipantHero(size_t index, int32_t hero);
    // The was-random flag.
    void SetParticipantSetupFlag(size_t index, int32_t flag);
    // The online level.
    void SetParticipantColourSlot(size_t index, int32_t level);
    void SetParticipantUserId(size_t index, uint64_t userId);
    void SetParticipantColours(size_t index, const ArmyColours& colours);
    void SetParticipantSlot(size_t index, int32_t slot);

private:
    ModParticipant* GetParticipant(size_t index);

    std::vector<RaceBlueprint> m_races;
    std::vector<ModOption> m_options;
    std::vector<ModWinCondition> m_winConditions;
    ModSetupRecord m_record;
};

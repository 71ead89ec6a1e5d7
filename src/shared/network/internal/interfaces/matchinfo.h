#pragma once

// The online match as the match service describes it to the game: its map and options, the
// slot records of the lobby, the stations (machines) taking part and the members (users).
// The match service fills these records from its own messages; the game only reads them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Net
{
// Slot statuses of the online match.
constexpr int32_t kSlotPlayer = 0;          // a player slot, open when it holds no user
constexpr int32_t kSlotClosed = 1;          // a closed player slot
constexpr int32_t kSlotComputer = 2;        // a computer player of the host
constexpr int32_t kSlotObserver = 5;        // an observer slot, open when it holds no user
constexpr int32_t kSlotClosedObserver = 6;  // a closed observer slot
constexpr int32_t kSlotStatusLast = 6;      // statuses run from 0 to this value

// Race and hero bytes of a slot record.
constexpr uint8_t kRandomRace = 254;
constexpr uint8_t kNoRace = 255;

// One slot of the online match.
struct MatchSlotInfo
{
    int32_t slotIndex = -1;
    int32_t status = kSlotPlayer;
    uint64_t userID = 0;  // 0 when the slot holds no user
    std::u16string name;
    // The four set-up bytes of the slot, in their published order.
    uint8_t teamID = 255;
    uint8_t heroIndex = 255;
    uint8_t raceID = kNoRace;
    uint8_t difficulty = 0;  // of a computer slot, 0 to 3
    uint8_t onlineLevel = 255;
    bool isReady = false;
    bool isReferee = false;  // an observer slot held by the match's referee
    // The metadata record the slot's player publishes (army colours, random choices...).
    std::vector<uint8_t> metaData;
    // What the lobby lists show beside the player: a value the match code publishes for the
    // lobby movie, and the player's rating.
    uint16_t lobbyValue = 0;
    uint16_t rating = 0;
};

// One machine of the match.
struct StationInfo
{
    uint64_t stationID = ~uint64_t{0};
    bool isHost = false;
    bool isLocal = false;
};

// One member (user) of the match.
struct MatchPlayerInfo
{
    // The member's lobby state at which the lobby lists lock the local player's choices.
    static constexpr int32_t kStateLocked = 5;

    uint64_t userID = 0;
    uint64_t stationID = 0;
    std::u16string name;
    int32_t lobbyState = 0;  // as the match service publishes it
};

// A peer as the match service knows it: its station address and whether it is this machine.
struct PeerInfo
{
    uint64_t stationID = 0;
    bool isLocal = false;
};

// The options record of the match.
struct MatchOptions
{
    // The free-for-all choice of the lobby.
    static constexpr int32_t kKindTeams = 0;
    static constexpr int32_t kKindFreeForAllSolo = 1;
    static constexpr int32_t kKindFreeForAllTeam = 2;

    int32_t kind = kKindTeams;
    int32_t winConditionIndex = 0;  // into the game mod's list of win conditions
    std::vector<std::pair<uint32_t, uint32_t>> options;  // (option id, choice)
};

struct MatchInfo
{
    uint64_t matchID = 0;
    std::u16string mapName;
    MatchOptions options;
    std::vector<MatchSlotInfo> slots;
    std::vector<StationInfo> stations;
    int32_t startingWave = 1;  // of a survival match
    int32_t matchType = -1;
    // The lobby's view of the match: a co-operative match has no player list (its party
    // shows instead); the host's own rank text may be hidden; while the lobby state is
    // kLobbyFrozen the lists are left as they are.
    static constexpr int32_t kLobbyFrozen = 1;
    bool coOperative = false;
    bool hideHostRank = false;
    int32_t lobbyState = 0;
};
}  // namespace Net

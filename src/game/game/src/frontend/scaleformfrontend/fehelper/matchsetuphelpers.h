#pragma once

// The free helpers of a lobby's match set-up: whether every player is ready, the demo set-up,
// the random race and hero of a slot, the scenario of a map name, the slot metadata a choice
// publishes, the open slots filled with computer players, the profile's remembered race, and
// the turn of the start record every machine receives into the application's match
// description (PopulateGameInfo).
//
// A slot's metadata record (SlotMetaData) and its one bounded reader (ReadSlotArmyColours:
// every field checked against the bytes present, a short or oversized record reads as the
// empty record) are those of the match description, included below.
//
// Random choices of the set-up (a random race, a random hero) are drawn once, by the machine
// that publishes them, from the front end's own set-up generator (GetSetupRandom), which
// PopulateGameInfo seeds with the match's seed. They never touch the C library's generator or
// the simulation's stream. Main thread.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/gameobj/messages/setupmessage.h"
#include "game/gameengine/scenarioinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"

class Random;

namespace Net
{
class MatchInterface;
}  // namespace Net

// The start record's list of computer players by the station that runs them.
using ComputerAssignments = std::vector<SetupMessage::StationAssignment>;

// The start's game kinds.
constexpr int32_t kSetupKindSkirmish = 0;
constexpr int32_t kSetupKindRanked = 1;
constexpr int32_t kSetupKindCoopCampaign = 2;
constexpr int32_t kSetupKindSurvival = 3;
constexpr int32_t kSetupKindFreeForAll = 4;

// The description's player kinds PopulateGameInfo gives a computer player: simulated on this
// machine, or by the peer of the assignment.
constexpr int32_t kLocalComputerKind = 1;
constexpr int32_t kRemoteComputerKind = 4;
// The text between a computer player's name and its place number.
constexpr uint32_t kComputerNameText = 9110770;

// Turns the agreed start values into the application's match description: seeds the set-up
// generator, fills the description by the game kind (0, 1 and 4 skirmish, 2 co-operative
// campaign, 3 survival), stores the seed, the GUID as braced text and the sync level, copies
// the match's online flag, id and trailing values, and gives every assigned computer its
// station, its kind (1 here, 4 elsewhere) and the name "<name> <text 9110770> <slot + 1>".
// False for a kind outside 0 to 4 (the description untouched) or when the filler or the GUID
// formatting fails. `match` null: the network manager's match.
bool PopulateGameInfo(uint32_t seed, const std::array<uint8_t, 16>& guid,
                      const ComputerAssignments& computerAssignments, int32_t syncLevel,
                      int32_t gameKind, Net::MatchInterface* match = nullptr);

// A race blueprint's id drawn from the set-up generator among the races whose bag exists and
// whose id is valid, with flag 1 also "race_is_playable". No candidate: the trace
// "GetRandomRaceID failed -- no available races!" and kNoRaceAvailable; the caller refuses the
// choice (the lobby stays as it is).
constexpr uint8_t kNoRaceAvailable = 255;
constexpr uint32_t kRandomRacePlayable = 1;
constexpr uint32_t kRandomRaceAny = 2;
uint8_t GetRandomRaceID(uint32_t flags);

namespace MatchSetupHelpers
{
// The front end's set-up generator (seeded from the operating system until PopulateGameInfo
// seeds it with a match's seed).
Random& GetSetupRandom();

// Only on the host of a match: at least two players, each ready (or, with allowStationFlag 1,
// his station's flag byte set), and each station has acknowledged the match's current change
// number. `match` null: the network manager's match.
bool AreAllPlayersReady(int32_t allowStationFlag, const Net::MatchInterface* match = nullptr);

// The demo set-up of the host, from "data:config/pvp_demo.lua": its "DemoMap" becomes the
// map, the first slot of team 0 the local player's (race "DemoPlayerRace", hero
// "DemoPlayerHero"), the first slot of team 1 a computer's ("DemoEnemyRace",
// "DemoEnemyHero"), every other slot closed. A file that does not load is traced and changes
// nothing.
constexpr const char* kDemoSetupFile = "data:config/pvp_demo.lua";
void ApplyDemoSetup(Net::MatchInterface* match = nullptr);

// A random race (GetRandomRaceID with flags 1 for a computer slot, 3 otherwise) and a hero of
// it, both from the set-up generator. False, both outputs kNoRaceAvailable, when no race is
// available or the race has no hero.
bool PickRandomRaceAndHero(int32_t slotStatus, uint8_t& outRace, uint8_t& outHero);

// What a slot's metadata is built from.
struct SlotMetaDataRequest
{
    std::vector<uint8_t>* out = nullptr;  // receives the record (replaced)
    uint8_t raceId = Net::kNoRace;        // 255 none, 254 random
    int32_t slotKind = Net::kSlotPlayer;  // the slot's status; 2 a computer player
    int32_t chapterIndex = 0;             // the race's chapter; ignored for a random race
};

// The metadata record a slot publishes for a choice: the chapter's name, five colours and
// badge (name and value), the race and hero drawn for race 254 (255 and 255 otherwise) and the
// local user's rank with the race used. Race 254 draws a race (PickRandomRaceAndHero) and a
// random default chapter of it from the set-up generator; another race takes the chapter at
// the request's index (TeamColourManager::GetChapterAt). Race 255 writes nothing (true).
// False, `out` untouched, without an output or when a random race cannot be drawn.
bool BuildSlotMetaData(const SlotMetaDataRequest& request);

// On the host: every open slot (status 0, no user; the local user's slot never) becomes a
// computer player of difficulty 1 on the slot's team, race and hero 254, with the metadata of
// a random race. Without a race to draw the slots stay open (traced), as does a slot the match
// refuses to fill (traced). Nothing on a member.
// `match` null: the network manager's match.
void PopulateSlotsWithComputerPlayers(Net::MatchInterface* match = nullptr);

// The profile's remembered race ("LastUsedRaceID" of table "live") when it is a playable race;
// in every other case (no profile, no entry, 255, a race not playable) a random playable race
// (GetRandomRaceID), which is kNoRaceAvailable when there is none.
constexpr const char* kLastUsedRaceTable = "live";
constexpr const char* kLastUsedRaceKey = "LastUsedRaceID";
uint8_t GetLastUsedRaceID();
// Remembers the race in the current profile; race 254 and no profile store nothing.
void SaveLastUsedRaceID(uint8_t raceId);

// Whether an entry of the list (any record whose 64-bit `userID` comes first: match players,
// party members) is the local profile's user; false without a local profile.
template <typename Entry>
bool IsLocalUserInList(const std::vector<Entry>& entries)
{
    Net::ProfileInfo local;
    if (!FEHelper::GetLocalProfile(local) || local.userID == 0)
    {
        return false;
    }
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Entry& entry) { return entry.userID == local.userID; });
}

// The local user's rank with the race: his player-versus-player experience with it (0 when
// unknown, and for the random and no race) on the rank manager's table, at most kTopRank;
// 0 without the rank manager.
uint8_t GetLocalRaceRank(uint8_t raceId);

// Whether the match's game options choose a solo or a team free-for-all.
bool IsFreeForAllSetup(const Net::MatchInterface* match = nullptr);

// The scenario of a map (file name, case ignored): the world manager's multiplayer lookup,
// else the first test scenario of that name. The free-for-all lookup searches the
// free-for-all list alone. An invalid scenario when nothing matches.
ScenarioInfo FindSetupScenario(std::u16string_view mapName);
ScenarioInfo FindFreeForAllScenario(std::u16string_view mapName);

// The host's draw of the random races and heroes of its slots before a start: every slot of
// race 254 whose metadata holds no drawn race gets one (PickRandomRaceAndHero), published in
// the slot. False, traced, when a race cannot be drawn: the start is refused.
bool DrawRandomSlotChoices(Net::MatchInterface* match = nullptr);
}  // namespace MatchSetupHelpers

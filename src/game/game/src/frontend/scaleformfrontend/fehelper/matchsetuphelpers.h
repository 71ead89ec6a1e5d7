#pragma once

// The free helpers of a lobby's match set-up: whether every player is ready, the demo set-up,
// the random race and hero of a slot, the scenario of a map name, the slot metadata a choice
// publishes, and the turn of the start record every machine receives into the application's
// match description (PopulateGameInfo).
//
// Random choices of the set-up (a random race, a random hero) are drawn once, by the machine
// that publishes them, from the front end's own set-up generator (GetSetupRandom), which
// PopulateGameInfo seeds with the match's seed. They never touch the C library's generator or
// the simulation's stream. Main thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game/src/gameobj/messages/setupmessage.h"
#include "game/gameengine/scenarioinfo.h"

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

// The metadata blob a slot publishes for a choice of race and chapter: the chapter's army
// colours and, for race 254, the race and hero drawn by PickRandomRaceAndHero. False (`out`
// untouched) when a random race cannot be drawn.
bool BuildSlotMetaData(uint8_t race, int32_t slotStatus, int32_t chapter,
                       std::vector<uint8_t>& out);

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

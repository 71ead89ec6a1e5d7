#pragma once

// The builders that rebuild the match description from the online match before a network
// match starts, on every machine of the match: skirmish and free-for-all matches, the
// co-operative campaign mission and the survival mode.
//
// Slot records and metadata come from other machines: every builder checks all of them
// before it writes anything, and refuses the match (false, the description and the match
// service untouched) when a record does not fit the eight slots and their teams.

#include <cstdint>

class GameInfo;
class CampaignMission;
struct SlotMetaData;

namespace Net
{
class MatchInfo;
class MatchSlotInfo;
}  // namespace Net

// The front end's free-for-all choice (its game options panel or match-making form). Without
// one installed the online match's options record decides.
class FreeForAllChoice
{
public:
    virtual ~FreeForAllChoice() = default;

    static FreeForAllChoice* Instance();
    // Installs the front end's choice (null removes it); it stays owned by the caller.
    static void SetInstance(FreeForAllChoice* choice);

    virtual bool IsSoloFreeForAll() const = 0;
    virtual bool IsTeamFreeForAll() const = 0;
};

// Whether the match is built as a solo or a team free-for-all: the front end's choice when
// one is installed, else the match's options record.
bool IsFreeForAllMatch(const Net::MatchInfo& info);

// Skirmish, free-for-all and survival matches. With `finalCall` 1 the host's random races
// and the army colours are also settled. False without a mod setup or match service, for an
// unknown map, a refused slot record or a description that does not validate.
bool BuildGameInfoFromMatch(GameInfo& gameInfo, int32_t finalCall);

// Whether the world manager knows the scenario of the match's map (in the list of the match's
// layout); false without a world manager.
bool IsMatchScenarioKnown(const Net::MatchInfo& info);

// The co-operative campaign mission: the members of the match on team 0, the rest of the
// scenario's slots computer players of the host on team 1.
bool BuildCoopCampaignGameInfo(GameInfo& gameInfo);

// BuildGameInfoFromMatch, then the survival game type; with `finalCall` 1 the starting wave
// and every player's hero loadout (the hero of the slot's race, its experience, prestige and
// wargear from the slot metadata) go into the description, which carries them to every
// station and into saves and replays. The local survival state is not touched.
bool BuildBastionGameInfo(GameInfo& gameInfo, int32_t finalCall);

// Whether the current match set-up can start as a custom (respectively survival) match: the
// description it would build (BuildGameInfoFromMatch, respectively BuildBastionGameInfo, with
// `finalCall`) validates. Nothing of the application's description is touched.
bool ValidateMatchSetup(int32_t finalCall);
bool ValidateBastionMatchSetup(int32_t finalCall);

// Points the description's scenario at the map of the mission's location (the mission's own
// map when it has one), when there is one.
void SetScenarioFromMission(GameInfo& gameInfo, const CampaignMission& mission);

// Whether the race and hero of a computer's or a player's slot record (the metadata's random
// choice for a random race) are ones the mod offers.
bool ValidateSlotRaceAndHero(const Net::MatchSlotInfo& slot, const SlotMetaData& metaData);

#pragma once

// The library "campaign_vesk": the scenario scripts of a campaign mission read and change the
// running campaign. Reads answer at once from the campaign manager's state; every change is a
// task on the session's simulation-frame channel (campaignvesktasks.h), run before the next
// simulation step, so a read in the same step still sees the old value.
//
// Constants: OWNER_SELF/NEUTRAL/ENEMY, VYRMID_WEATHER_NONE/LIGHT/HEAVY, Mission_Scripted/
// Assassinate/Defend/Bonus, OwnerNone/Host/Client, GD_Easy/Normal/Hard/Legendary.
// Functions (37): the squads (Campaign_GetSquadCount, Campaign_GetSquadAt,
// Campaign_SetSquadLocked, Campaign_SetSquadOwner, the additional points of a squad), the
// deployed mission (its data, completion, weather, players, stratagems, map, enemy count,
// level offset), the stratagems of the campaign, the inventory and destroyed wargear, the
// player upgrades and army-builder categories, the completed missions and play counts, the
// co-operative squad combos, the campaign's name, id, difficulty and completion.
//
// Without a campaign manager most functions report "CampaignManager accessed when it was not
// initialized!" through ReportFatalScriptError and answer their default; a manager without a
// state answers the default quietly.

#include <cstdint>
#include <string_view>

#include "engine/velloc/lualibrary.h"

class CampaignLocation;
class CampaignMission;
class CampaignSquad;
class CampaignState;
struct CampaignStratagem;
struct lua_State;

class CampaignVesk : public LuaLibrary
{
public:
    static constexpr const char* kName = "campaign_vesk";
    static constexpr const char* kNoManagerText =
        "CampaignManager accessed when it was not initialized!";
    static constexpr uint32_t kDefaultPlayerNameIds[2] = {9100263, 9100264};

    bool Register(Velloc& state) override;

    // The running campaign state; null without a manager (reported through
    // ReportFatalScriptError when `report`) or without a state.
    static CampaignState* GetCampaign(bool report);
    // The content message of a deployed mission that is missing.
    static void ReportMissingDeployedMission();

    // The first campaign squad with a blueprint whose own blueprint's file name is the same
    // path (FilePath::ArePathsEqual); null (-1) for an empty path or without a campaign.
    static CampaignSquad* FindCampaignSquadByBlueprint(std::string_view path);
    static int32_t FindCampaignSquadIndexByBlueprint(std::string_view path);
    // Fills the table on the stack top with the squad's fields.
    static void PushCampaignSquadTable(const CampaignState& campaign, const CampaignSquad& squad,
                                       lua_State* state);
    // Fills the table on the stack top: planet, location, ebp, owner, threatened, defend_count.
    static void PushStratagemTable(lua_State* state, const CampaignStratagem& stratagem,
                                   const CampaignLocation& location);

    // Set by the session for each match: true when the match was loaded from a saved game, so
    // that a race set by Campaign_SetupPlayers keeps the players' resources.
    static void SetScenarioFromSavedGame(bool fromSavedGame);
};

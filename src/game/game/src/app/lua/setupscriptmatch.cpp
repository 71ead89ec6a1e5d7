/*
 * Turns a script's choice of match into the description in m_gameInfo: a local or bastion match, a
 * campaign mission, a hosted or joined network game, or a replay. The local, hosted and campaign
 * builders fill a copy and assign it back only once the scenario has loaded. Network games also
 * install a NetworkMatchSetup and mark m_connecting and m_hosting, which later calls read. Fail
 * does not return, so the code after a check can rely on it. The match is chosen before options,
 * win conditions, seed or script are adjusted, because choosing one replaces several of those.
 */
#include "game/game/src/app/lua/setupscript.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/game/src/app/lua/setupscriptcheck.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/onlinematch.h"
#include "game/game/src/app/performancetestmatch.h"
#include "game/game/src/app/playbacksetup.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/game/src/gameobj/scenarioscriptsetup.h"
#include "game/gameengine/savedgames.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionmatch.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/mod/modsetup.h"
#include "kits/steam/steamclient.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/velloc/binding/luabind.h"

using SetupScriptCheck::Fail;
using SetupScriptCheck::Text;

namespace
{
// The smallest wait SetGameJoin accepts: 2 is a script error, 3 passes.
constexpr int kMinJoinWait = 3;
// This and the next constant are positions in the mod's win condition list, not ids.
// DefaultWinCondition turns them into the CRC the description stores, so a reordered list changes
// which condition a match gets.
constexpr int kSkirmishWinCondition = 0;
constexpr int kFreeForAllWinCondition = 2;
// A survival match has this many slots whatever maximum its scenario states.
constexpr size_t kSurvivalSlots = 8;
// The port a hosted network game listens on without the local setting "netport".
constexpr int32_t kDefaultNetworkPort = 40420;

// Steps 1 to 5 of copying a scenario into a description.
bool CopyScenario(GameInfo& info, const ScenarioInfo& scenario, size_t slotCount)
{
    info.SetScenario(scenario);
    // A refused count returns with the new scenario already in info, so the caller has to pass a
    // description it can throw away.
    if (!info.SetPlayerCount(slotCount))
    {
        return false;
    }
    info.SetSessionName(scenario.GetName());
    info.PickRandomSeed();
    info.SetSyncCheckLevel(2);
    info.SetTeamsByRace(false);
    // From here on the match identity and ranking fields are cleared, since the description copied
    // in may still hold those of an earlier set-up.
    info.SetMatchId(0);
    info.SetMatchFlag(false);
    info.SetRanked(false);
    info.SetMatchStatsReported(false);
    return true;
}

// Gives the CRC of the win condition at a list position, or 0 without a mod setup or for a
// position outside the list. With two conditions loaded, index 1 gives the second one's CRC and
// index 2 gives 0.
uint32_t DefaultWinCondition(int index)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || index < 0 ||
        static_cast<size_t>(index) >= setup->GetWinConditionCount())
    {
        return 0;
    }
    return setup->GetWinConditionCRC(index);
}

}  // namespace

// Takes the local setting only when it lies between 1 and 65535; a missing setting, 0, a negative
// number or 70000 gives the default port. The range is tested on the 32-bit value before the cast,
// because 70000 cut to 16 bits would pass as port 4464.
uint16_t GetNetworkMatchPort()
{
    int32_t port = 0;
    AppConfig* config = AppConfig::Instance();
    if (config != nullptr && config->GetLocalConfig().GetInt("netport", port) && port > 0 &&
        port <= 0xFFFF)
    {
        return static_cast<uint16_t>(port);
    }
    return static_cast<uint16_t>(kDefaultNetworkPort);
}

namespace
{

// The campaign and commander a scripted campaign mission starts.
constexpr const char* kSmokeTestCampaign = "xp2_ordovar";
constexpr const char16_t* kSmokeTestCommander = u"smoketest";
// The localized text that names a computer slot; it is formatted with the slot's number.
constexpr uint32_t kComputerSlotNameId = 1500;
// The longest session name a campaign game keeps, in UTF-16 units.
constexpr size_t kCampaignSessionNameLength = 47;

// The active mission of that name (any case), or -1.
int32_t FindActiveMissionIndex(const CampaignState& state, const char* name)
{
    // The name is resolved once, and the loop then looks for that same object by address. A
    // mission that is found by name but is not among the active ones gives -1, just as an unknown
    // name does.
    const CampaignMission* wanted = state.FindMission(name);
    for (int32_t n = 0; wanted != nullptr && n < state.GetActiveMissionCount(); ++n)
    {
        if (state.GetActiveMission(n) == wanted)
        {
            return n;
        }
    }
    return -1;
}

// 0 stands for no known user, which is the result without a network manager or a user service.
uint64_t LocalUserId()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::UserService* users = network != nullptr ? network->GetUserService() : nullptr;
    return users != nullptr ? users->GetLocalUserID() : 0;
}

// A negative maximum must not reach the cast, where -1 would become the largest size_t. It counts
// as 0 slots, which the callers then refuse as a scenario they cannot use.
size_t ClampSlots(int32_t maxPlayers)
{
    return maxPlayers > 0 ? static_cast<size_t>(maxPlayers) : 0;
}

// The build record of a multiplayer match (build, program, engine library and map data),
// which the host checks every joiner's against: set before hosting or joining, as the
// front end's multiplayer screens do.
void RecordMultiplayerBuild()
{
    if (GameApp* app = GameApp::Instance())
    {
        app->SetVersionInfo(1);
    }
}
}  // namespace

// Makes slot 0 the local human and the slots after it local computers. It stops at the smaller of
// count and the description's player count, so with count 4 and two players only slots 0 and 1 are
// filled; SetPlayerCount has to come first.
void FillLocalMatchSlots(GameInfo& gameInfo, size_t count)
{
    for (size_t i = 0; i < count && i < gameInfo.GetPlayerCount(); ++i)
    {
        gameInfo.ResetPlayer(i, i == 0 ? GameInfo::LocalHuman : GameInfo::LocalComputer);
        GameInfo::PlayerInfo& player = gameInfo.GetPlayer(i);
        player.name = i == 0 ? u"Local Human" : u"AI";
        player.heroIndex = 0;
        player.onlineLevel = 0;
        // The set-up library fills the slots itself: a slot's set-up position is its index.
        player.setupPosition = static_cast<int32_t>(i);
        // The statistics start afresh, so nothing from an earlier player of the slot remains; then
        // the first counter takes the slot's index.
        player.stats = GameInfo::PlayerStats{};
        player.stats.counts[0] = static_cast<int32_t>(i);
    }
}

// Rebuilds the description from nothing for a campaign mission. On false it is left reset and
// partly filled, which is why DescribeCampaignMission hands in a copy.
bool BuildCampaignGameInfo(GameInfo& gameInfo, const ScenarioInfo& scenario)
{
    gameInfo.Reset();
    gameInfo.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
    gameInfo.SetScenario(scenario);
    // Only a scenario without slots is refused here: a campaign mission can be played with a
    // single slot, while local and hosted matches need two.
    if (!gameInfo.SetPlayerCount(ClampSlots(scenario.GetMaxPlayers())) ||
        gameInfo.GetPlayerCount() == 0)
    {
        return false;
    }
    const std::u16string& name = scenario.GetName();
    // A name of 60 units keeps its first 47; a shorter one is kept whole, as substr stops at the
    // end of the text.
    gameInfo.SetSessionName(std::u16string_view(name).substr(0, kCampaignSessionNameLength));
    gameInfo.SetGuid(GameInfo::NewGuidText().c_str());
    gameInfo.PickRandomSeed();
    gameInfo.SetSyncCheckLevel(2);
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    for (size_t i = 0; i < gameInfo.GetPlayerCount(); ++i)
    {
        gameInfo.ResetPlayer(i, i == 0 ? GameInfo::LocalHuman : GameInfo::LocalComputer);
        GameInfo::PlayerInfo& player = gameInfo.GetPlayer(i);
        player.ready = true;
        if (i == 0)
        {
            // Without a profile (a fresh user folder) the name of a local match's human: a
            // slot without a name would make the description invalid.
            player.name = profile != nullptr && !profile->GetName().empty() ? profile->GetName()
                                                                            : u"Local Human";
            player.userId = LocalUserId();
            continue;
        }
        // Zero-filled because the view made from it below reads up to the first zero, so an
        // unwritten buffer would still read as an empty text.
        char16_t number[32] = {};
        Localizer::ConvertNumber2Localized(static_cast<int32_t>(i), number, std::size(number));
        LocString text;
        Localizer::FormatText(text, kComputerSlotNameId, std::u16string_view(number));
        player.name = text.GetText();
        // Each computer slot gets its own index as its team, so no two of them share one; slot 0
        // has left the loop body by then and keeps the team ResetPlayer gave it.
        player.team = static_cast<uint32_t>(i);
    }
    return true;
}

// Choosing the match

int SetupScript::GetMPScenarioCount()
{
    return static_cast<int>(GetList(WorldManager::ScenarioList::Multiplayer).size());
}

// Valid indices run from 0 to GetMPScenarioCount() - 1; anything else, a negative number included,
// is a script error.
const char* SetupScript::GetMPScenarioName(int index)
{
    const auto& list = GetList(WorldManager::ScenarioList::Multiplayer);
    if (index < 0 || static_cast<size_t>(index) >= list.size())
    {
        Fail("invalid scenario index (%d)", index);
    }
    // The name is kept in the member so that the returned pointer outlives this call. It holds
    // only until m_text changes, so a caller that needs the name longer has to copy it.
    m_text = list[static_cast<size_t>(index)].GetFileName();
    return m_text.c_str();
}

// The common path of the skirmish, free-for-all and bastion set-ups. It refuses, in this order, a
// wrong phase, an unknown scenario, a game already set up, and a scenario that does not load or
// has fewer than two slots. listLabel only serves the error text. With survival the slot count is
// fixed and the win conditions stay as they were.
void SetupScript::SetUpLocalMatch(WorldManager::ScenarioList list, const char* scenario,
                                  const char* listLabel, uint32_t gameType, int winConditionIndex,
                                  bool survival)
{
    RequireBefore();
    const ScenarioInfo* found = FindScenario(list, scenario);
    if (found == nullptr)
    {
        Fail("invalid %sscenario (%s)\n", listLabel, Text(scenario));
    }
    RequireNotSetUp("game has already been setup\n");
    // Built on a copy: a scenario that does not load leaves the description as it was.
    GameInfo next = m_gameInfo;
    next.SetGameType(gameType);
    const size_t slots = survival ? kSurvivalSlots : ClampSlots(found->GetMaxPlayers());
    // CopyScenario has to be the left operand: the player count tested after it is the one it has
    // just set.
    if (!CopyScenario(next, *found, slots) || next.GetPlayerCount() < 2)
    {
        Fail("failure to load scenario (%s)", Text(scenario));
    }
    if (!survival)
    {
        // This replaces the whole list with one entry, so conditions added before the match was
        // chosen are lost; AddWinCondition belongs after it.
        next.SetWinConditions({GameInfo::WinCondition{DefaultWinCondition(winConditionIndex)}});
    }
    FillLocalMatchSlots(next, next.GetPlayerCount());
    m_gameInfo = next;
}

void SetupScript::SetGameSkirmish(const char* scenario)
{
    SetUpLocalMatch(WorldManager::ScenarioList::TestAndMultiplayer, scenario, "MP ",
                    GT_SINGLEPLAYER_SKIRMISH, kSkirmishWinCondition, false);
}

void SetupScript::SetGameFreeForAll(const char* scenario)
{
    SetUpLocalMatch(WorldManager::ScenarioList::FreeForAll, scenario, "FreeForAll ",
                    GT_SINGLEPLAYER_FFA_SOLO, kFreeForAllWinCondition, false);
}

void SetupScript::SetGameBastion(const char* scenario)
{
    // The win condition index passed here is not read, because SetUpLocalMatch skips the win
    // conditions when survival is set.
    SetUpLocalMatch(WorldManager::ScenarioList::Bastion, scenario, "MP ", GT_SINGLEPLAYER_BASTION,
                    0, true);
    // As the hero selection does: the signed-in player's progress is asked for, and the
    // answers the account holds are handed over now (the hero selection waits for them), so
    // that the local human brings its selected hero and the state's starting wave.
    if (BastionManager* bastion = BastionManager::Instance())
    {
        // The callback does nothing because the outcome is not needed here: the active state is
        // simply read back further down.
        bastion->RequestActivation([](bool) {});
        // One dispatch and one network update are made, without a loop, so the script is never
        // held up. An answer that has not come by then is not waited for.
        if (bastion->IsBusy())
        {
            Net::GetAccountInterface().DispatchEvents(&Net::ListenerRegistry::Dispatch);
            // The statistics request's job answers at the network's next step.
            if (Net::NetworkManager* network = Net::NetworkManager::Get())
            {
                network->Update();
            }
        }
    }
    // Read after the dispatch above so that answers just handed over count. Without an active
    // state the match starts at wave 1 and the human's slot keeps a default loadout.
    const BastionState* state = BastionState::GetActive();
    m_gameInfo.SetStartingWave(state != nullptr ? state->GetStartingWave() : 1);
    for (size_t i = 0; i < m_gameInfo.GetPlayerCount(); ++i)
    {
        RefreshBastionLoadout(i);
    }
}

// Sets one slot's hero loadout from its kind and race at the time of the call, so it has to run
// again after either changes. An index past the last slot, or a game that is no bastion match, is
// ignored without an error.
void SetupScript::RefreshBastionLoadout(size_t index)
{
    // kBastionTypes is a mask, so a game type that shares a bit with it passes.
    if ((m_gameInfo.GetGameType() & GameInfo::kBastionTypes) == 0 ||
        index >= m_gameInfo.GetPlayerCount())
    {
        return;
    }
    GameInfo::PlayerInfo& player = m_gameInfo.GetPlayer(index);
    // Set back to the default first, so that a human without a selected hero, or a slot of some
    // other kind, does not keep the loadout it had before.
    player.heroLoadout = SlotHeroLoadout();
    if (player.kind == GameInfo::LocalHuman)
    {
        const BastionState* state = BastionState::GetActive();
        const BastionHeroRecord* hero = state != nullptr ? state->GetSelectedHero() : nullptr;
        if (hero != nullptr)
        {
            player.heroLoadout = MakeSlotHeroLoadout(*hero, state->GetTuning());
        }
    }
    else if (player.kind == GameInfo::LocalComputer)
    {
        // Computer slots take their tuning from the blueprints rather than from the active state,
        // so they get a loadout even when no state is active.
        player.heroLoadout = MakeDefaultHeroLoadout(player.raceId, BastionTuning::FromBlueprints());
    }
}

// Unlike SetUpLocalMatch this does not check the phase, so the caller has to call RequireBefore
// first. DescribeHostedMatch changes m_gameInfo only on success, and a scenario that fails to load
// therefore leaves it untouched.
void SetupScript::SetUpHostedMatch(WorldManager::ScenarioList list, const char* scenario,
                                   const char* listLabel, uint32_t gameType,
                                   const char16_t* hostName, const std::u16string* sessionName)
{
    const ScenarioInfo* found = FindScenario(list, scenario);
    if (found == nullptr)
    {
        Fail("invalid %sscenario (%s)\n", listLabel, Text(scenario));
    }
    RequireNotSetUp("game has already been setup\n");
    if (!DescribeHostedMatch(m_gameInfo, *found, gameType, hostName, sessionName))
    {
        Fail("failure to load scenario (%s)", Text(scenario));
    }
}

void SetupScript::SetGameSkirmishMP(const char* scenario)
{
    RequireBefore();
    // The match is described like a hosted one but keeps a single-player type and opens no network
    // session. The null session name means the scenario's own name is used.
    SetUpHostedMatch(WorldManager::ScenarioList::Multiplayer, scenario, "MP ",
                     GT_SINGLEPLAYER_SKIRMISH, u"Local Human", nullptr);
}

// Describes and opens a network match with this machine as host. The flags m_connecting and
// m_hosting are set last, after HostNetworkMatch has succeeded, so a refused host does not make
// later calls treat the game as a network one.
void SetupScript::SetGameHost(const char* scenario, const char* sessionName)
{
    RequireBefore();
    // The length is counted in UTF-8 bytes before the conversion, so a letter such as é counts as
    // two. A null name has length 0 and is refused.
    const size_t length = std::strlen(Text(sessionName));
    if (length < 1 || length > kMaxSessionName)
    {
        Fail("invalid session name (%s)", Text(sessionName));
    }
    const std::u16string session = base::Utf8ToUtf16(Text(sessionName));
    // HostNetworkMatch makes the same test, but here it comes before the build record is touched.
    if (NetworkMatchSetup::Instance() != nullptr)
    {
        Fail("a network game is set up already");
    }
    const ScenarioInfo* found = FindScenario(WorldManager::ScenarioList::Multiplayer, scenario);
    if (found == nullptr)
    {
        Fail("invalid scenario (%s)\n", Text(scenario));
    }
    RequireNotSetUp("game has already been setup\n");
    RecordMultiplayerBuild();
    std::string error;
    if (!HostNetworkMatch(m_gameInfo, *found, u"host", session, GetNetworkMatchPort(), error))
    {
        // The message goes in as an argument, not as the format: it can contain a scenario's file
        // name, and a percent sign in that would be read as a conversion.
        Fail("%s", error.c_str());
    }
    m_connecting = true;
    m_hosting = true;
}

// Works on a copy, so gameInfo changes only when the result is true.
bool DescribeCampaignMission(GameInfo& gameInfo, const ScenarioInfo& scenario,
                             const CampaignMission& mission)
{
    GameInfo next = gameInfo;
    if (!BuildCampaignGameInfo(next, scenario))
    {
        return false;
    }
    // The difficulty and the mission's settings have to follow the build, which resets the whole
    // description and would wipe them.
    next.SetGameDifficulty(1);
    ApplyCampaignMissionSettings(next, mission);
    gameInfo = next;
    return true;
}

// Changes the description in place and needs the mission's scenario in it already, because a map
// override is applied to the scenario read back from there.
void ApplyCampaignMissionSettings(GameInfo& gameInfo, const CampaignMission& mission)
{
    gameInfo.SetMissionKey(mission.GetId());
    // A mission that names its own map plays there (its own name's map needs no change).
    ScenarioInfo map = gameInfo.GetScenarioInfo();
    if (*mission.GetMapOverridePath() != '\0' &&
        !fs::FilePath::ArePathsEqual(mission.GetMapOverridePath(), map.GetPath()))
    {
        map.SetPath(mission.GetMapOverridePath());
        gameInfo.SetScenario(map);
    }
}

// Starts a new campaign, makes the mission its current one and builds the description from both.
// The steps depend on each other: the mission is looked up in the state of the slot just
// activated, and the description reads the mission back from that state. A failure after
// AddNewCampaign leaves the new campaign in place, while m_gameInfo is still unchanged.
void SetupScript::SetGameSinglePlayer(const char* mission)
{
    RequireBefore();
    const ScenarioInfo* found = FindScenario(WorldManager::ScenarioList::Campaign, mission);
    if (found == nullptr)
    {
        Fail("invalid SP scenario (%s)", Text(mission));
    }
    // Tested before a campaign is created, so that this refusal has no side effects.
    if (found->GetMaxPlayers() == 0)
    {
        Fail(" invalid SP scenario (%s) - doesn't have enough player slots", Text(mission));
    }
    if (!CampaignManager::Exists())
    {
        CampaignManager::Create();
    }
    CampaignManager* manager = CampaignManager::Instance();
    manager->SetCurrentCampaignKey(kSmokeTestCampaign);
    const int32_t slot =
        manager->AddNewCampaign(kSmokeTestCampaign, LocString(kSmokeTestCommander), 1);
    if (slot < 0)
    {
        Fail("unable to start the campaign (%s)", kSmokeTestCampaign);
    }
    manager->ActivateSaveSlot(slot, false, true);
    CampaignState* state = manager->GetCurrentState();
    if (state == nullptr)
    {
        Fail("unable to start the campaign (%s)", kSmokeTestCampaign);
    }
    if (!state->IsSquadSelectionComplete())
    {
        state->ReassignSquadOwners();
    }
    // A mission not on the star map yet is placed on the location the campaign gives it.
    int32_t index = FindActiveMissionIndex(*state, Text(mission));
    if (index < 0)
    {
        // Starts empty, so a campaign that gives no location leaves it empty; the mission is then
        // not placed and the call ends in the error below.
        char location[256] = {};
        state->GetMissionLocation(Text(mission), location, sizeof(location));
        if (location[0] != '\0')
        {
            state->ForcePopulateMission(Text(mission), location, false);
            // Placing the mission changes the active list, so the index has to be looked up again;
            // it stays -1 if the mission still is not active.
            index = FindActiveMissionIndex(*state, Text(mission));
        }
    }
    // A campaign scenario need not have a mission of its name: refused, naming the mission,
    // before the description changes.
    if (index < 0)
    {
        Fail("no campaign mission named '%s'", Text(mission));
    }
    // The index counts active missions, and it has to be set before GetCurrentMission is read on
    // the next line.
    state->SetCurrentMission(index);
    if (!DescribeCampaignMission(m_gameInfo, *found, *state->GetCurrentMission()))
    {
        Fail("failure to load scenario (%s)", Text(mission));
    }
    // Comes last so that the mod setup receives the finished description, including a map the
    // mission names for itself.
    ApplyGameInfoToModSetup(m_gameInfo);
}

// Starts the search for a session by name. Only an empty name or too short a wait is a script
// error; a join that cannot be started just returns, with m_connecting and m_joinWait set, so that
// SetGameJoinIP can still follow.
void SetupScript::SetGameJoin(const char* session, int wait)
{
    if (*Text(session) == '\0')
    {
        Fail("invalid session parameter");
    }
    if (wait < kMinJoinWait)
    {
        Fail("invalid wait parameter (%d)", wait);
    }
    m_gameInfo.SetGameType(GT_MULTIPLAYER_SKIRMISH);
    m_connecting = true;
    m_joinWait = wait;
    // The name can be printed directly, since null and empty were both refused above.
    dbTracef("SFE -- Looking for session '%s'", session);
    // The match of that name in the online list with a service, else the local-network list.
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    // A set-up already installed is kept, as there is only one at a time, and an incomplete stack
    // has nothing to join on.
    if (NetworkMatchSetup::Instance() != nullptr || !stack.IsComplete())
    {
        return;
    }
    RecordMultiplayerBuild();
    auto setup = std::make_unique<NetworkMatchSetup>(stack);
    std::string error;
    // A lobby named on the command line is joined by the program's start-up check: the set-up
    // follows that join instead of starting a second one.
    const char* lobby = AppSwitches::Get("+connect_lobby");
    const bool joined = lobby != nullptr && *lobby != '\0'
                            ? setup->AwaitJoin(wait, error)
                            : setup->JoinByName(base::Utf8ToUtf16(Text(session)),
                                                SteamKit::IsOnlineServiceConfigured(), error);
    // Installed only when the join has started; otherwise the local pointer destroys the set-up on
    // return and a later call finds none installed.
    if (joined)
    {
        NetworkMatchSetup::Install(std::move(setup));
    }
}

// Joins by address, as a follow-up to SetGameJoin. It uses the installed set-up when there is one
// and installs a new one otherwise.
void SetupScript::SetGameJoinIP(const char* address)
{
    if (*Text(address) == '\0')
    {
        Fail("invalid ip parameter");
    }
    // Never waits: without a join or host before it nothing connects, and it only traces.
    if (!m_connecting)
    {
        return;
    }
    dbTracef("SFE -- Looking for game with ip '%s'", address);
    // A host already has its match, so for it the call ends after the trace.
    if (m_hosting)
    {
        return;
    }
    std::string url;
    // Converted before a set-up is created, so a bad address leaves nothing newly installed.
    if (!NetworkMatchSetup::ToLocalNetworkUrl(Text(address), url))
    {
        Fail("invalid ip parameter (%s)", Text(address));
    }
    NetworkMatchSetup* setup = NetworkMatchSetup::Instance();
    if (setup == nullptr)
    {
        const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
        if (!stack.IsComplete())
        {
            Fail("no network to join on");
        }
        // Installed before the join, unlike in SetGameJoin, so it stays in place if JoinAddress
        // fails and another call with a new address can use it.
        NetworkMatchSetup::Install(std::make_unique<NetworkMatchSetup>(stack));
        setup = NetworkMatchSetup::Instance();
    }
    std::string error;
    if (!setup->JoinAddress(url, error))
    {
        Fail("%s", error.c_str());
    }
}

void SetupScript::SetGameQuickMatch()
{
    RequireBefore();
    RequireNotSetUp("game has already been setup\n");
    if (NetworkMatchSetup::Instance() != nullptr)
    {
        Fail("a network game is set up already");
    }
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    if (!stack.IsComplete())
    {
        Fail("no network to play on");
    }
    // The quick match hosted or joined the match already: the set-up takes it on as it is.
    auto setup = std::make_unique<NetworkMatchSetup>(stack);
    std::string error;
    // Nothing in the script's state has changed up to here, so a failed adoption leaves neither a
    // new game type nor a connecting flag.
    if (!setup->Adopt(error))
    {
        Fail("no quick match to play (%s)", error.c_str());
    }
    m_gameInfo.SetGameType(GT_MULTIPLAYER_SKIRMISH);
    m_connecting = true;
    // Has to be asked before the move below, after which the local pointer is empty.
    m_hosting = setup->IsHost();
    dbTracef("SFE -- Quick match: playing the match found as its %s",
             m_hosting ? "host" : "member");
    NetworkMatchSetup::Install(std::move(setup));
}

// Accepts a replay's session name, matched exactly, or its full path or file name, matched without
// regard to letter case. The first entry that fits wins, so of two replays with the same session
// name the one earlier in the list is played.
void SetupScript::SetGamePlayback(const char* replay)
{
    RequireBefore();
    RequireNotSetUp("game has already been setup");
    const std::u16string wide = base::Utf8ToUtf16(Text(replay));
    std::vector<ReplayListEntry> list;
    BuildReplayList(list);
    // Points into list, so the list must not change while this is in use.
    const ReplayListEntry* found = nullptr;
    for (const ReplayListEntry& entry : list)
    {
        // Serves only to split the path: its GetFileName gives the name to compare with the
        // argument.
        ScenarioInfo asPath;
        asPath.SetPath(entry.filePath);
        if (entry.sessionName == wide || base::EqualsNoCase(entry.filePath, Text(replay)) ||
            base::EqualsNoCase(asPath.GetFileName(), Text(replay)))
        {
            found = &entry;
            break;
        }
    }
    if (found == nullptr)
    {
        // A file of that name that is no valid replay here: say why, not that it is missing.
        const fs::FilePath::FileSet files = fs::FilePath::FindFiles("playback:*.rec", false);
        for (const std::string& path : files.GetFullPaths())
        {
            ScenarioInfo asPath;
            asPath.SetPath(path);
            if (base::EqualsNoCase(path, Text(replay)) ||
                base::EqualsNoCase(asPath.GetFileName(), Text(replay)))
            {
                const std::string reason = ExplainReplayRefusal(path);
                // A file for which no reason is given is passed over; if none has one, the general
                // message below is raised.
                if (!reason.empty())
                {
                    Fail("unable to play the playback file (%s): %s", Text(replay), reason.c_str());
                }
            }
        }
        Fail("unable to find playback file (%s)", Text(replay));
    }
    if (!BuildPlaybackGameInfo(m_recorder, found->filePath, m_gameInfo))
    {
        Fail("invalid or incompatible playback file (%s)", Text(replay));
    }
}

// Sets up the replay and then swaps its scenario for the one stored in the saved game, provided
// both have the same map path. The replay goes first because the comparison needs its scenario. If
// the saved game is refused, the description keeps the plain replay.
void SetupScript::SetGamePlaybackFromSave(const char* replay, const char* savePath)
{
    SetGamePlayback(replay);
    ScenarioInfo saved;
    // Only the scenario is wanted from the saved game, so the first callback does nothing and the
    // second takes the scenario over into saved.
    if (!SavedGames::ReadSavedGame(
            Text(savePath), [](fs::Chunky&, bool) {},
            [&saved](const ScenarioInfo& scenario) { saved.Assign(scenario); }))
    {
        Fail("unable to read the saved game (%s)", Text(savePath));
    }
    if (!base::EqualsNoCase(saved.GetPath(), m_gameInfo.GetScenarioInfo().GetPath()))
    {
        Fail("the saved game (%s) is not of the replay's map", Text(savePath));
    }
    m_gameInfo.SetScenario(saved);
}

void SetupScript::SetupPerformanceTest()
{
    // No phase check: the options screen's test and the "perftest" script share the builder,
    // which traces a missing scenario and leaves the description as it was.
    SetUpPerformanceTestMatch(m_gameInfo);
}

// Switches recording on and keeps the target path in m_replayName; the name demo gives
// playback:demo.rec.
void SetupScript::Record(const char* name)
{
    RequireBefore();
    char path[kMaxReplayPath + 1];
    const int length = std::snprintf(path, sizeof(path), "playback:%s.rec", Text(name));
    // snprintf returns the length the full text would have, even when it had to cut it, so a
    // larger value shows that the name did not fit. A path of exactly kMaxReplayPath characters
    // passes, as the buffer has one more for the closing zero.
    if (length < 0 || static_cast<size_t>(length) > kMaxReplayPath)
    {
        Fail("invalid file name '%s'", Text(name));
    }
    m_gameInfo.SetRecordGame(true);
    m_replayName = path;
}

// Options, win conditions and seed

void SetupScript::SetGameOption(const char* option, int value)
{
    // The name is parsed before the network check, so it is looked at even in a network game,
    // where the value is then ignored.
    const uint32_t id = ParseOptionId(option);
    if (IsNetworkGame())
    {
        return;
    }
    m_gameInfo.SetOption(id, static_cast<uint32_t>(value));
}

// Does the same as SetGameOption but also checks the phase, and does so before the network check,
// so a late call is refused in a network game too.
void SetupScript::SetOption(const char* option, int value)
{
    const uint32_t id = ParseOptionId(option);
    RequireBefore();
    if (IsNetworkGame())
    {
        return;
    }
    m_gameInfo.SetOption(id, static_cast<uint32_t>(value));
}

int SetupScript::GetOption(const char* option)
{
    const uint32_t id = ParseOptionId(option);
    if (IsNetworkGame())
    {
        // The network match's options are not reachable from here: 0.
        RequireConnect();
        return 0;
    }
    // Reading is stricter than writing: an option the description does not hold is a script error
    // here, while the setters pass the id straight on.
    const GameInfo::Option* entry = m_gameInfo.FindOption(id);
    if (entry == nullptr)
    {
        Fail("Invalid game option (%s)", option);
    }
    return static_cast<int>(entry->choice);
}

void SetupScript::SetGameDifficulty(int level)
{
    m_gameInfo.SetGameDifficulty(static_cast<uint32_t>(level));
}

// Adds one win condition by its name in the mod's list. A name that is not there, or a missing mod
// setup, adds an entry with id 0. Repeats are not filtered, so the same name twice gives two
// entries.
void SetupScript::AddWinCondition(const char* name)
{
    if (IsNetworkGame())
    {
        RequireConnect();
        return;
    }
    RequireBefore();
    uint32_t id = 0;
    if (const ModSetup* setup = ModSetup::Instance())
    {
        for (size_t i = 0; i < setup->GetWinConditionCount(); ++i)
        {
            if (setup->GetWinConditionName(static_cast<int32_t>(i)) == Text(name))
            {
                id = setup->GetWinConditionCRC(static_cast<int32_t>(i));
                break;
            }
        }
    }
    // The list is edited as a copy and set back whole. Once it holds kMaxWinConditions entries, a
    // further call changes nothing and raises no error.
    std::vector<GameInfo::WinCondition> list = m_gameInfo.GetWinConditions();
    if (list.size() < GameInfo::kMaxWinConditions)
    {
        list.push_back(GameInfo::WinCondition{id});
        m_gameInfo.SetWinConditions(list);
    }
}

void SetupScript::SetRandomSeed(unsigned seed)
{
    RequireBefore();
    // Replaces the seed picked while the match was set up, so it has to come after the choice of
    // match, which would pick a new one.
    m_gameInfo.SetRandomSeed(seed);
}

unsigned SetupScript::GetRandomSeed()
{
    return m_gameInfo.GetRandomSeed();
}

void SetupScript::SetScenarioScript(const char* path)
{
    RequireBefore();
    // An empty path means no scenario has been chosen yet. The order matters the other way too:
    // choosing a match afterwards sets a new scenario and drops the script.
    if (m_gameInfo.GetScenarioInfo().GetPath().empty())
    {
        Fail("no scenario to give a script (%s)\n", Text(path));
    }
    const std::optional<std::string> script = ScenarioScriptSetup::ScriptPathFromOption(Text(path));
    // The limit applies to the path worked out from the option, not to the text the script passed.
    if (!script.has_value() || script->size() > ScenarioInfo::kMaxScriptPathLength)
    {
        Fail("invalid scenario script (%s)\n", Text(path));
    }
    ScenarioInfo scenario = m_gameInfo.GetScenarioInfo();
    scenario.SetScriptPath(*script);
    m_gameInfo.SetScenario(scenario);
}

// Describes a match with this machine's player in slot 0; the other slots stay as SetPlayerCount
// left them. It needs at least two slots, uses the scenario's name when sessionName is null, and
// writes gameInfo only when it returns true.
bool DescribeHostedMatch(GameInfo& gameInfo, const ScenarioInfo& scenario, uint32_t gameType,
                         std::u16string_view hostName, const std::u16string* sessionName)
{
    GameInfo next = gameInfo;
    next.SetGameType(gameType);
    next.SetScenario(scenario);
    if (!next.SetPlayerCount(ClampSlots(scenario.GetMaxPlayers())) || next.GetPlayerCount() <= 1)
    {
        return false;
    }
    next.SetSessionName(sessionName != nullptr ? *sessionName : scenario.GetName());
    next.PickRandomSeed();
    next.SetSyncCheckLevel(2);
    next.ResetPlayer(0, GameInfo::LocalHuman);
    next.GetPlayer(0).name = hostName;
    gameInfo = next;
    return true;
}

// Opens a network match and describes it. The steps that can fail come first and gameInfo is
// written last, so false leaves it as it was, with the reason in error.
bool HostNetworkMatch(GameInfo& gameInfo, const ScenarioInfo& scenario,
                      std::u16string_view hostName, const std::u16string& sessionName,
                      uint16_t port, std::string& error)
{
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    if (NetworkMatchSetup::Instance() != nullptr)
    {
        error = "a network game is set up already";
        return false;
    }
    if (!stack.IsComplete())
    {
        error = "no network to host on";
        return false;
    }
    // With the online service configured the match is hosted through it and port is not used;
    // otherwise the local network is moved to that port.
    const bool online = SteamKit::IsOnlineServiceConfigured();
    // The listening port comes first so that a port in use leaves the description as it was.
    if (!online && !NetworkMatchSetup::MovePort(stack, port, error))
    {
        return false;
    }
    // DescribeHostedMatch protects its argument by itself, but Host can still fail after it, so
    // the result is held here until hosting has worked.
    GameInfo next = gameInfo;
    if (!DescribeHostedMatch(next, scenario, GT_MULTIPLAYER_SKIRMISH, hostName, &sessionName))
    {
        error = "failure to load scenario (" + scenario.GetFileName() + ")";
        return false;
    }
    auto setup = std::make_unique<NetworkMatchSetup>(stack);
    if (!setup->Host(online, sessionName, base::Utf8ToUtf16(scenario.GetFileName()),
                     static_cast<uint32_t>(next.GetPlayerCount()), error))
    {
        return false;
    }
    // Ownership passes to the installed instance, which later calls find through
    // NetworkMatchSetup::Instance(). On the failed exit above, the local pointer destroys the
    // set-up instead.
    NetworkMatchSetup::Install(std::move(setup));
    gameInfo = next;
    return true;
}

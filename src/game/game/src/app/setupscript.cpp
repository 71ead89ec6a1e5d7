/*
 * Gives a Lua script the functions to choose a match, set its options and players, and run a
 * direct network game, and turns the requests into one GameInfo description. Register binds the
 * methods; the current phase limits when many of them may run, and a broken rule throws a script
 * error through Fail. Matches and replays are prepared on a separate GameInfo and copied over
 * m_gameInfo once they succeed. Network games go through the installed Net::DirectMatch, and many
 * option and player setters then change nothing. Returned strings live in m_text until the next
 * call that fills it.
 */
#include "game/game/src/app/setupscript.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/gameinfo.h"
#include "game/game/src/app/gameinfomodsetup.h"
#include "game/game/src/app/onlinematch.h"
#include "game/game/src/app/playerprofile.h"
#include "game/game/src/app/playerprofileman.h"
#include "game/game/src/gameobj/gamerecorder.h"
#include "game/game/src/gameobj/replaylist.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/session/directmatch.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr size_t kMessageSize = 1024;
constexpr const char* kPrefix = "scripted front-end - ";
constexpr int kMinJoinWait = 3;
// Positions in the mod's list of win conditions, not ids; DefaultWinCondition turns them into ids.
constexpr int kSkirmishWinCondition = 0;
constexpr int kFreeForAllWinCondition = 2;
// Slots of a survival match, used in place of the scenario's own player maximum.
constexpr size_t kSurvivalSlots = 8;
// The port a hosted network game listens on without the local setting "netport".
constexpr int32_t kDefaultDirectPort = 40420;

// The script error of the interface: the prefix and the message in 1024 characters.
[[noreturn]] __attribute__((format(printf, 1, 2))) void Fail(const char* format, ...)
{
    // The prefix takes 21 characters, which leaves 1003 bytes for the message and its terminator;
    // vsnprintf cuts a longer message to fit. The function leaves by throwing, so callers need no
    // return after it.
    char buffer[kMessageSize];
    const int prefix = std::snprintf(buffer, sizeof(buffer), "%s", kPrefix);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + prefix, sizeof(buffer) - static_cast<size_t>(prefix), format, args);
    va_end(args);
    throw LuaBinding::Exception(buffer);
}

// Null becomes an empty string, so the result can go straight to strlen, a "%s" or a comparison.
const char* Text(const char* text)
{
    return text != nullptr ? text : "";
}

// Shared by the account and friend functions at the end, which trace this line and then return a
// failure value.
void TraceAccount()
{
    dbTracef("SFE -- Online Testing Failure: AccountManagementHandler not initialized");
}

// Steps 1 to 5 of copying a scenario into a description.
bool CopyScenario(GameInfo& info, const ScenarioInfo& scenario, size_t slotCount)
{
    // A false return leaves info partly changed, so callers pass a copy they can throw away.
    info.SetScenario(scenario);
    if (!info.SetPlayerCount(slotCount))
    {
        return false;
    }
    info.SetSessionName(scenario.GetName());
    info.PickRandomSeed();
    info.SetSyncCheckLevel(2);
    // Undoes an earlier SetTeamsByRace call from the script, so that call belongs after the choice
    // of the match.
    info.SetTeamsByRace(false);
    info.SetMatchId(0);
    info.SetMatchFlag(false);
    info.SetRanked(false);
    info.SetMatchStatsReported(false);
    return true;
}

// Returns 0 when there is no mod setup or the position is outside its list: with two conditions
// loaded, position 2 gives 0. The caller stores that 0 as the id.
uint32_t DefaultWinCondition(int index)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || index < 0 ||
        static_cast<size_t>(index) >= setup->GetWinConditionCount())
    {
        return 0;
    }
    return setup->GetWinConditionId(index);
}

// The local setting "netport" (1 to 65535), else the default.
uint16_t GetDirectPort()
{
    // The range is tested on the 32-bit value before the cast; 70000 would otherwise wrap to port
    // 4464 instead of falling back to the default.
    int32_t port = 0;
    AppConfig* config = AppConfig::Instance();
    if (config != nullptr && config->GetLocalConfig().GetInt("netport", port) && port > 0 &&
        port <= 0xFFFF)
    {
        return static_cast<uint16_t>(port);
    }
    return static_cast<uint16_t>(kDefaultDirectPort);
}

// A negative maximum would turn into a huge size_t, so it becomes 0, which the callers then refuse
// as too few slots.
size_t ClampSlots(int32_t maxPlayers)
{
    return maxPlayers > 0 ? static_cast<size_t>(maxPlayers) : 0;
}
}  // namespace

// Makes slot 0 the local human and the following slots computers: a count of 4 gives one human and
// three AIs. A count above the number of slots stops at the last slot.
void FillLocalMatchSlots(GameInfo& gameInfo, size_t count)
{
    for (size_t i = 0; i < count && i < gameInfo.GetPlayerCount(); ++i)
    {
        // The slot is reset first and its fields are set afterwards, so that the reset cannot undo
        // them.
        gameInfo.ResetPlayer(i, i == 0 ? GameInfo::LocalHuman : GameInfo::LocalComputer);
        GameInfo::PlayerInfo& player = gameInfo.GetPlayer(i);
        player.name = i == 0 ? u"Local Human" : u"AI";
        player.heroIndex = 0;
        player.onlineLevel = 0;
        player.stats = GameInfo::PlayerStats{};
        // After the statistics are cleared, the first count holds the slot's own number, 0 for the
        // human, 1 for the first AI and so on.
        player.stats.counts[0] = static_cast<int32_t>(i);
    }
}

// The description is held by reference and must outlive this object. The recorder may be null;
// SetGamePlayback then refuses replays.
SetupScript::SetupScript(GameInfo& gameInfo, GameRecorder* recorder)
    : m_gameInfo(gameInfo), m_recorder(recorder)
{
}

SetupScript::~SetupScript() = default;

// Takes copies of the world's lists, indexed by the value of the ScenarioList enum. Without a
// world manager the lists end up empty, and later look-ups report an invalid scenario.
void SetupScript::CopyScenarioLists()
{
    const WorldManager* world = WorldManager::Instance();
    for (size_t i = 0; i < kListCount; ++i)
    {
        m_lists[i].clear();
        if (world != nullptr)
        {
            m_lists[i] = world->GetScenarios(static_cast<WorldManager::ScenarioList>(i));
        }
    }
}

void SetupScript::SetScenarioList(WorldManager::ScenarioList list,
                                  std::vector<ScenarioInfo> scenarios)
{
    m_lists[static_cast<size_t>(list)] = std::move(scenarios);
}

const std::vector<ScenarioInfo>& SetupScript::GetList(WorldManager::ScenarioList list) const
{
    return m_lists[static_cast<size_t>(list)];
}

// Compares file names without regard to ASCII case and returns the first match. The pointer leads
// into m_lists, so it is good until that list is replaced by CopyScenarioLists or SetScenarioList.
const ScenarioInfo* SetupScript::FindScenario(WorldManager::ScenarioList list,
                                              const char* name) const
{
    for (const ScenarioInfo& scenario : GetList(list))
    {
        if (base::EqualsNoCase(scenario.GetFileName(), Text(name)))
        {
            return &scenario;
        }
    }
    return nullptr;
}

// A description with no game type yet has the value 0 and so counts as not networked.
bool SetupScript::IsNetworkGame() const
{
    return (m_gameInfo.GetGameType() & GameInfo::kMultiplayerTypes) != 0;
}

// Checks

void SetupScript::RequireBefore() const
{
    // The phase checks throw instead of returning a result, so they stand ahead of the changes
    // they guard.
    if (m_phase != kPhaseBefore)
    {
        Fail("function can only be called in 'SCRIPT_Before'");
    }
}

void SetupScript::RequireNotBefore() const
{
    if (m_phase == kPhaseBefore)
    {
        Fail("function can't be called in 'SCRIPT_Before'");
    }
}

void SetupScript::RequireNotBeforeOrAfter() const
{
    RequireNotBefore();
    if (m_phase == kPhaseAfterGame)
    {
        Fail("function can't be called in 'SCRIPT_After'");
    }
}

void SetupScript::RequireConnect() const
{
    if (m_phase != kPhaseConnect)
    {
        Fail("function can only be called in 'SCRIPT_Connect'");
    }
}

// A nonzero game type marks a match that is already chosen. The set-up functions assign the type
// as part of the new description, so a second choice is refused here.
void SetupScript::RequireNotSetUp(const char* message) const
{
    if (m_gameInfo.GetGameType() != 0)
    {
        // The message is passed through "%s" so that a percent sign in it is not read as a format.
        Fail("%s", message);
    }
}

// The limit comes from GetPlayerCount, which has rules of its own: it throws in the
// 'SCRIPT_Before' phase and gives 0 in a network game, where each index is therefore invalid.
void SetupScript::CheckIndex(int index)
{
    if (index < 0 || index >= GetPlayerCount())
    {
        Fail("invalid player index (%d)", index);
    }
}

// Does no range check of its own, so CheckIndex has to come first. Both the local human and local
// computers pass.
void SetupScript::CheckLocal(int index)
{
    const GameInfo::PlayerKind kind = m_gameInfo.GetPlayer(static_cast<size_t>(index)).kind;
    if (kind != GameInfo::LocalHuman && kind != GameInfo::LocalComputer)
    {
        Fail("can only change local player");
    }
}

// Common entry of the player setters: checks phase, network, index and, on request, that the
// player is local. Null means a network game, where the setters return without an error; a bad
// index or a remote player throws instead. The pointer leads into m_gameInfo.
GameInfo::PlayerInfo* SetupScript::SlotToChange(int index, bool localOnly)
{
    RequireNotBeforeOrAfter();
    if (IsNetworkGame())
    {
        return nullptr;
    }
    CheckIndex(index);
    if (localOnly)
    {
        CheckLocal(index);
    }
    return &m_gameInfo.GetPlayer(static_cast<size_t>(index));
}

// Open and closed slots hold no player to ask about. The word in what goes into the error text;
// the index must have been checked already.
void SetupScript::CheckPresent(int index, const char* what)
{
    const GameInfo::PlayerKind kind = m_gameInfo.GetPlayer(static_cast<size_t>(index)).kind;
    if (kind == GameInfo::Open || kind == GameInfo::Closed)
    {
        Fail("requesting %s of missing player (%d)", what, index);
    }
}

uint32_t SetupScript::ParseOptionId(const char* option) const
{
    const char* text = Text(option);
    if (std::strlen(text) != 4)
    {
        Fail("Invalid game option (%s)", text);
    }
    uint32_t id = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        // Packs four characters into one number, the first in the highest byte: "ABCD" gives
        // 0x41424344. The cast to uint8_t keeps a character above 127 from spreading its sign over
        // the bytes before it.
        id = (id << 8) | static_cast<uint8_t>(text[i]);
    }
    return id;
}

// Registration

void SetupScript::Register(Velloc& state)
{
    state.RegisterLibrary(Velloc::STDLIB_STRING);
    state.RegisterLibrary(Velloc::STDLIB_MATH);
    state.RegisterLibrary(Velloc::STDLIB_TABLE);
    // Takes Lua's own random functions away from scripts, which has to follow the registration of
    // the math library that brings them in. The table is popped only if it was pushed.
    if (state.PushTable("math"))
    {
        state.SetNil("random");
        state.SetNil("randomseed");
        state.PopTable();
    }
    state.SetNumber("GAMETYPE_Skirmish", GT_SINGLEPLAYER_SKIRMISH);
    state.SetNumber("GAMETYPE_Multi", GT_MULTIPLAYER_SKIRMISH);

    // The bindings are kept in m_bindings and call back through this pointer, so the object must
    // stay at its address for as long as the state can call them.
    auto bind = [&](const char* name, auto method)
    { m_bindings.push_back(LuaBinding::Bind(state, name, this, method)); };
    bind("SetPlayerProfile", &SetupScript::SetPlayerProfile);
    bind("GetPlayerProfile", &SetupScript::GetPlayerProfile);
    bind("SetConfigLocalInt", &SetupScript::SetConfigLocalInt);
    bind("SetProfileOption", &SetupScript::SetProfileOption);
    bind("GetMPScenarioCount", &SetupScript::GetMPScenarioCount);
    bind("GetMPScenarioName", &SetupScript::GetMPScenarioName);
    bind("SetGameSkirmish", &SetupScript::SetGameSkirmish);
    bind("SetGameSkirmishMP", &SetupScript::SetGameSkirmishMP);
    bind("SetGameFreeForAll", &SetupScript::SetGameFreeForAll);
    bind("SetGameBastion", &SetupScript::SetGameBastion);
    bind("SetGameSinglePlayer", &SetupScript::SetGameSinglePlayer);
    bind("SetGameHost", &SetupScript::SetGameHost);
    bind("SetGameJoin", &SetupScript::SetGameJoin);
    bind("SetGameJoinIP", &SetupScript::SetGameJoinIP);
    bind("SetGamePlayback", &SetupScript::SetGamePlayback);
    bind("SetupPerformanceTest", &SetupScript::SetupPerformanceTest);
    bind("Record", &SetupScript::Record);
    bind("SetGameOption", &SetupScript::SetGameOption);
    bind("SetOption", &SetupScript::SetOption);
    bind("GetOption", &SetupScript::GetOption);
    bind("SetGameDifficulty", &SetupScript::SetGameDifficulty);
    bind("AddWinCondition", &SetupScript::AddWinCondition);
    bind("SetRandomSeed", &SetupScript::SetRandomSeed);
    bind("GetRandomSeed", &SetupScript::GetRandomSeed);
    bind("GetPlayerCount", &SetupScript::GetPlayerCount);
    bind("GetPlayerLocalIndex", &SetupScript::GetPlayerLocalIndex);
    bind("GetPlayerType", &SetupScript::GetPlayerType);
    bind("GetProfileName", &SetupScript::GetProfileName);
    bind("GetPlayerRace", &SetupScript::GetPlayerRace);
    bind("GetPlayerReady", &SetupScript::GetPlayerReady);
    bind("SetPlayerName", &SetupScript::SetPlayerName);
    bind("SetPlayerRace", &SetupScript::SetPlayerRace);
    bind("SetPlayerTeam", &SetupScript::SetPlayerTeam);
    bind("SetPlayerOnlineLevel", &SetupScript::SetPlayerOnlineLevel);
    bind("SetPlayerHeroChoice", &SetupScript::SetPlayerHeroChoice);
    bind("SetPlayerAIDifficulty", &SetupScript::SetPlayerAIDifficulty);
    bind("SetPlayerToAI", &SetupScript::SetPlayerToAI);
    bind("SetPlayerReady", &SetupScript::SetPlayerReady);
    bind("SetPlayerCustomization", &SetupScript::SetPlayerCustomization);
    bind("SetAutoTeams", &SetupScript::SetAutoTeams);
    bind("SetFreeForAll", &SetupScript::SetFreeForAll);
    bind("SetTeamsByRace", &SetupScript::SetTeamsByRace);
    bind("GetGameType", &SetupScript::GetGameType);
    bind("GetGameScenario", &SetupScript::GetGameScenario);
    bind("IsNetwork", &SetupScript::IsNetwork);
    bind("GetClientCount", &SetupScript::GetClientCount);
    bind("StartMultiplayer", &SetupScript::StartMultiplayer);
    bind("IsHost", &SetupScript::IsHost);
    bind("IsRemote", &SetupScript::IsRemote);
    bind("AllPlayersReady", &SetupScript::AllPlayersReady);
    bind("UpdateLocalPlayerAndReadyUp", &SetupScript::UpdateLocalPlayerAndReadyUp);
    bind("SendConsole", &SetupScript::SendConsole);
    bind("SetScriptIndex", &SetupScript::SetScriptIndex);
    bind("Login", &SetupScript::Login);
    bind("Logout", &SetupScript::Logout);
    bind("GetTerms", &SetupScript::GetTerms);
    bind("GetNumberOfProfiles", &SetupScript::GetNumberOfProfiles);
    bind("GetProfile", &SetupScript::GetProfile);
    bind("CreateAccount", &SetupScript::CreateAccount);
    bind("CreateProfile", &SetupScript::CreateProfile);
    bind("ValidateAccount", &SetupScript::ValidateAccount);
    bind("GetNumberOfSecretQuestions", &SetupScript::GetNumberOfSecretQuestions);
    bind("AddFriend", &SetupScript::AddFriend);
    bind("RemoveFriend", &SetupScript::RemoveFriend);
    bind("IgnorePlayer", &SetupScript::IgnorePlayer);
    bind("UnignorePlayer", &SetupScript::UnignorePlayer);
}

// Profile and settings

void SetupScript::SetPlayerProfile(const char* name)
{
    RequireBefore();
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const std::u16string wide = base::Utf8ToUtf16(Text(name));
    if (profiles != nullptr)
    {
        // Names are compared in UTF-8 without regard to ASCII case. The list's own spelling is
        // passed on, and as a string of the list it stays valid while SetCurrentProfile destroys
        // the old profile.
        for (size_t i = 0; i < profiles->GetProfileCount(); ++i)
        {
            if (base::EqualsNoCase(base::Utf16ToUtf8(profiles->GetProfileName(i)), Text(name)))
            {
                profiles->SetCurrentProfile(profiles->GetProfileName(i));
                return;
            }
        }
    }
    // Also reached without a profile manager, so a script gets the same error in both cases.
    Fail("requested profile doesn't exists '%s'", Text(name));
}

// Gives an empty string, not null, when there is no manager or no current profile. The pointer is
// into m_text, which the other text getters overwrite.
const char* SetupScript::GetPlayerProfile()
{
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    m_text = profile != nullptr ? base::Utf16ToUtf8(profile->GetName()) : std::string();
    return m_text.c_str();
}

// Writes to the same local settings that GetDirectPort reads, so a script can set "netport" here
// before it calls SetGameHost.
void SetupScript::SetConfigLocalInt(const char* key, int value)
{
    RequireBefore();
    AppConfig* config = AppConfig::Instance();
    if (config == nullptr)
    {
        Fail("could not retrieve local config file");
    }
    config->GetLocalConfig().SetInt(Text(key), value);
}

// Needs a current profile, so SetPlayerProfile has to come first. The value goes into the profile
// object, which ReleaseCurrentProfile saves and DropCurrentProfile discards.
void SetupScript::SetProfileOption(const char* table, const char* key, float value)
{
    RequireBefore();
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    if (profile == nullptr)
    {
        Fail("could not retrieve player profile, must set it first");
    }
    profile->SetFloat(Text(table), Text(key), value);
}

// Choosing the match

int SetupScript::GetMPScenarioCount()
{
    // Valid indices for GetMPScenarioName run from 0 to one less than this count.
    return static_cast<int>(GetList(WorldManager::ScenarioList::Multiplayer).size());
}

const char* SetupScript::GetMPScenarioName(int index)
{
    const auto& list = GetList(WorldManager::ScenarioList::Multiplayer);
    if (index < 0 || static_cast<size_t>(index) >= list.size())
    {
        Fail("invalid scenario index (%d)", index);
    }
    // Copied into m_text so that the returned pointer does not depend on the scenario list staying
    // unchanged.
    m_text = list[static_cast<size_t>(index)].GetFileName();
    return m_text.c_str();
}

// Shared path of the skirmish, free-for-all and survival set-ups: find the scenario, refuse a
// second set-up, build the description on a copy, fill the slots and store it. The label goes into
// the error text and brings its own trailing blank, because the format has none between it and
// "scenario".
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
    // Survival uses 8 slots whatever the scenario allows; other matches take the scenario's
    // maximum, so a map for 4 gives 4 slots. A map for 1 is refused below, since a match needs at
    // least 2.
    const size_t slots = survival ? kSurvivalSlots : ClampSlots(found->GetMaxPlayers());
    if (!CopyScenario(next, *found, slots) || next.GetPlayerCount() < 2)
    {
        Fail("failure to load scenario (%s)", Text(scenario));
    }
    // The default condition replaces the whole list, so AddWinCondition calls made before the
    // match is chosen are lost. Survival leaves the list as it finds it.
    if (!survival)
    {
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

// The position 0 passed for the win condition has no effect, because the survival flag skips that
// step.
void SetupScript::SetGameBastion(const char* scenario)
{
    SetUpLocalMatch(WorldManager::ScenarioList::Bastion, scenario, "MP ", GT_SINGLEPLAYER_BASTION,
                    0, true);
}

// Builds a match with slot 0 alone filled in; unlike SetUpLocalMatch it adds no computers and no
// default win condition. It does not check the phase, so its callers do. A null sessionName means
// the scenario's name is used.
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
    GameInfo next = m_gameInfo;
    next.SetGameType(gameType);
    next.SetScenario(*found);
    if (!next.SetPlayerCount(ClampSlots(found->GetMaxPlayers())) || next.GetPlayerCount() <= 1)
    {
        Fail("failure to load scenario (%s)", Text(scenario));
    }
    next.SetSessionName(sessionName != nullptr ? *sessionName : found->GetName());
    next.PickRandomSeed();
    next.SetSyncCheckLevel(2);
    next.ResetPlayer(0, GameInfo::LocalHuman);
    next.GetPlayer(0).name = hostName;
    // Stored last, so an error thrown above leaves m_gameInfo as it was.
    m_gameInfo = next;
}

// Differs from SetGameSkirmish in its scenario list and in leaving the slots after the first for
// the script to fill, for example through SetPlayerToAI.
void SetupScript::SetGameSkirmishMP(const char* scenario)
{
    RequireBefore();
    SetUpHostedMatch(WorldManager::ScenarioList::Multiplayer, scenario, "MP ",
                     GT_SINGLEPLAYER_SKIRMISH, u"Local Human", nullptr);
}

void SetupScript::SetGameHost(const char* scenario, const char* sessionName)
{
    RequireBefore();
    // The length is counted in UTF-8 bytes, before the conversion, so an accented letter uses up
    // more than one of the kMaxSessionName.
    const size_t length = std::strlen(Text(sessionName));
    if (length < 1 || length > kMaxSessionName)
    {
        Fail("invalid session name (%s)", Text(sessionName));
    }
    const std::u16string session = base::Utf8ToUtf16(Text(sessionName));
    if (Net::DirectMatch::Instance() != nullptr)
    {
        Fail("a network game is set up already");
    }
    // The listening host comes first so that a port in use leaves the description as it was.
    std::string error;
    std::unique_ptr<Net::DirectMatch> match = Net::DirectMatch::Host(GetDirectPort(), error);
    if (match == nullptr)
    {
        Fail("%s", error.c_str());
    }
    SetUpHostedMatch(WorldManager::ScenarioList::Multiplayer, scenario, "", GT_MULTIPLAYER_SKIRMISH,
                     u"host", &session);
    // Installed after the description is complete: if SetUpHostedMatch throws, the unique_ptr
    // still owns the host and destroys it, and nothing stays installed.
    Net::DirectMatch::Install(std::move(match));
    m_connecting = true;
    // Makes a later SetGameJoinIP return before it tries to connect, so one script can serve both
    // host and joiner.
    m_hosting = true;
}

void SetupScript::SetGameSinglePlayer(const char* mission)
{
    RequireBefore();
    const ScenarioInfo* found = FindScenario(WorldManager::ScenarioList::Campaign, mission);
    if (found == nullptr)
    {
        Fail("invalid SP scenario (%s)", Text(mission));
    }
    if (found->GetMaxPlayers() == 0)
    {
        Fail(" invalid SP scenario (%s) - doesn't have enough player slots", Text(mission));
    }
    // The campaign model offers no missions to populate yet: a scenario without a mission of
    // its name is refused rather than started half set up.
    Fail("no campaign mission named '%s'", Text(mission));
}

// Prepares a join without connecting: it sets the game type, notes the wait and marks the script
// as connecting. The session name is checked and traced but not kept; the connection is made by
// SetGameJoinIP with the wait stored here.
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
    dbTracef("SFE -- Looking for session '%s'", session);
}

// What it does depends on the call before it. After SetGameJoin it connects to the address, after
// SetGameHost it traces and returns, and with neither it returns at once. An empty address is an
// error in each case.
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
    if (m_hosting)
    {
        return;
    }
    if (Net::DirectMatch::Instance() != nullptr)
    {
        Fail("a network game is set up already");
    }
    std::string error;
    std::unique_ptr<Net::DirectMatch> match =
        Net::DirectMatch::Join(Text(address), error, m_joinWait);
    if (match == nullptr)
    {
        Fail("%s", error.c_str());
    }
    // Reached after a successful Join alone, so a failed attempt installs nothing and the script
    // may try again.
    Net::DirectMatch::Install(std::move(match));
}

// Finds a replay, reads its description through the recorder and makes that the match. m_gameInfo
// is replaced in the last step, so a missing or unreadable replay leaves it untouched.
void SetupScript::SetGamePlayback(const char* replay)
{
    RequireBefore();
    RequireNotSetUp("game has already been setup");
    const std::u16string wide = base::Utf8ToUtf16(Text(replay));
    std::vector<ReplayListEntry> list;
    BuildReplayList(list);
    const ReplayListEntry* found = nullptr;
    for (const ReplayListEntry& entry : list)
    {
        // A ScenarioInfo is borrowed to get the bare file name out of the replay's path. The
        // script may give the exact session name, or the path or file name in either case of ASCII
        // letters; the first entry that fits wins.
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
        Fail("unable to find playback file (%s)", Text(replay));
    }
    GameInfo replayInfo;
    const uint32_t frames =
        m_recorder != nullptr ? m_recorder->OpenForRead(found->filePath, replayInfo) : 0;
    // Zero frames stands for a replay that cannot be used, and also for a missing recorder.
    if (frames == 0)
    {
        Fail("invalid or incompatible playback file (%s)", Text(replay));
    }
    // The mod setup receives the description as it was recorded, so this comes before the type,
    // session name and recording flag are changed for playback.
    ApplyGameInfoToModSetup(replayInfo);
    if (ModSetup* setup = ModSetup::Instance())
    {
        setup->SetPlayback(true);
    }
    // Turned off so that a game recorded with this flag set does not record itself again while it
    // plays.
    replayInfo.SetRecordGame(false);
    replayInfo.SetReplayName(found->filePath);
    replayInfo.SetGameType(GT_PLAYBACK);
    replayInfo.SetSessionName(u"");
    // Carries the frame count returned by OpenForRead along with the description.
    replayInfo.SetReplayHeaderValue(frames);
    m_gameInfo = replayInfo;
}

void SetupScript::SetupPerformanceTest()
{
    // No tuning data names a performance-test scenario yet: the match is only marked.
    m_gameInfo.SetPerfTestMode(true);
}

void SetupScript::Record(const char* name)
{
    RequireBefore();
    char path[kMaxReplayPath + 1];
    const int length = std::snprintf(path, sizeof(path), "playback:%s.rec", Text(name));
    // snprintf returns the length the whole text would need, so a path that is too long is refused
    // instead of being cut. The name "mygame" gives "playback:mygame.rec", 19 characters.
    if (length < 0 || static_cast<size_t>(length) > kMaxReplayPath)
    {
        Fail("invalid file name '%s'", Text(name));
    }
    // The flag travels with the description, while the path is kept here in m_replayName.
    // SetGamePlayback clears the flag again when it replaces the description.
    m_gameInfo.SetRecordGame(true);
    m_replayName = path;
}

// Options, win conditions and seed

void SetupScript::SetGameOption(const char* option, int value)
{
    // The id is parsed before the network test, so a malformed option is an error even where the
    // value would be ignored. SetOption does the same but adds the check for 'SCRIPT_Before'.
    const uint32_t id = ParseOptionId(option);
    if (IsNetworkGame())
    {
        return;
    }
    // The cast keeps the bits of a negative value: -1 is stored as 0xFFFFFFFF, and GetOption casts
    // it back to int.
    m_gameInfo.SetOption(id, static_cast<uint32_t>(value));
}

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

// An id that is well formed but absent from the description is an error, not 0, so a script can
// tell it from an option whose choice is 0.
int SetupScript::GetOption(const char* option)
{
    const uint32_t id = ParseOptionId(option);
    if (IsNetworkGame())
    {
        // The network match's options are not reachable from here: 0.
        RequireConnect();
        return 0;
    }
    const GameInfo::Option* entry = m_gameInfo.FindOption(id);
    if (entry == nullptr)
    {
        // option cannot be null here, because ParseOptionId has already refused text that is not
        // four characters long.
        Fail("Invalid game option (%s)", option);
    }
    return static_cast<int>(entry->choice);
}

void SetupScript::SetGameDifficulty(int level)
{
    m_gameInfo.SetGameDifficulty(static_cast<uint32_t>(level));
}

// Appends to the conditions in the description, so after SetGameSkirmish, which leaves one default
// entry, the first call makes two. In a network game it checks for the connect phase and changes
// nothing.
void SetupScript::AddWinCondition(const char* name)
{
    if (IsNetworkGame())
    {
        RequireConnect();
        return;
    }
    RequireBefore();
    // Stays 0 when no condition has the given name or there is no mod setup, and that 0 is what
    // gets added. Names are compared with regard to case.
    uint32_t id = 0;
    if (const ModSetup* setup = ModSetup::Instance())
    {
        for (size_t i = 0; i < setup->GetWinConditionCount(); ++i)
        {
            if (setup->GetWinConditionName(static_cast<int32_t>(i)) == Text(name))
            {
                id = setup->GetWinConditionId(static_cast<int32_t>(i));
                break;
            }
        }
    }
    std::vector<GameInfo::WinCondition> list = m_gameInfo.GetWinConditions();
    // A full list is left as it is, without an error to the script.
    if (list.size() < GameInfo::kMaxWinConditions)
    {
        list.push_back(GameInfo::WinCondition{id});
        m_gameInfo.SetWinConditions(list);
    }
}

// The set-up functions call PickRandomSeed, so a seed that is meant to last has to be set after
// the match is chosen.
void SetupScript::SetRandomSeed(unsigned seed)
{
    RequireBefore();
    m_gameInfo.SetRandomSeed(seed);
}

unsigned SetupScript::GetRandomSeed()
{
    return m_gameInfo.GetRandomSeed();
}

// Players

int SetupScript::GetPlayerCount()
{
    RequireNotBefore();
    // The 0 for a network game also reaches CheckIndex, which then refuses player indices there.
    return IsNetworkGame() ? 0 : static_cast<int>(m_gameInfo.GetPlayerCount());
}

// The first slot holding a local human, or -1 when there is none or the game is networked.
// FillLocalMatchSlots puts that player in slot 0.
int SetupScript::GetPlayerLocalIndex()
{
    RequireNotBefore();
    if (IsNetworkGame())
    {
        return -1;
    }
    for (size_t i = 0; i < m_gameInfo.GetPlayerCount(); ++i)
    {
        if (m_gameInfo.GetPlayer(i).kind == GameInfo::LocalHuman)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SetupScript::GetPlayerType(int index)
{
    RequireNotBefore();
    CheckIndex(index);
    const GameInfo::PlayerKind kind = m_gameInfo.GetPlayer(static_cast<size_t>(index)).kind;
    // A remote computer is reported as a local one, so scripts compare with a single kind to
    // recognise an AI.
    return kind == GameInfo::RemoteComputer ? GameInfo::LocalComputer : kind;
}

const char* SetupScript::GetProfileName(int index)
{
    RequireNotBefore();
    CheckIndex(index);
    // An open or closed slot is an error here rather than an empty name.
    CheckPresent(index, "name");
    m_text = base::Utf16ToUtf8(m_gameInfo.GetPlayer(static_cast<size_t>(index)).name);
    return m_text.c_str();
}

const char* SetupScript::GetPlayerRace(int index)
{
    RequireNotBefore();
    CheckIndex(index);
    CheckPresent(index, "army");
    m_text = m_gameInfo.GetPlayer(static_cast<size_t>(index)).raceName;
    return m_text.c_str();
}

bool SetupScript::GetPlayerReady(int index)
{
    RequireNotBefore();
    // Answered before the index is checked: a network game gives false, not an index error.
    // AllPlayersReady is the query that follows the network match.
    if (IsNetworkGame())
    {
        return false;
    }
    CheckIndex(index);
    CheckPresent(index, "ready");
    return m_gameInfo.GetPlayer(static_cast<size_t>(index)).ready;
}

// Makes the same checks as SlotToChange, with the test for an empty name placed after the network
// test, so an empty name raises no error in a network game.
void SetupScript::SetPlayerName(int index, const char* name)
{
    RequireNotBeforeOrAfter();
    if (IsNetworkGame())
    {
        return;
    }
    if (*Text(name) == '\0')
    {
        Fail("invalid player name");
    }
    CheckIndex(index);
    CheckLocal(index);
    std::u16string wide = base::Utf8ToUtf16(name);
    // resize can only shorten here, because the new length is the smaller of the two. It counts
    // UTF-16 units.
    wide.resize(std::min(wide.size(), GameInfo::kMaxPlayerNameLength));
    m_gameInfo.GetPlayer(static_cast<size_t>(index)).name = wide;
}

// An unknown race is not an error: the slot gets the mod's first race and the trace says so.
// Without a mod setup the id stays kUnknownRace and the name is empty.
void SetupScript::SetPlayerRace(int index, const char* race)
{
    GameInfo::PlayerInfo* slot = SlotToChange(index, true);
    if (slot == nullptr)
    {
        return;
    }
    const ModSetup* setup = ModSetup::Instance();
    uint8_t raceId = setup != nullptr ? setup->GetRaceIDByName(Text(race)) : ModSetup::kUnknownRace;
    std::string raceName = Text(race);
    if (raceId == ModSetup::kUnknownRace)
    {
        raceId = setup != nullptr ? setup->GetRaceIDAt(0) : ModSetup::kUnknownRace;
        raceName = setup != nullptr ? setup->GetRaceName(raceId) : std::string();
        dbTracef(
            " ScriptedFrontEnd2::SetPlayerRace : Error trying to set race to %s. Using "
            "default race %s",
            Text(race), raceName.c_str());
    }
    else
    {
        // setup needs no null test here, since without it raceId would be kUnknownRace and the
        // other branch would run.
        raceName = setup->GetRaceName(raceId);
    }
    // Name and id are set together so that they describe the same race; the name is cut to the
    // length a slot holds.
    slot->raceName = raceName.substr(0, GameInfo::kMaxRaceNameLength);
    slot->raceId = raceId;
}

// Works on remote and open slots too, as localOnly is false. The team number is stored without a
// range check.
void SetupScript::SetPlayerTeam(int index, int team)
{
    GameInfo::PlayerInfo* slot = SlotToChange(index, false);
    if (slot == nullptr)
    {
        return;
    }
    slot->team = static_cast<uint32_t>(team);
}

void SetupScript::SetPlayerOnlineLevel(int index, int level)
{
    GameInfo::PlayerInfo* slot = SlotToChange(index, false);
    if (slot == nullptr)
    {
        return;
    }
    slot->onlineLevel = level;
}

void SetupScript::SetPlayerHeroChoice(int index, int hero)
{
    GameInfo::PlayerInfo* slot = SlotToChange(index, false);
    if (slot == nullptr)
    {
        return;
    }
    // An open slot loses its station address when a hero is chosen for it; a slot of another kind
    // keeps its address.
    if (slot->kind == GameInfo::Open)
    {
        slot->stationAddress = 0;
    }
    slot->heroIndex = hero;
}

void SetupScript::SetPlayerAIDifficulty(int index, int level)
{
    dbTracef(" ScriptedFrontEnd2::SetPlayerAIDifficulty : index (%d), difflevel( %d ) ", index,
             level);
    // The slot is checked before the level, so a wrong index is reported first, and in a network
    // game a wrong level goes unreported. CheckLocal lets the local human through as well.
    GameInfo::PlayerInfo* slot = SlotToChange(index, true);
    if (slot == nullptr)
    {
        return;
    }
    // A negative level is as far out of bounds as one above the highest.
    if (level < 0 || level > kMaxAIDifficulty)
    {
        Fail("player ai difficulty level out of bounds");
    }
    slot->computerDifficulty = static_cast<uint32_t>(level);
}

// The station address is saved across the reset and put back, so the slot keeps it while its other
// fields start afresh as an AI. The index must be valid already.
void SetupScript::ResetToComputer(size_t index)
{
    const uint64_t address = m_gameInfo.GetPlayer(index).stationAddress;
    m_gameInfo.ResetPlayer(index, GameInfo::LocalComputer);
    GameInfo::PlayerInfo& player = m_gameInfo.GetPlayer(index);
    player.stationAddress = address;
    player.name = u"AI";
    player.heroIndex = 0;
    player.onlineLevel = 0;
}

void SetupScript::SetPlayerToAI(int index)
{
    GameInfo::PlayerInfo* slot = SlotToChange(index, false);
    if (slot == nullptr)
    {
        return;
    }
    // Clearing the address now matters because ResetToComputer carries it over: an open slot turns
    // into an AI with address 0, a taken slot into one with its old address.
    if (slot->kind == GameInfo::Open)
    {
        slot->stationAddress = 0;
    }
    ResetToComputer(static_cast<size_t>(index));
}

// Goes one way: a second call for a slot that is ready is an error rather than a switch back.
void SetupScript::SetPlayerReady(int index)
{
    GameInfo::PlayerInfo* slot = SlotToChange(index, true);
    if (slot == nullptr)
    {
        return;
    }
    if (slot->ready)
    {
        Fail("can't change player after it has been set to ready");
    }
    slot->ready = true;
}

// The text is not read. The phase and the index are still checked, so a wrong call raises the
// usual script error.
void SetupScript::SetPlayerCustomization(int index, const char*)
{
    RequireNotBeforeOrAfter();
    CheckIndex(index);
}

void SetupScript::SetAutoTeams(bool on, int count)
{
    RequireBefore();
    if (IsNetworkGame())
    {
        return;
    }
    // The count matters when teams are turned on; turning them off accepts a smaller one, and a
    // negative count is stored as 0 instead of wrapping to a huge number.
    if (on && count < 2)
    {
        Fail("can't set auto-teams with a team count less than 2");
    }
    m_gameInfo.SetAutoTeams(on, count > 0 ? static_cast<uint32_t>(count) : 0);
}

void SetupScript::SetFreeForAll(bool on)
{
    RequireBefore();
    if (!IsNetworkGame())
    {
        m_gameInfo.SetFreeForAll(on);
    }
}

// Call it after the match is chosen, because CopyScenario sets this flag to false for local
// matches.
void SetupScript::SetTeamsByRace(bool on)
{
    RequireBefore();
    if (!IsNetworkGame())
    {
        m_gameInfo.SetTeamsByRace(on);
    }
}

// Network and session queries

int SetupScript::GetGameType()
{
    RequireNotBefore();
    // The raw type value; scripts can compare it with the GAMETYPE_ constants that Register
    // defines.
    return static_cast<int>(m_gameInfo.GetGameType());
}

const char* SetupScript::GetGameScenario()
{
    RequireNotBefore();
    m_text = m_gameInfo.GetScenarioInfo().GetFileName();
    return m_text.c_str();
}

bool SetupScript::IsNetwork()
{
    return IsNetworkGame();
}

// A script can poll this while it waits. A failed connection raises an error with its reason, so
// the wait does not go on for nothing; without an installed match the count is 0.
int SetupScript::GetClientCount()
{
    RequireNotBefore();
    if (!IsNetworkGame())
    {
        Fail("not a network game");
    }
    const Net::DirectMatch* match = Net::DirectMatch::Instance();
    if (match != nullptr && match->HasFailed())
    {
        Fail("network game failed (%s)", match->GetFailure().c_str());
    }
    return match != nullptr ? static_cast<int>(match->GetClientCount()) : 0;
}

// Host's step from gathering players to starting: allowed in the connect phase, once, with an
// installed match that hosts. It packs the description, the host's player and the joiners into one
// record for the match to start with.
void SetupScript::StartMultiplayer()
{
    RequireConnect();
    if (!IsNetworkGame())
    {
        Fail("can only be called in a network game");
    }
    Net::DirectMatch* match = Net::DirectMatch::Instance();
    if (match == nullptr || !match->IsHost())
    {
        Fail("can only be called by the host");
    }
    if (match->IsStarted())
    {
        Fail("the network game has started already");
    }
    Net::OnlineMatchRecord record;
    std::string error;
    const bool built =
        BuildOnlineMatch(m_gameInfo, match->GetLocalPlayer(), match->GetJoiners(), record, error);
    // Start is not reached when the record could not be built, so an incomplete record is not
    // passed on.
    if (!built || !match->Start(record))
    {
        Fail("unable to start the network game (%s)", error.c_str());
    }
}

bool SetupScript::IsHost()
{
    const Net::DirectMatch* match = Net::DirectMatch::Instance();
    return IsNetworkGame() && match != nullptr && match->IsHost();
}

// The plain opposite of IsHost, so it is also true in a local game or before a match is installed;
// check IsNetwork first.
bool SetupScript::IsRemote()
{
    return !IsHost();
}

// More than a query: the first call that finds the match ready also makes the session and fills in
// the description. Scripts are meant to repeat the call; false means not yet, and a failed match
// raises an error.
bool SetupScript::AllPlayersReady()
{
    Net::DirectMatch* match = Net::DirectMatch::Instance();
    if (!IsNetworkGame() || match == nullptr)
    {
        return false;
    }
    if (match->HasFailed())
    {
        Fail("network game failed (%s)", match->GetFailure().c_str());
    }
    if (!match->IsReady())
    {
        return false;
    }
    // An existing session means an earlier call has done the work below, so it is not done twice.
    if (match->GetSession() != nullptr)
    {
        return true;
    }
    // Every member is linked: the session starts and this machine's description becomes the
    // one of the online match.
    match->MakeSession();
    if (!ApplyOnlineMatch(m_gameInfo, *match->GetRecord(), 0))
    {
        Fail("the network game's match is not valid");
    }
    return true;
}

// Hands name, race and team to the network match and leaves m_gameInfo alone. The host's
// StartMultiplayer later reads its own entry through GetLocalPlayer, so this call has to come
// before it; after the start it is an error.
void SetupScript::UpdateLocalPlayerAndReadyUp(const char* name, const char* race, int team)
{
    if (*Text(name) == '\0')
    {
        Fail("invalid player name");
    }
    Net::DirectMatch* match = Net::DirectMatch::Instance();
    // A local game ignores the call, though an empty name has already been refused above.
    if (!IsNetworkGame() || match == nullptr)
    {
        return;
    }
    if (match->IsStarted())
    {
        Fail("can't change player after it has been set to ready");
    }
    match->SetLocalPlayer(base::Utf8ToUtf16(Text(name)), base::Utf8ToUtf16(Text(race)), team);
}

// Runs the text as Lua in the global state, not in the state this object's functions are bound to.
void SetupScript::SendConsole(const char* command)
{
    MTGlobalLua::RunString(Text(command), true);
}

void SetupScript::SetScriptIndex(int index)
{
    // The fixed text is 23 characters and the longest int, -2147483648, has 11, so 34 and the
    // terminator fit in 64. Index 3 gives "balance_script_index = 3".
    char command[64];
    std::snprintf(command, sizeof(command), "balance_script_index = %d", index);
    SendConsole(command);
}

// Account functions

bool SetupScript::Login(const char*, const char*)
{
    // Login checks the phase and then reports failure, without the trace that the other account
    // functions write.
    RequireBefore();
    return false;
}

bool SetupScript::Logout()
{
    TraceAccount();
    return false;
}

bool SetupScript::GetTerms()
{
    TraceAccount();
    return false;
}

int SetupScript::GetNumberOfProfiles()
{
    TraceAccount();
    return 0;
}

const char* SetupScript::GetProfile(int)
{
    TraceAccount();
    // Null stands for no profile, in line with GetNumberOfProfiles, which returns 0.
    return nullptr;
}

bool SetupScript::CreateAccount(const char*, const char*, const char*)
{
    TraceAccount();
    return false;
}

bool SetupScript::CreateProfile(const char*)
{
    TraceAccount();
    return false;
}

bool SetupScript::ValidateAccount(const char*, const char*)
{
    TraceAccount();
    return false;
}

int SetupScript::GetNumberOfSecretQuestions()
{
    TraceAccount();
    // Here -1 marks the failure, so it differs from an honest count of 0.
    return -1;
}

bool SetupScript::AddFriend(const char*)
{
    TraceAccount();
    return false;
}

bool SetupScript::RemoveFriend(const char*)
{
    TraceAccount();
    return false;
}

bool SetupScript::IgnorePlayer(const char*)
{
    TraceAccount();
    return false;
}

bool SetupScript::UnignorePlayer(const char*)
{
    TraceAccount();
    return false;
}

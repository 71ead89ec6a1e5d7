/*
 * Binds the set-up functions into the front end's script state and holds the checks they share.
 * Register prepares the libraries, binds each function to this object and then starts the chat
 * watch. Scenario lists are filled separately, and a name can be found only once its list is in
 * place. The Require and Check methods read the phase, the game type and the player slots; a
 * failed one throws through Fail, so the rest of the calling function does not run.
 */
#include "game/game/src/app/lua/setupscript.h"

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
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/game/src/app/lua/setupscriptcheck.h"
#include "game/game/src/app/onlinematch.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/velloc/binding/luabind.h"

namespace SetupScriptCheck
{
namespace
{
// Size of the whole error text: the 21 characters of the prefix leave 1003 bytes, so a message is
// cut after 1002 characters and its terminator.
constexpr size_t kMessageSize = 1024;
constexpr const char* kPrefix = "scripted front-end - ";
}  // namespace

// The script error of the interface: the prefix and the message in 1024 characters.
void Fail(const char* format, ...)
{
    char buffer[kMessageSize];
    const int prefix = std::snprintf(buffer, sizeof(buffer), "%s", kPrefix);
    va_list args;
    va_start(args, format);
    // Writes over the prefix's terminator, so both parts form one string; vsnprintf ends it within
    // the remaining size.
    std::vsnprintf(buffer + prefix, sizeof(buffer) - static_cast<size_t>(prefix), format, args);
    va_end(args);
    // Fail never returns normally. The checks below depend on this, as they have no return of
    // their own after calling it.
    throw LuaBinding::Exception(buffer);
}

// Turns a null text into the empty one, so that strlen and the name comparison below get a valid
// pointer.
const char* Text(const char* text)
{
    return text != nullptr ? text : "";
}
}  // namespace SetupScriptCheck

using SetupScriptCheck::Fail;
using SetupScriptCheck::Text;

SetupScript::SetupScript(GameInfo& gameInfo, GameRecorder* recorder)
    : m_gameInfo(gameInfo), m_recorder(recorder)
{
}

SetupScript::~SetupScript() = default;

// Clears each list before looking for a world, so lists of an earlier world do not survive when
// there is none now. The loop index is cast to the list's enumerator, so the enumerators must stay
// 0 to 4 in step with kListCount.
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
    // Replaces the whole list, which ends the validity of any pointer FindScenario gave into the
    // old one.
    m_lists[static_cast<size_t>(list)] = std::move(scenarios);
}

const std::vector<ScenarioInfo>& SetupScript::GetList(WorldManager::ScenarioList list) const
{
    return m_lists[static_cast<size_t>(list)];
}

// The result points into m_lists and holds only until that list is copied or set again. A null
// name is compared as the empty text.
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

bool SetupScript::IsNetworkGame() const
{
    // The multiplayer types form a bit mask, so one shared bit is enough to count as a network
    // game.
    return (m_gameInfo.GetGameType() & GameInfo::kMultiplayerTypes) != 0;
}

// Checks

void SetupScript::RequireBefore() const
{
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
    // Runs first so that a call in the Before phase gets its own message. Of the named phases,
    // none, initialised, connect and game started pass both tests.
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

void SetupScript::RequireNotSetUp(const char* message) const
{
    // Game type 0 means that no match has been chosen yet.
    if (m_gameInfo.GetGameType() != 0)
    {
        // The message goes in as an argument, not as the format, so a percent sign in it stays
        // plain text.
        Fail("%s", message);
    }
}

// With four players the indices 0 to 3 pass, while -1 and 4 raise the error.
void SetupScript::CheckIndex(int index)
{
    if (index < 0 || index >= GetPlayerCount())
    {
        Fail("invalid player index (%d)", index);
    }
}

// Expects an index that passed CheckIndex: the cast to size_t would turn -1 into a huge slot
// number.
void SetupScript::CheckLocal(int index)
{
    const GameInfo::PlayerKind kind = m_gameInfo.GetPlayer(static_cast<size_t>(index)).kind;
    if (kind != GameInfo::LocalHuman && kind != GameInfo::LocalComputer)
    {
        Fail("can only change local player");
    }
}

GameInfo::PlayerInfo* SetupScript::SlotToChange(int index, bool localOnly)
{
    RequireNotBeforeOrAfter();
    // Comes after the phase check and before the index check: in a network game a wrong phase
    // still raises an error, but a bad index does not. Callers must test for null before writing
    // to the slot.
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

void SetupScript::CheckPresent(int index, const char* what)
{
    const GameInfo::PlayerKind kind = m_gameInfo.GetPlayer(static_cast<size_t>(index)).kind;
    // Only open and closed slots count as missing; a slot of any other kind passes. The index must
    // have been checked before.
    if (kind == GameInfo::Open || kind == GameInfo::Closed)
    {
        Fail("requesting %s of missing player (%d)", what, index);
    }
}

uint32_t SetupScript::ParseOptionId(const char* option) const
{
    const char* text = Text(option);
    // Exactly four characters are required, since the loop below reads four and the id has room
    // for four bytes.
    if (std::strlen(text) != 4)
    {
        Fail("Invalid game option (%s)", text);
    }
    uint32_t id = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        // The first character ends in the highest byte: "ABCD" gives 0x41424344. The cast to
        // uint8_t keeps a character above 127 from being sign-extended over the bytes already
        // packed.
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
    // Has to follow the registration of the math library, which brings the two functions in.
    // Without them a script cannot draw numbers from Lua's own generator. The pop belongs inside
    // the branch, as it pairs with a push that succeeded.
    if (state.PushTable("math"))
    {
        state.SetNil("random");
        state.SetNil("randomseed");
        state.PopTable();
    }
    state.SetNumber("GAMETYPE_Skirmish", GT_SINGLEPLAYER_SKIRMISH);
    state.SetNumber("GAMETYPE_Multi", GT_MULTIPLAYER_SKIRMISH);

    // Each binding carries a plain pointer to this object, so the object must outlive every script
    // call. The handles are kept in m_bindings, and a second Register would add another full set
    // to it.
    auto bind = [&](const char* name, auto method)
    { m_bindings.push_back(LuaBinding::Bind(state, name, this, method)); };
    // The quoted name is what scripts call. The compiler checks only the member beside it, so
    // renaming a method leaves scripts working while changing the string breaks them.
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
    bind("SetGameQuickMatch", &SetupScript::SetGameQuickMatch);
    bind("SetGamePlayback", &SetupScript::SetGamePlayback);
    bind("SetGamePlaybackFromSave", &SetupScript::SetGamePlaybackFromSave);
    bind("SetupPerformanceTest", &SetupScript::SetupPerformanceTest);
    bind("Record", &SetupScript::Record);
    bind("SetGameOption", &SetupScript::SetGameOption);
    bind("SetOption", &SetupScript::SetOption);
    bind("GetOption", &SetupScript::GetOption);
    bind("SetGameDifficulty", &SetupScript::SetGameDifficulty);
    bind("AddWinCondition", &SetupScript::AddWinCondition);
    bind("SetRandomSeed", &SetupScript::SetRandomSeed);
    bind("GetRandomSeed", &SetupScript::GetRandomSeed);
    bind("SetScenarioScript", &SetupScript::SetScenarioScript);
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
    bind("OnlineReady", &SetupScript::OnlineReady);
    bind("PartyHost", &SetupScript::PartyHost);
    bind("PartyInvite", &SetupScript::PartyInvite);
    bind("PartyJoin", &SetupScript::PartyJoin);
    bind("PartyText", &SetupScript::PartyText);
    bind("PartyLeave", &SetupScript::PartyLeave);
    bind("PartyState", &SetupScript::PartyState);
    bind("PartyMemberCount", &SetupScript::PartyMemberCount);
    bind("PartyLinesHeard", &SetupScript::PartyLinesHeard);
    bind("QuickMatchStart", &SetupScript::QuickMatchStart);
    bind("QuickMatchStarted", &SetupScript::QuickMatchStarted);
    bind("VoiceSource", &SetupScript::VoiceSource);
    bind("VoiceHeardFrom", &SetupScript::VoiceHeardFrom);
    bind("NewsItemsRead", &SetupScript::NewsItemsRead);
    bind("ChatPlayersOnline", &SetupScript::ChatPlayersOnline);
    bind("ChatChannelsRead", &SetupScript::ChatChannelsRead);
    bind("ChatJoin", &SetupScript::ChatJoin);
    bind("ChatJoined", &SetupScript::ChatJoined);
    bind("ChatSay", &SetupScript::ChatSay);
    bind("ChatLinesHeard", &SetupScript::ChatLinesHeard);
    bind("ChatReport", &SetupScript::ChatReport);
    bind("ScriptSeconds", &SetupScript::ScriptSeconds);
    // Zero point for ScriptSeconds. The steady clock does not jump when the system time is
    // changed, so the scripts' waiting bounds hold.
    m_boundAt = std::chrono::steady_clock::now();
    WatchChat();
}

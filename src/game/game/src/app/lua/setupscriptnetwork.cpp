/*
 * Lets a set-up script ask about the game type, scenario and network state, ready the local player
 * and launch a network match. UpdateLocalPlayerAndReadyUp has to come before the start; the host
 * then calls StartMultiplayer, and AllPlayersReady can be polled until it answers true. On its
 * first success it writes the agreed match into m_gameInfo, and m_appliedStart keeps later polls
 * from doing so again. The account functions return fixed values, and all but Login trace that no
 * account handler is there.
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
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/setupscriptcheck.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/onlinematch.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/velloc/binding/luabind.h"

using SetupScriptCheck::Fail;
using SetupScriptCheck::Text;

namespace
{
void TraceAccount()
{
    dbTracef("SFE -- Online Testing Failure: AccountManagementHandler not initialized");
}
}  // namespace

// Network and session queries

int SetupScript::GetGameType()
{
    RequireNotBefore();
    return static_cast<int>(m_gameInfo.GetGameType());
}

// The pointer leads into m_text, which other string getters of this class overwrite, so it holds
// only until the next of them is called.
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

int SetupScript::GetClientCount()
{
    RequireNotBefore();
    if (!IsNetworkGame())
    {
        Fail("not a network game");
    }
    // A network game whose setup object does not exist yet counts 0 clients, while a failed one
    // raises an error, so a waiting script can tell "not yet" from "will not happen".
    const NetworkMatchSetup* setup = NetworkMatchSetup::Instance();
    if (setup != nullptr && setup->HasFailed())
    {
        Fail("network game failed (%s)", setup->GetFailure().c_str());
    }
    return setup != nullptr ? static_cast<int>(setup->GetClientCount()) : 0;
}

void SetupScript::StartMultiplayer()
{
    RequireConnect();
    if (!IsNetworkGame())
    {
        Fail("can only be called in a network game");
    }
    NetworkMatchSetup* setup = NetworkMatchSetup::Instance();
    // The null test comes first because the lines below use setup without testing it again; they
    // rely on Fail not returning.
    if (setup == nullptr || !setup->IsHost())
    {
        Fail("can only be called by the host");
    }
    if (setup->IsStarted())
    {
        Fail("the network game has started already");
    }
    // The host's own random seed goes into the start. AllPlayersReady takes the seed back out of
    // the record, not out of m_gameInfo.
    if (!setup->Start(m_gameInfo.GetRandomSeed()))
    {
        Fail("unable to start the network game");
    }
}

bool SetupScript::IsHost()
{
    const NetworkMatchSetup* setup = NetworkMatchSetup::Instance();
    return IsNetworkGame() && setup != nullptr && setup->IsHost();
}

bool SetupScript::IsRemote()
{
    // Plain negation of IsHost, so this is also true in a local game and before a network setup
    // exists.
    return !IsHost();
}

bool SetupScript::AllPlayersReady()
{
    NetworkMatchSetup* setup = NetworkMatchSetup::Instance();
    if (!IsNetworkGame() || setup == nullptr)
    {
        return false;
    }
    // Tested before m_appliedStart, so a network failure is still raised on polls made after the
    // match was applied.
    if (setup->HasFailed())
    {
        Fail("network game failed (%s)", setup->GetFailure().c_str());
    }
    if (!setup->IsReady())
    {
        return false;
    }
    // The match is applied once; applying it on each poll would overwrite changes made to
    // m_gameInfo since.
    if (m_appliedStart)
    {
        return true;
    }
    // Every machine holds the start: this machine's description becomes the match's.
    if (!ApplyOnlineMatch(m_gameInfo, setup->GetRecord()->randomSeed, 0))
    {
        Fail("the network game's match is not valid");
    }
    m_appliedStart = true;
    return true;
}

void SetupScript::UpdateLocalPlayerAndReadyUp(const char* name, const char* race, int team)
{
    // Checked ahead of the network test, so an empty name is an error in a local game too, where
    // the call otherwise does nothing.
    if (*Text(name) == '\0')
    {
        Fail("invalid player name");
    }
    NetworkMatchSetup* setup = NetworkMatchSetup::Instance();
    if (!IsNetworkGame() || setup == nullptr)
    {
        return;
    }
    if (setup->IsStarted())
    {
        Fail("can't change player after it has been set to ready");
    }
    // A logged-in player goes by its persona, a local-network player by the name given; the
    // race is the mod's race of that name (none for an unknown one) and the team is had by a
    // slot of it.
    NetworkMatchSetup::NameProgramLocalNetworkUser(base::Utf8ToUtf16(Text(name)));
    const ModSetup* mod = ModSetup::Instance();
    // 255 stands for "no race" here, whether the mod is absent, the name is empty or the mod does
    // not know it.
    uint8_t raceID = 255;
    if (mod != nullptr && *Text(race) != '\0')
    {
        const uint8_t found = mod->GetRaceIDByName(Text(race));
        raceID = found != ModSetup::kUnknownRace ? found : 255;
    }
    // The team has to fit a byte with 255 kept for "none": 3 passes as 3, while -1, 255 and 300
    // all become 255.
    setup->SetLocalPlayer(team >= 0 && team < 255 ? static_cast<uint8_t>(team) : 255, raceID);
}

void SetupScript::SendConsole(const char* command)
{
    // Console commands run any text in the application's own state: a set-up script may give
    // them only where the console itself exists.
    if (!LuaGame::IsDeveloper())
    {
        Fail("console commands need the developer mode");
    }
    MTGlobalLua::RunString(Text(command), true);
}

void SetupScript::SetScriptIndex(int index)
{
    // A fixed command: allowed outside the developer mode too.
    char command[64];
    // Only a formatted integer is inserted, so a script can add no text of its own: index 3 gives
    // "balance_script_index = 3". The longest int has 11 characters, 34 with the prefix, which
    // fits the buffer.
    std::snprintf(command, sizeof(command), "balance_script_index = %d", index);
    MTGlobalLua::RunString(command, true);
}

// Account functions

bool SetupScript::Login(const char*, const char*)
{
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
    // Unlike the profile count, which is 0 here, this answers -1, so a caller must not use it as a
    // size.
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

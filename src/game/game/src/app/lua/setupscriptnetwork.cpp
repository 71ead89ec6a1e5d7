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
#include "game/game/src/app/onlinematch.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/session/directmatch.h"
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
    const Net::DirectMatch* match = Net::DirectMatch::Instance();
    if (match != nullptr && match->HasFailed())
    {
        Fail("network game failed (%s)", match->GetFailure().c_str());
    }
    return match != nullptr ? static_cast<int>(match->GetClientCount()) : 0;
}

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

bool SetupScript::IsRemote()
{
    return !IsHost();
}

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

void SetupScript::UpdateLocalPlayerAndReadyUp(const char* name, const char* race, int team)
{
    if (*Text(name) == '\0')
    {
        Fail("invalid player name");
    }
    Net::DirectMatch* match = Net::DirectMatch::Instance();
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

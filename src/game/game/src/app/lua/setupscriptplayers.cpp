/*
 * Gives a set-up script access to the player profile, the local settings and the player slots held
 * in m_gameInfo. Each function first checks that the script is in a phase where the call is
 * allowed. Most slot setters get their slot from SlotToChange and do nothing when it returns null.
 * Local set-up and network set-up are kept apart: in a network game several queries answer with
 * neutral values and the team rules are left alone.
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

using SetupScriptCheck::Fail;
using SetupScriptCheck::Text;

// Profile and settings

void SetupScript::SetPlayerProfile(const char* name)
{
    RequireBefore();
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const std::u16string wide = base::Utf8ToUtf16(Text(name));
    if (profiles != nullptr)
    {
        for (size_t i = 0; i < profiles->GetProfileCount(); ++i)
        {
            // The script's spelling may differ in letter case; the profile is then selected by its
            // stored name.
            if (base::EqualsNoCase(base::Utf16ToUtf8(profiles->GetProfileName(i)), Text(name)))
            {
                profiles->SetCurrentProfile(profiles->GetProfileName(i));
                return;
            }
        }
    }
    // Reached when no name matches and also when there is no profile manager, with the same
    // message for both.
    Fail("requested profile doesn't exists '%s'", Text(name));
}

const char* SetupScript::GetPlayerProfile()
{
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    // Without a current profile the script gets an empty string, not null. The text lives in
    // m_text until the next getter that writes there.
    m_text = profile != nullptr ? base::Utf16ToUtf8(profile->GetName()) : std::string();
    return m_text.c_str();
}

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

void SetupScript::SetProfileOption(const char* table, const char* key, float value)
{
    RequireBefore();
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    // A profile has to be current before options can be set, so SetPlayerProfile comes first when
    // none is.
    if (profile == nullptr)
    {
        Fail("could not retrieve player profile, must set it first");
    }
    profile->SetFloat(Text(table), Text(key), value);
}

// Players

int SetupScript::GetPlayerCount()
{
    RequireNotBefore();
    return IsNetworkGame() ? 0 : static_cast<int>(m_gameInfo.GetPlayerCount());
}

int SetupScript::GetPlayerLocalIndex()
{
    RequireNotBefore();
    if (IsNetworkGame())
    {
        // -1 is also the answer when no slot holds a local human, so callers must test for it
        // before using the value as an index.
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
    // Scripts see a single kind of computer player: a remote one is reported as local, and other
    // kinds pass unchanged.
    return kind == GameInfo::RemoteComputer ? GameInfo::LocalComputer : kind;
}

const char* SetupScript::GetProfileName(int index)
{
    RequireNotBefore();
    CheckIndex(index);
    CheckPresent(index, "name");
    // This is the name in the player slot, not that of a saved profile.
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
    // Answered before the index is checked, so in a network game even an index out of range gives
    // false instead of an error.
    if (IsNetworkGame())
    {
        return false;
    }
    CheckIndex(index);
    CheckPresent(index, "ready");
    return m_gameInfo.GetPlayer(static_cast<size_t>(index)).ready;
}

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
    // Longer names are cut without an error; the limit counts UTF-16 units, not bytes of the
    // script's text.
    wide.resize(std::min(wide.size(), GameInfo::kMaxPlayerNameLength));
    m_gameInfo.GetPlayer(static_cast<size_t>(index)).name = wide;
}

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
    // An unknown race is no error: the slot gets the mod's first race and the trace names both.
    // Without a mod setup the id stays unknown and the name becomes empty.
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
        // setup cannot be null here, since a known id can only have come from it. The mod's own
        // spelling replaces the script's.
        raceName = setup->GetRaceName(raceId);
    }
    slot->raceName = raceName.substr(0, GameInfo::kMaxRaceNameLength);
    slot->raceId = raceId;
    // Comes after the race is stored, so that the loadout is refreshed for the new race and not
    // the old one.
    RefreshBastionLoadout(static_cast<size_t>(index));
}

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
    // An open slot has no player behind it, so its station address is cleared before the hero is
    // stored.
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

// Turns a slot into a local computer player but keeps its station address. A caller that wants the
// address gone must clear it first, as SetPlayerToAI does for an open slot.
void SetupScript::ResetToComputer(size_t index)
{
    // Read before the reset and put back after it, so the slot keeps its address whatever
    // ResetPlayer does to it.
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
    // Has to precede ResetToComputer, which would otherwise carry the open slot's address over to
    // the computer player.
    if (slot->kind == GameInfo::Open)
    {
        slot->stationAddress = 0;
    }
    ResetToComputer(static_cast<size_t>(index));
    RefreshBastionLoadout(static_cast<size_t>(index));
}

void SetupScript::SetPlayerReady(int index)
{
    GameInfo::PlayerInfo* slot = SlotToChange(index, true);
    if (slot == nullptr)
    {
        return;
    }
    // Ready is set once per slot; a second call is an error rather than a repeat without effect.
    if (slot->ready)
    {
        Fail("can't change player after it has been set to ready");
    }
    slot->ready = true;
}

void SetupScript::SetPlayerCustomization(int index, const char*)
{
    // The phase and index are checked, so wrong calls still raise errors, but the customization
    // argument is ignored.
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
    // The minimum applies only when switching on; switching off accepts any count.
    if (on && count < 2)
    {
        Fail("can't set auto-teams with a team count less than 2");
    }
    // A count of zero or less is passed as 0: with on false, -1 gives 0 instead of wrapping to
    // 4294967295.
    m_gameInfo.SetAutoTeams(on, count > 0 ? static_cast<uint32_t>(count) : 0);
}

void SetupScript::SetFreeForAll(bool on)
{
    RequireBefore();
    // In a network game the call is ignored without an error, so one script can serve both kinds
    // of game.
    if (!IsNetworkGame())
    {
        m_gameInfo.SetFreeForAll(on);
    }
}

void SetupScript::SetTeamsByRace(bool on)
{
    RequireBefore();
    if (!IsNetworkGame())
    {
        m_gameInfo.SetTeamsByRace(on);
    }
}

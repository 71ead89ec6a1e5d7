/*
 * Serves front-end screens with free functions for hosting a match and listing its players, for
 * asking questions through message and input boxes, and for recording seen videos in the player
 * profile. Hosting first gathers the application's state into a HostSources and then chooses the
 * match parameters from that struct, so a caller can also supply its own. Several functions come
 * as a pair, where the short form looks up the current object and passes it to the form that does
 * the work. The delegate of an open leave-the-lobby question is kept here between calls, since the
 * answer arrives after the asking function has returned.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/system.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/game/src/app/monitors/transitionmonitor.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/onlinematch.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace FEHelper
{
namespace
{
constexpr const char* kSeenVideos = "seen_videos";
constexpr const char* kSeenCount = "num_seen";
// Past "video_99" the keys take more digits. The count comes from a user file: a larger one
// is read as this many, so a damaged count cannot make every lookup scan for ever.
constexpr int32_t kMaxSeenVideos = 10000;
constexpr size_t kMaxVideoName = 260;   // a stored name this long or longer matches nothing
constexpr int32_t kWaitForMatchUp = 1;  // the monitor closes once nothing is pending

// The box is optional: without a front-end message-box manager nothing is shown and hosting
// carries on.
void ShowWaitBox()
{
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    if (boxes == nullptr)
    {
        return;
    }
    const LocString wait = Localizer::GetString(kHostWaitText);
    boxes->CreateMessageBox(wait, wait, 0, 0, {},
                            std::make_unique<WaitForMatchMonitor>(kWaitForMatchUp));
}

// The result points into `list` and is valid only as long as that vector is alive and unchanged.
// Null means no file name matched, which is also the usual outcome for an empty `name`.
const ScenarioInfo* FindScenario(const std::vector<ScenarioInfo>& list, const std::string& name)
{
    for (const ScenarioInfo& scenario : list)
    {
        if (base::EqualsNoCase(scenario.GetFileName(), name))
        {
            return &scenario;
        }
    }
    return nullptr;
}
}  // namespace

HostSources MakeHostSources()
{
    HostSources sources;
    GameApp* app = GameApp::Instance();
    if (app != nullptr)
    {
        // This points at the application's own description, not a copy, so HostGame sets the match
        // up in that object. Without an application it stays null, and HostGame fails at its
        // description check.
        sources.gameInfo = &app->GetGameInfo();
        // The map of the last match is the one the description still names.
        sources.lastPlayedMap = sources.gameInfo->GetScenarioInfo().GetFileName();
    }
    if (const WorldManager* world = WorldManager::Instance())
    {
        sources.scenarios = world->GetScenarios(WorldManager::ScenarioList::Multiplayer);
    }
    if (const PlayerProfile* profile = PlayerProfileMan::Current())
    {
        sources.haveProfile = true;
        sources.profileName = profile->GetName();
    }
    // Offline (no account service connected) a public match is hosted as a private one.
    sources.online = Net::GetAccountInterface().IsConnected();
    const BastionManager* bastion = BastionManager::Instance();
    sources.survivalActive = bastion != nullptr && bastion->IsActive();
    sources.port = GetNetworkMatchPort();
    return sources;
}

bool HostGame(int32_t kind)
{
    return HostGame(kind, MakeHostSources());
}

// The checks run in a fixed order: kind, scenario list, profile, description, then the network
// set-up. `choice` is written after the first three, so it is untouched when one of those fails,
// but filled when the description is missing or the network set-up fails.
bool HostGame(int32_t kind, const HostSources& sources, HostChoice* choice)
{
    if (kind < Host_Public || kind > Host_Campaign)
    {
        dbTracef("FE -- FEHelper::HostGame: no match kind %d", kind);
        return false;
    }
    if (sources.showWaitBox)
    {
        ShowWaitBox();
    }

    HostChoice chosen;
    if (kind == Host_Campaign)
    {
        // A campaign match needs the campaign network between the two machines.
        dbTracef("FE -- FEHelper::HostGame: campaign matches cannot be hosted yet");
        return false;
    }
    // The condition covers both tests: only a public match while online gets 0. A public match
    // hosted offline gets 1, the same as a private one.
    chosen.visibility = kind == Host_Public && sources.online ? 0 : 1;
    chosen.matchKind = sources.survivalActive ? 2 : 1;

    if (sources.scenarios.empty())
    {
        dbTracef("FE -- FEHelper::HostGame: no multiplayer scenario");
        return false;
    }
    // The pointer refers into `sources.scenarios`, which outlives the call to HostNetworkMatch
    // below. A last played map that is no longer in the list falls back to the first entry, which
    // exists because an empty list was refused above.
    const ScenarioInfo* scenario = FindScenario(sources.scenarios, sources.lastPlayedMap);
    if (scenario == nullptr)
    {
        scenario = &sources.scenarios.front();
    }
    chosen.scenario = scenario->GetFileName();
    dbTracef("FE -- FEHelper::HostGame: Last played map: \"%s\"", chosen.scenario.c_str());

    if (!sources.haveProfile)
    {
        dbTracef("FE -- FEHelper::HostGame: no player profile");
        return false;
    }
    LocString title;
    Localizer::FormatText(title, kMatchTitleText, std::u16string_view(sources.profileName));
    // A title given by the caller wins over the formatted one. If both come out empty, the bare
    // profile name is used.
    chosen.title = sources.title.empty() ? title.GetText() : sources.title;
    if (chosen.title.empty())
    {
        chosen.title = sources.profileName;
    }
    chosen.maxPlayers = kMaxPlayers;
    if (choice != nullptr)
    {
        *choice = chosen;
    }

    if (sources.gameInfo == nullptr)
    {
        dbTracef("FE -- FEHelper::HostGame: no match description");
        return false;
    }
    std::string error;
    if (!HostNetworkMatch(*sources.gameInfo, *scenario, sources.profileName, chosen.title,
                          sources.port, error))
    {
        dbTracef("FE -- FEHelper::HostGame: %s", error.c_str());
        return false;
    }
    // The host plays the race the mod gives first until the lobby changes it; its team is
    // its slot's.
    dbTracef("FE -- FEHelper::HostGame: hosting \"%s\" on port %u (visibility %d, kind %d)",
             chosen.scenario.c_str(), static_cast<unsigned>(sources.port), chosen.visibility,
             chosen.matchKind);
    return true;
}

bool GetHostedPlayers(std::vector<HostedPlayer>& out, std::string* error)
{
    out.clear();
    const NetworkMatchSetup* setup = NetworkMatchSetup::Instance();
    if (setup == nullptr)
    {
        if (error != nullptr)
        {
            *error = "no match is hosted";
        }
        return false;
    }
    return GetHostedPlayers(*setup, out, error);
}

// Three things must hold before the slots are read: this machine is the host, a description exists
// and the host is seated. The list is cleared first, so a failure never leaves players from an
// earlier call in it.
bool GetHostedPlayers(const NetworkMatchSetup& setup, std::vector<HostedPlayer>& out,
                      std::string* error)
{
    out.clear();
    const Net::MatchInfo* info = setup.GetDescription();
    if (!setup.IsHost() || info == nullptr || !setup.IsSeated())
    {
        if (error != nullptr)
        {
            *error = "this machine does not host the match";
        }
        return false;
    }
    const ModSetup* mod = ModSetup::Instance();
    const uint64_t local = setup.GetLocalUser();
    // The host's slot first, then the others in slot order.
    std::vector<const Net::MatchSlotInfo*> seats;
    for (const Net::MatchSlotInfo& slot : info->slots)
    {
        // Slots that hold no player, or a player without a user id, are not listed.
        if (slot.status != Net::kSlotPlayer || slot.userID == 0)
        {
            continue;
        }
        // The local user's slot goes to the front and each other slot to the end. With slots for
        // users 7, 5 and 9 where 5 is local, the list grows as 7, then 5 7, then 5 7 9.
        seats.insert(slot.userID == local ? seats.begin() : seats.end(), &slot);
    }
    for (const Net::MatchSlotInfo* slot : seats)
    {
        HostedPlayer player;
        player.name = slot->name;
        player.team = slot->teamID;
        player.local = slot->userID == local;
        // A race the mod does not know (none chosen yet) is the mod's first.
        player.raceId = slot->raceID;
        // Without a mod, or with one that has no races, the slot's race id is kept as it is and
        // the race name stays empty.
        if (mod != nullptr && mod->GetRaceCount() > 0)
        {
            bool known = false;
            for (size_t index = 0; index < mod->GetRaceCount() && !known; ++index)
            {
                known = mod->GetRaceIDAt(index) == slot->raceID;
            }
            player.raceId = known ? slot->raceID : mod->GetRaceIDAt(0);
            player.raceName = mod->GetRaceName(player.raceId);
        }
        out.push_back(std::move(player));
    }
    return true;
}

namespace
{
// The open leave-the-lobby question.
struct LeaveQuestion
{
    LeaveDelegate leave;
    void OnAnswer(int32_t, int32_t answer)
    {
        // The delegate is copied and cleared before it is called. If the call opens another
        // question, the new delegate is therefore not wiped afterwards, and a second answer to the
        // same question finds nothing to call.
        const LeaveDelegate call = leave;
        leave.clear();
        if (answer != 2 && !call.empty())
        {
            call();
        }
    }
};
// The message box keeps a delegate bound to this object's address and may answer long after
// ConfirmLeaveLobby has returned, so the object must have static lifetime.
LeaveQuestion g_leaveQuestion;
}  // namespace

// False means that the question is open and `leave` may still be called later, not that leaving
// was refused. A caller must not leave on its own in that case.
bool ConfirmLeaveLobby(size_t playerCount, LeaveDelegate leave)
{
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    if (playerCount <= 1 || boxes == nullptr)
    {
        // Drops the delegate of an earlier question, so a late answer to that box cannot trigger
        // leaving a second time.
        g_leaveQuestion.leave.clear();
        if (!leave.empty())
        {
            leave();
        }
        return true;
    }
    g_leaveQuestion.leave = leave;
    boxes->CreateMessageBox(
        Localizer::GetString(kLeaveLobbyTitle), Localizer::GetString(kLeaveLobbyText), 1, 2,
        MessageBoxManager::ResultDelegate(&g_leaveQuestion, &LeaveQuestion::OnAnswer), nullptr);
    return false;
}

void OnNoCampaignSaveClosed(int32_t, int32_t)
{
    CampaignManager::Destroy();
    PlayFrontEndSound(1);
    PlayFrontEndSound(17);
    TransitionBackToScreen(kCampaignSaveSelectionScreen, nullptr);
}

int32_t ShowSchemeNameBox(bool canSave, int32_t reason, InputBoxManager::ResultDelegate answer,
                          InputBoxManager* inputs, MessageBoxManager* boxes)
{
    // This test comes before the check of `reason`, so an unsavable scheme gets its box even with
    // a reason outside 0 and 1. `answer` is not called on this path.
    if (!canSave)
    {
        if (boxes == nullptr)
        {
            boxes = MessageBoxManager::GetFrontEnd();
        }
        if (boxes == nullptr)
        {
            return 0;
        }
        boxes->CreateSimpleMessageBox(Localizer::GetString(9110397), Localizer::GetString(9110398),
                                      1, 0);
        return 1;
    }
    if (inputs == nullptr)
    {
        inputs = GetFrontEndInputBox();
    }
    if (reason < 0 || reason > 1)
    {
        dbTracef("FE -- ShowSchemeNameBox: no text for reason %d", reason);
        return 0;
    }
    // An input box that is already open keeps its own question and delegate; the new request is
    // dropped with 0.
    if (inputs == nullptr || inputs->IsShown())
    {
        return 0;
    }
    const uint32_t text = reason == 0 ? 9110077u : 9110560u;
    inputs->Show(Localizer::GetString(9110396), Localizer::GetString(text), kSchemeNameLimit,
                 answer);
    return 2;
}

// Removes the first entry equal to `boxId`; a duplicate further on would stay.
void OnHardwareWarningClosed(std::vector<int32_t>& openBoxes, int32_t boxId)
{
    const auto found = std::find(openBoxes.begin(), openBoxes.end(), boxId);
    if (found != openBoxes.end())
    {
        openBoxes.erase(found);
    }
}

// The record belongs to the application, so the caller must not delete it or keep the pointer
// beyond the application's life.
GameApp::GameExitInfo* GetAppGameExitInfo()
{
    GameApp* app = GameApp::Instance();
    return app != nullptr ? &app->GetGameExitInfo() : nullptr;
}

// The physical count decides first, and the logical count matters only below two physical
// processors. For example, 4 physical give 3, 2 physical with 8 logical give 2, and 1 physical
// with 2 logical gives 1.
int32_t ProcessorClass(int32_t physicalCount, int32_t logicalCount)
{
    if (physicalCount > 3)
    {
        return 3;
    }
    if (physicalCount >= 2)
    {
        return 2;
    }
    return logicalCount > 1 ? 1 : 0;
}

int32_t ProcessorClass()
{
    return ProcessorClass(Plat::GetPhysicalProcessorCount(), Plat::GetLogicalProcessorCount());
}

namespace
{
// The number of seen videos the profile lists (0 when absent or not a count).
int32_t SeenVideoCount(const PlayerProfile& profile)
{
    int32_t count = 0;
    // A stored count of -3 is read as 0 and one of 12000 as 10000, so callers can use the result
    // as a loop bound without checking it again.
    if (!profile.ReadSettingInt(kSeenVideos, kSeenCount, count) || count < 0)
    {
        return 0;
    }
    return std::min(count, kMaxSeenVideos);
}

std::string SeenVideoKey(int32_t index)
{
    // The width of two is a minimum, so index 5 gives "video_05" and index 100 gives "video_100".
    // The buffer has room for any int32_t after the prefix.
    char key[24];
    std::snprintf(key, sizeof(key), "video_%02d", index);
    return key;
}

bool IsListed(const PlayerProfile& profile, int32_t count, const char* movieName)
{
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        // An entry that is missing or too long is skipped rather than ending the search, so a gap
        // in the list does not hide the names after it.
        if (profile.ReadSettingString(kSeenVideos, SeenVideoKey(i).c_str(), name) &&
            name.size() < kMaxVideoName && base::EqualsNoCase(name, movieName))
        {
            return true;
        }
    }
    return false;
}
}  // namespace

bool IsVideoSeen(const PlayerProfile* profile, const char* movieName)
{
    if (profile == nullptr || movieName == nullptr || *movieName == '\0')
    {
        return false;
    }
    return IsListed(*profile, SeenVideoCount(*profile), movieName);
}

bool IsVideoSeen(const char* movieName)
{
    return IsVideoSeen(PlayerProfileMan::Current(), movieName);
}

// Changes only the profile object; saving is left to the caller, as the overload for the current
// profile does.
bool MarkVideoSeen(PlayerProfile* profile, const char* movieName)
{
    // Overlong names are refused because IsListed never matches them: such a video would be added
    // again at every call.
    if (profile == nullptr || movieName == nullptr || *movieName == '\0' ||
        std::strlen(movieName) >= kMaxVideoName)
    {
        return false;
    }
    const int32_t count = SeenVideoCount(*profile);
    if (IsListed(*profile, count, movieName))
    {
        return false;
    }
    // An entry past this limit would never be looked up, because SeenVideoCount caps the count at
    // the same value.
    if (count >= kMaxSeenVideos)
    {
        dbTracef("FE -- The seen-videos list is full; '%s' is not recorded", movieName);
        return false;
    }
    // Keys count from 0, so the old count is the first free index. With 3 videos listed, the new
    // name goes under "video_03" and the count becomes 4.
    profile->SetSettingString(kSeenVideos, SeenVideoKey(count).c_str(), movieName);
    profile->SetSettingInt(kSeenVideos, kSeenCount, count + 1);
    return true;
}

bool MarkVideoSeen(const char* movieName)
{
    PlayerProfile* profile = PlayerProfileMan::Current();
    // A null profile makes this call return false, so `profile` is known to be non-null at the
    // save below. An unchanged profile is not saved.
    if (!MarkVideoSeen(profile, movieName))
    {
        return false;
    }
    profile->Save();
    return true;
}
void ReplaySlotEntry::Reset()
{
    name.clear();
    kind = 0;
    userId = 0;
    value = 255;
}

void ReplaySlotEntry::Fill(int32_t playerKind, uint64_t playerUserId, std::u16string playerName,
                           uint8_t playerValue)
{
    // Resetting first matters when an entry is reused: filling it with kind 1 after kind 0 must
    // not keep the earlier player's user id.
    Reset();
    kind = playerKind;
    name = std::move(playerName);
    value = playerValue;
    if (playerKind == 0 || playerKind == 3)
    {
        userId = playerUserId;
    }
}

bool ShouldHideChatFrom(uint64_t userId, bool /*localPlays*/)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::VoiceInterface* voice = network != nullptr ? network->GetVoiceInterface() : nullptr;
    // Without a network manager or a voice interface there is no mute state to ask, and the chat
    // is shown. Only the state 1 hides it.
    return voice != nullptr && voice->GetMuteState(userId) == 1;
}
}  // namespace FEHelper

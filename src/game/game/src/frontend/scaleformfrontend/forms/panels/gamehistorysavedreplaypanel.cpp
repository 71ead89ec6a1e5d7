/*
 * Lists the saved replays and acts on the one the user picks, always through an index into
 * m_replays that the movie sends back as text. A click stores the index in m_selectedReplay, sorts
 * the replay's players into m_teams and sends them one by one, while m_shownPlayers notes the user
 * id behind each sent player so that a name click can be traced back. The load button and the
 * delete question act on the stored selection; a double-click stores and plays in one step.
 * Rebuilding the list changes what an index means, so a successful delete also drops the
 * selection.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorysavedreplaypanel.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filepathhdraw.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryhelpers.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
constexpr int32_t kClickSound = 2;
constexpr int32_t kJumpSound = 14;

constexpr size_t kMaxPathLength = 259;  // of the 260-character path buffer

// The file's last write time in seconds; 0 when it cannot be had (such files sort last). A
// longer path is not cut to fit, which would read the time of some other file.
int64_t ReplayFileTime(const std::string& path)
{
    if (path.size() > kMaxPathLength)
    {
        return 0;
    }
    std::string disk = path;
    int64_t seconds = 0;
    // An alias such as "playback:" has to be turned into a disk path before the raw time query;
    // both steps work on the copy. A failure in either gives 0.
    if (!fs::FilePath::ConvertFromAlias(disk) ||
        !fs::FilePathHDRaw::UnaliasedFileTime(disk, seconds))
    {
        return 0;
    }
    return seconds;
}

bool IsFreeForAllMap(const ScenarioInfo& scenario)
{
    return scenario.GetFolderKind() == ScenarioInfo::kFolderFreeForAll;
}

bool OnlineServicesAvailable()
{
    return Net::GetAccountInterface().IsConnected();
}
}  // namespace

GameHistorySavedReplayPanel::GameHistorySavedReplayPanel(SFMovie* movie) : BaseForm(movie) {}

GameHistorySavedReplayPanel::~GameHistorySavedReplayPanel() = default;

void GameHistorySavedReplayPanel::Initialize(const ChildRequest& /*request*/)
{
    using Handler = void (GameHistorySavedReplayPanel::*)(const char*);
    // The handlers share one signature, so one table and one loop bind them all. A new movie event
    // needs a row here and a handler taking the movie's text.
    static constexpr std::pair<const char*, Handler> kEvents[] = {
        {"OnEntryClick", &GameHistorySavedReplayPanel::OnEntryClick},
        {"OnEntryDoubleClick", &GameHistorySavedReplayPanel::OnEntryDoubleClick},
        {"OnClickLoadReplay", &GameHistorySavedReplayPanel::OnClickLoadReplay},
        {"OnClickDeleteReplay", &GameHistorySavedReplayPanel::OnClickDeleteReplay},
        {"OnClickPlayerName", &GameHistorySavedReplayPanel::OnClickPlayerName},
    };
    for (const auto& [event, handler] : kEvents)
    {
        m_screen.Bind(event, fastdelegate::MakeDelegate(this, handler));
    }
    m_screen.Show();
    Receive_PopulateReplayList();
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->SetLobbyOpen(false);
    }
}

// ---------------------------------------------------------------------------------------------
// The list

void GameHistorySavedReplayPanel::ListSavedReplays(std::vector<ReplayListEntry>& out)
{
    BuildReplayList(out);
    // NewerFirst asks the disk for both file times at each comparison; no time is kept between
    // comparisons or stored in the entries.
    std::stable_sort(out.begin(), out.end(), &GameHistorySavedReplayPanel::NewerFirst);
}

bool GameHistorySavedReplayPanel::NewerFirst(const ReplayListEntry& a, const ReplayListEntry& b)
{
    // The swapped operands give descending order: with a at 200 and b at 100, 100 < 200 is true
    // and a comes first. The comparison must stay strict, since two files at 0 have to compare
    // false both ways for the sort to be valid.
    return ReplayFileTime(b.filePath) < ReplayFileTime(a.filePath);
}

void GameHistorySavedReplayPanel::GetGameTypeLabel(const ReplayListEntry& replay, LocString& out)
{
    uint32_t id = 0;
    // The map's kind is tested before its size, so a free-for-all map for six players gets the
    // free-for-all text and not the six-player one.
    if (IsFreeForAllMap(replay.scenario))
    {
        id = kTypeFreeForAll;
    }
    else
    {
        switch (replay.scenario.GetMaxPlayers())
        {
            case 2:
                id = kTypeTwoPlayers;
                break;
            case 4:
                id = kTypeFourPlayers;
                break;
            case 6:
                id = kTypeSixPlayers;
                break;
            case 8:
                id = kTypeEightPlayers;
                break;
            default:
                break;
        }
    }
    out = Localizer::GetString(id);  // id 0: the empty text
}

void GameHistorySavedReplayPanel::Receive_PopulateReplayList()
{
    ListSavedReplays(m_replays);
    // Three texts per replay; the texts live until the call is made.
    std::vector<std::u16string> texts;
    texts.reserve(3 * m_replays.size());
    LocString label;
    for (const ReplayListEntry& replay : m_replays)
    {
        // The order of the three texts is the row layout of the call: session name, date, game
        // type. Two replays give six values, and the second replay starts at value 3.
        texts.push_back(replay.sessionName);
        texts.push_back(replay.dateText);
        GetGameTypeLabel(replay, label);
        texts.push_back(label.GetText());
    }
    std::vector<GFxValue> args;
    args.reserve(texts.size());
    // The pointers are taken only once the texts are complete, so no later push_back can move a
    // string that an argument was made from.
    for (const std::u16string& text : texts)
    {
        args.push_back(GFxValue::MakeStringW(text.c_str()));
    }
    SFCallInvoke(m_screen.GetMovie(), "Receive_PopulateReplayList", args);
    dbTracef("FE -- Saved replays listed: %zu", m_replays.size());
}

// ---------------------------------------------------------------------------------------------
// Selection

bool GameHistorySavedReplayPanel::IsValidIndex(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_replays.size();
}

void GameHistorySavedReplayPanel::OnEntryClick(const char* text)
{
    int32_t index = 0;
    // Text that gives no index leaves the selection, the shown players and the sound untouched.
    if (!GameHistory::ReadEntryIndex(text, index))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    SelectEntry(index);
}

void GameHistorySavedReplayPanel::SelectEntry(int32_t index)
{
    // The index is stored before it is checked, so one outside the list still replaces the old
    // selection. PlayReplay, DeleteReplay and OnClickPlayerName therefore test it again with
    // IsValidIndex.
    m_selectedReplay = index;
    bool freeForAll = false;
    if (IsValidIndex(index))
    {
        const ReplayListEntry& replay = m_replays[static_cast<size_t>(index)];
        dbTracef("FE -- Saved replay %d selected: %s (map %s)", index, replay.filePath.c_str(),
                 replay.scenario.GetFileName().c_str());
        SendMapInfo(replay);
        FillTeams(replay);
        freeForAll = IsFreeForAllMap(replay.scenario);
        SFCallInvoke(m_screen.GetMovie(), "Receive_FreeForAllSetup",
                     {GFxValue::MakeBool(freeForAll)});
    }
    // Outside the list the team lists of the last click are sent again, as two teams.
    m_shownPlayers.clear();
    // Only a free-for-all map has all six lists sent. On other maps FillTeams may still have put
    // players into lists 2 to 5; they stay in m_teams but are not sent.
    const int32_t teams = freeForAll ? kTeamCount : 2;
    for (int32_t team = 0; team < teams; ++team)
    {
        for (const SlotRecord& slot : m_teams[static_cast<size_t>(team)])
        {
            SendSlot(team, slot);
        }
    }
}

void GameHistorySavedReplayPanel::SendMapInfo(const ReplayListEntry& replay)
{
    m_mapName = replay.scenario.GetName();
    std::string picture;
    // Without a thumbnail the call carries the name alone, with no picture argument at all.
    if (GetMapThumbnailPath(picture, replay.scenario))
    {
        const std::string url = "img://" + picture;
        SFCallInvoke(m_screen.GetMovie(), "Receive_MapInfo",
                     {GFxValue::MakeStringW(m_mapName.c_str()), GFxValue::MakeString(url.c_str())});
    }
    else
    {
        SFCallInvoke(m_screen.GetMovie(), "Receive_MapInfo",
                     {GFxValue::MakeStringW(m_mapName.c_str())});
    }
}

void GameHistorySavedReplayPanel::FillTeams(const ReplayListEntry& replay)
{
    for (TeamList& team : m_teams)
    {
        team.clear();
    }
    // A negative player count is raised to 0 before the cast, which would otherwise turn it into a
    // huge size. The smaller of count and slots wins: a count of 3 with 8 slots reads 3, and a
    // count of 8 with 2 slots reads 2.
    const size_t count =
        std::min(static_cast<size_t>(std::max(replay.playerCount, 0)), replay.slots.size());
    for (size_t i = 0; i < count; ++i)
    {
        const ReplayListEntry::Slot& player = replay.slots[i];
        SlotRecord slot;
        slot.name = player.name;
        slot.raceId = player.raceId;
        switch (player.kind)
        {
            case GameInfo::LocalHuman:
            case GameInfo::RemoteHuman:
                slot.number = player.onlineLevel;
                slot.userId = player.userId;
                break;
            case GameInfo::LocalComputer:
            case GameInfo::RemoteComputer:
                break;  // number 0, no user
            default:
                // Inside the switch this continues the surrounding for loop, so the record is
                // dropped before it reaches a team.
                continue;  // observers and open or closed slots are not shown
        }
        // A team index beyond the six lists names no team the screen shows.
        if (player.team < static_cast<uint32_t>(kTeamCount))
        {
            m_teams[player.team].push_back(std::move(slot));
        }
    }
}

void GameHistorySavedReplayPanel::SendSlot(int32_t team, const SlotRecord& slot)
{
    const std::string race = FEHelpers::HeroListSource::Instance().GetRaceName(slot.raceId);
    // Leaving before the push_back at the end keeps m_shownPlayers in step with what the movie
    // received: a player who is not sent takes no position.
    if (race.empty())
    {
        return;  // a race id of no race blueprint
    }
    std::u16string raceName;
    FEHelpers::HeroListSource::Instance().GetRaceDisplayName(slot.raceId, raceName);
    // The flag needs both a user id and a connection, so a computer player is never marked as
    // online.
    const bool online = slot.userId != 0 && OnlineServicesAvailable();
    SFCallInvoke(m_screen.GetMovie(), "Receive_PopulateSlot",
                 {GFxValue::MakeNumber(team), GFxValue::MakeNumber(slot.number),
                  GFxValue::MakeStringW(slot.name.c_str()), GFxValue::MakeBool(online),
                  GFxValue::MakeStringW(raceName.c_str()),
                  GFxValue::MakeNumber(static_cast<double>(m_shownPlayers.size()))});
    // The size sent as the last argument is the position this id now takes. The first player is
    // sent with 0 and stored at 0, the next with 1, and OnClickPlayerName looks the id up by that
    // number. Computer players store 0 to hold their place.
    m_shownPlayers.push_back(slot.userId);
}

// ---------------------------------------------------------------------------------------------
// Playing and deleting

void GameHistorySavedReplayPanel::OnEntryDoubleClick(const char* text)
{
    int32_t index = 0;
    if (!GameHistory::ReadEntryIndex(text, index))
    {
        return;
    }
    // Only the index is stored here. The map and the players are not sent again, so m_teams and
    // m_shownPlayers still come from the last SelectEntry.
    m_selectedReplay = index;
    PlayReplay(index);
}

void GameHistorySavedReplayPanel::OnClickLoadReplay(const char* /*text*/)
{
    if (FEHelper::IgnoredForMessageBox("GameHistorySavedReplayPanel", "OnClickLoadReplay"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    PlayReplay(m_selectedReplay);
}

bool GameHistorySavedReplayPanel::PlayReplay(int32_t index)
{
    if (!IsValidIndex(index))
    {
        return false;
    }
    const std::string& path = m_replays[static_cast<size_t>(index)].filePath;
    // An empty refusal means the replay may be played. The path is checked first, and
    // ExplainReplayRefusal is asked only about a path that passed.
    const std::string refusal = IsSavedReplayPath(path) ? ExplainReplayRefusal(path)
                                                        : std::string("not a saved replay's name");
    if (!refusal.empty())
    {
        dbTracef("GameHistorySavedReplayPanel::PlayReplay - %s: %s", path.c_str(), refusal.c_str());
        ShowFailureMessage();
        return false;
    }
    MonitorServices& services = MonitorServices::Instance();
    // The sound is requested before playback, so it also plays when StartPlayback then fails and
    // the failure message follows.
    services.PlayFrontEndSound(kJumpSound);
    if (!services.StartPlayback(path))
    {
        dbTracef("GameHistorySavedReplayPanel::PlayReplay - the replay %s did not start",
                 path.c_str());
        ShowFailureMessage();
        return false;
    }
    dbTracef("FE -- Saved replay %s played from the list", path.c_str());
    return true;
}

void GameHistorySavedReplayPanel::OnClickDeleteReplay(const char* /*text*/)
{
    // Without a selection the function ends before the message box check is made.
    if (m_selectedReplay == kNoSelection ||
        FEHelper::IgnoredForMessageBox("GameHistorySavedReplayPanel", "OnClickDeleteReplay"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // The question does not carry the replay's index. OnDeleteAnswer takes m_selectedReplay as it
    // stands when the answer comes.
    m_deleteQuestion.Open(
        kDeleteTitle, kDeleteText, 1, 2,
        fastdelegate::MakeDelegate(this, &GameHistorySavedReplayPanel::OnDeleteAnswer));
}

void GameHistorySavedReplayPanel::OnDeleteAnswer(int32_t /*boxId*/, int32_t answer)
{
    m_deleteQuestion.Answered();
    if (answer == 2)
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    DeleteReplay(m_selectedReplay);
}

bool GameHistorySavedReplayPanel::DeleteReplay(int32_t index)
{
    if (m_selectedReplay == kNoSelection || !IsValidIndex(index))
    {
        return false;
    }
    // The reference points into m_replays, so it must not be used after the list is rebuilt below.
    const std::string& path = m_replays[static_cast<size_t>(index)].filePath;
    // The name is checked before the removal, so RemoveFile is never reached for a path that fails
    // IsSavedReplayPath.
    if (!IsSavedReplayPath(path) || !fs::FilePath::RemoveFile(path))
    {
        dbTracef("GameHistorySavedReplayPanel::DeleteReplay - %s was not removed", path.c_str());
        ShowFailureMessage();
        return false;
    }
    Receive_PopulateReplayList();
    // After the rebuild the old index would name another replay: deleting entry 1 of three moves
    // the former entry 2 to 1. Clearing the selection keeps a second delete from hitting that one.
    m_selectedReplay = kNoSelection;
    return true;
}

void GameHistorySavedReplayPanel::ShowFailureMessage()
{
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        boxes->CreateSimpleMessageBox(Localizer::GetString(kFailureTitle),
                                      Localizer::GetString(kFailureText), 3, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Players

void GameHistorySavedReplayPanel::OnClickPlayerName(const char* text)
{
    if (!OnlineServicesAvailable())
    {
        return;
    }
    int32_t position = 0;
    // The position is checked against the shown players and the selection against the list,
    // because the two are set separately and either can be out of range alone.
    if (!GameHistory::ParseSlotIndex(text, position) || position < 0 ||
        static_cast<size_t>(position) >= m_shownPlayers.size() || !IsValidIndex(m_selectedReplay))
    {
        return;
    }
    const uint64_t userId = m_shownPlayers[static_cast<size_t>(position)];
    // This return also protects the search below, where an id of 0 would match the first slot
    // without a user.
    if (userId == 0)
    {
        return;  // a computer player: no user to show
    }
    const ReplayListEntry& replay = m_replays[static_cast<size_t>(m_selectedReplay)];
    // The same limit as in FillTeams, so the search covers the slots the shown players were taken
    // from.
    const size_t count =
        std::min(static_cast<size_t>(std::max(replay.playerCount, 0)), replay.slots.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (replay.slots[i].userId == userId)
        {
            GameHistory::ShowUserPopup(*this, replay.slots[i].name, userId, -1);
            return;
        }
    }
}

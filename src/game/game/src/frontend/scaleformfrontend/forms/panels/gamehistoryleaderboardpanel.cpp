/*
 * Turns the player's choice of board, filter, sort column and page into one leaderboard request,
 * and its answer into rows for the movie. Initialize, the drop-downs, the headers and the paging
 * buttons set the state members and then call RequestLeaderboard, which stores the id of the
 * request. OnLeaderboardEvent accepts only the answer with that id, rebuilds the rows, sends them
 * and refreshes the paging buttons. Row clicks come back as indexes into those same row lists, so
 * the lists must keep the order in which they were sent.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryleaderboardpanel.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryhelpers.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
constexpr int32_t kClickSound = 2;
// The ranked boards' kinds by sort column: true skill, wins, winning streak.
constexpr int32_t kBoardKindOfColumn[] = {0, 2, 1};
// Ranks asked for around the local user: the page centred on him.
constexpr int32_t kAroundUserFirst = -(GameHistoryLeaderboardPanel::kPageSize / 2);
// With a page of 50 the offsets run from -25 to 24, which makes 50 places counting offset 0.
constexpr int32_t kAroundUserLast = GameHistoryLeaderboardPanel::kPageSize / 2 - 1;

// An entry may carry fewer details than were asked for; a missing one reads as 0 instead of
// running past the end.
int32_t Detail(const Net::LeaderboardEntry& entry, size_t index)
{
    return index < entry.details.size() ? entry.details[index] : 0;
}

// Detail 0 marks the layout of an entry, and only layout 1 is understood here. An entry without
// details reads 0 and is left out.
bool IsRow(const Net::LeaderboardEntry& entry)
{
    return Detail(entry, 0) == 1;
}

// The position of `value` in the list; -1 when it is not there.
template <size_t N>
int32_t PositionOf(const std::array<GameHistoryLeaderboardPanel::ListEntry, N>& list, int32_t value)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (list[i].value == value)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The texts keep the order of the list, because the movie reports a choice as a position and
// OnSelectDropDownItem uses that position as an index into the same array.
template <size_t N>
std::vector<FEHelper::DropDownEntry> DropDownTexts(
    const std::array<GameHistoryLeaderboardPanel::ListEntry, N>& list)
{
    std::vector<FEHelper::DropDownEntry> entries;
    entries.reserve(N);
    for (const GameHistoryLeaderboardPanel::ListEntry& entry : list)
    {
        entries.push_back({Localizer::GetString(entry.textId).GetText(), {}});
    }
    return entries;
}

// Null without a profile manager, so callers check one pointer for both cases.
PlayerProfile* CurrentProfile()
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}
}  // namespace

GameHistoryLeaderboardPanel::GameHistoryLeaderboardPanel(SFMovie* movie) : BaseForm(movie) {}

GameHistoryLeaderboardPanel::~GameHistoryLeaderboardPanel() = default;

void GameHistoryLeaderboardPanel::Initialize(const ChildRequest& request)
{
    // The cast gives null both for missing init data and for data of another type; either opens
    // the panel on match type 0.
    const auto* init = dynamic_cast<const InitData*>(request.initData.get());
    m_matchType = init != nullptr ? init->matchType : 0;
    using Handler = void (GameHistoryLeaderboardPanel::*)(const char*);
    static constexpr std::pair<const char*, Handler> kEvents[] = {
        {"OnSelectDropDownItem", &GameHistoryLeaderboardPanel::OnSelectDropDownItem},
        {"OnClickWinsHeader", &GameHistoryLeaderboardPanel::OnClickWinsHeader},
        {"OnClickTrueSkillHeader", &GameHistoryLeaderboardPanel::OnClickTrueSkillHeader},
        {"OnClickStreakHeader", &GameHistoryLeaderboardPanel::OnClickStreakHeader},
        {"OnClickLeaderboardEntry", &GameHistoryLeaderboardPanel::OnClickLeaderboardEntry},
        {"OnClickBastionLeaderboardEntry",
         &GameHistoryLeaderboardPanel::OnClickBastionLeaderboardEntry},
        {"OnClickNext", &GameHistoryLeaderboardPanel::OnClickNext},
        {"OnClickPrev", &GameHistoryLeaderboardPanel::OnClickPrev},
    };
    for (const auto& [event, handler] : kEvents)
    {
        m_screen.Bind(event, fastdelegate::MakeDelegate(this, handler));
    }
    m_screen.Show();
    // Both drop-downs are filled before the request because filling them also settles m_filter and
    // m_matchType, which RequestLeaderboard reads.
    PopulateRangeDropDown();
    PopulateMatchTypeDropDown();
    RequestLeaderboard();
}

// ---------------------------------------------------------------------------------------------
// Drop-downs

void GameHistoryLeaderboardPanel::PopulateMatchTypeDropDown()
{
    const std::vector<FEHelper::DropDownEntry> entries = DropDownTexts(kMatchTypes);
    const std::u16string title = Localizer::GetString(kDropDownTitle).GetText();
    std::vector<GFxValue> args;
    const char* function =
        FEHelper::MakeDropDownListCall(kMatchTypeDropDown, title, entries, false, args);
    SFCallInvoke(m_screen.GetMovie(), function, args);
    FEHelper::SetDropDownSelection(m_screen.GetMovie(), kMatchTypeDropDown, m_matchType);
    // In kMatchTypes each value equals its position (0 to 6), so the match type can serve as an
    // index. A new entry has to keep that, or the wrong board would be picked here. A match type
    // outside the list becomes the value of the first entry.
    const bool inList = m_matchType >= 0 && static_cast<size_t>(m_matchType) < kMatchTypes.size();
    m_matchType = kMatchTypes[inList ? static_cast<size_t>(m_matchType) : 0].value;
}

void GameHistoryLeaderboardPanel::PopulateRangeDropDown()
{
    const std::vector<FEHelper::DropDownEntry> entries = DropDownTexts(kFilters);
    const std::u16string title = Localizer::GetString(kDropDownTitle).GetText();
    std::vector<GFxValue> args;
    const char* function =
        FEHelper::MakeDropDownListCall(kFilterDropDown, title, entries, false, args);
    SFCallInvoke(m_screen.GetMovie(), function, args);
    // A remembered position outside the list falls back to the first entry.
    int32_t position = LoadLeaderboardFilter();
    if (position < 0 || static_cast<size_t>(position) >= kFilters.size())
    {
        position = 0;
    }
    // Position and filter value differ in this list: position 0 is filter 1 (global), position 1
    // is filter 2 (friends) and position 2 is filter 0 (around the user). The movie and the
    // profile deal in positions, while m_filter holds the value.
    m_filter = kFilters[static_cast<size_t>(position)].value;
    FEHelper::SetDropDownSelection(m_screen.GetMovie(), kFilterDropDown, position);
}

int32_t GameHistoryLeaderboardPanel::LoadLeaderboardFilter()
{
    int32_t stored = 1;
    PlayerProfile* profile = CurrentProfile();
    // The result is checked as well as the profile, so whatever a failed read leaves in `stored`
    // is not used.
    if (profile == nullptr || !profile->ReadSettingInt(kProfileTable, kLastFilterKey, stored))
    {
        return 1;
    }
    return stored;
}

void GameHistoryLeaderboardPanel::SaveLeaderboardFilter(int32_t index)
{
    WriteProfileSetting(kLastFilterKey, index);
}

void GameHistoryLeaderboardPanel::WriteProfileSetting(const char* key, int32_t position)
{
    if (PlayerProfile* profile = CurrentProfile())
    {
        profile->SetSettingInt(kProfileTable, key, position);
    }
}

// Not refused while a request is pending, unlike the headers and paging. The new request replaces
// the pending id, so the answer to the earlier one no longer matches and is dropped.
void GameHistoryLeaderboardPanel::OnSelectDropDownItem(const char* text)
{
    int32_t dropDown = 0;
    int32_t position = 0;
    if (!ParseIntPair(text, dropDown, position))
    {
        return;
    }
    // Positions the movie was not filled with change nothing.
    if (dropDown == kMatchTypeDropDown)
    {
        if (position < 0 || static_cast<size_t>(position) >= kMatchTypes.size())
        {
            return;
        }
        m_matchType = kMatchTypes[static_cast<size_t>(position)].value;
        // The position is saved, not the value, in the same way as for the filter.
        WriteProfileSetting(kLastMatchTypeKey, position);
    }
    else if (dropDown == kFilterDropDown)
    {
        if (position < 0 || static_cast<size_t>(position) >= kFilters.size())
        {
            return;
        }
        m_filter = kFilters[static_cast<size_t>(position)].value;
        SaveLeaderboardFilter(position);
    }
    // The ranks shown belong to the previous board. Setting them to 0 makes CanPageForward and
    // CanPageBack false until the new answer brings its own ranks.
    m_pageStart = 1;
    m_firstRank = 0;
    m_lastRank = 0;
    RequestLeaderboard();
}

// ---------------------------------------------------------------------------------------------
// Headers and paging

void GameHistoryLeaderboardPanel::OnClickTrueSkillHeader(const char* /*text*/)
{
    // The sort column is also sent with the searching state, so it must not change between a
    // request and its answer.
    if (m_pendingRequest != Net::kNoQuery)
    {
        return;
    }
    m_sortColumn = kSortTrueSkill;
    m_pageStart = 1;
    RequestLeaderboard();
}

void GameHistoryLeaderboardPanel::OnClickWinsHeader(const char* /*text*/)
{
    if (m_pendingRequest != Net::kNoQuery)
    {
        return;
    }
    m_sortColumn = kSortWins;
    m_pageStart = 1;
    RequestLeaderboard();
}

void GameHistoryLeaderboardPanel::OnClickStreakHeader(const char* /*text*/)
{
    if (m_pendingRequest != Net::kNoQuery)
    {
        return;
    }
    m_sortColumn = kSortStreak;
    RequestLeaderboard();
}

// A full page suggests that more places follow: ranks 51 to 100 count 50 and allow it, while ranks
// 51 to 80 count 30 and do not. A last rank of 0 means no entries have arrived. The friends filter
// asks for no range, so it has no pages.
bool GameHistoryLeaderboardPanel::CanPageForward() const
{
    return m_filter != kFilterFriends && m_lastRank != 0 &&
           m_lastRank - m_firstRank + 1 >= kPageSize;
}

// The first global page has nothing before it. The check on the first rank also covers the places
// around a user near the top, where the filter is not global but rank 1 is already shown.
bool GameHistoryLeaderboardPanel::CanPageBack() const
{
    return m_filter != kFilterFriends && m_lastRank != 0 &&
           !(m_filter == kFilterGlobal && m_pageStart == 1) && m_firstRank > 1;
}

void GameHistoryLeaderboardPanel::OnClickNext(const char* /*text*/)
{
    // The message box check comes last, so it runs only for a click that could otherwise turn the
    // page.
    if (m_pendingRequest != Net::kNoQuery || !CanPageForward() ||
        FEHelper::IgnoredForMessageBox("GameHistoryLeaderboardPanel", "OnClickNext"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    // Paging goes on globally from the place after the last one shown, also after the places
    // around the user.
    m_filter = kFilterGlobal;
    // After places 76 to 125 around the user, for example, the next global page starts at 126. The
    // filter position stored in the profile is not changed by paging.
    m_pageStart = m_lastRank + 1;
    RequestLeaderboard();
}

void GameHistoryLeaderboardPanel::OnClickPrev(const char* /*text*/)
{
    if (m_pendingRequest != Net::kNoQuery || !CanPageBack() ||
        FEHelper::IgnoredForMessageBox("GameHistoryLeaderboardPanel", "OnClickPrev"))
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    m_filter = kFilterGlobal;
    // The start is kept at 1 or above: from 101 it goes to 51, and from 30 it would be -20 and
    // becomes 1.
    m_pageStart = std::max(1, m_pageStart - kPageSize);
    RequestLeaderboard();
}

// Both flags derive from the filter, the page start and the ranks of the last answer, so this is
// called after those ranks are set.
void GameHistoryLeaderboardPanel::SendPagingState()
{
    SFCallInvoke(m_screen.GetMovie(), "Receive_SetPagingEnabled",
                 {GFxValue::MakeBool(CanPageBack()), GFxValue::MakeBool(CanPageForward())});
}

// ---------------------------------------------------------------------------------------------
// Requests and answers

bool GameHistoryLeaderboardPanel::GetBoardName(int32_t matchType, int32_t sortColumn,
                                               std::string& out)
{
    if (matchType >= 0 && matchType <= 2)
    {
        // Guards the lookup in kBoardKindOfColumn, which has three entries. The survival boards
        // below ignore the sort column.
        if (sortColumn < 0 || sortColumn > 2)
        {
            return false;
        }
        // Columns and board kinds are numbered differently: column 1 (wins) is kind 2 and column 2
        // (streak) is kind 1. Passing the column straight on would swap these two boards.
        return StatLogging::Instance().GetPVPLeaderboardName(matchType,
                                                             kBoardKindOfColumn[sortColumn], out);
    }
    if (matchType >= 3 && matchType <= 6)
    {
        // Match types 3 to 6 become survival board numbers 0 to 3.
        return StatLogging::GetBastionLeaderboardName(matchType - 3, out);
    }
    return false;
}

bool GameHistoryLeaderboardPanel::RequestLeaderboard()
{
    Net::LeaderboardInterface* leaderboards = StatLogging::GetLeaderboard();
    std::string board;
    // Leaves here before any state changes, so an earlier request stays pending and the movie's
    // searching state is not touched.
    if (leaderboards == nullptr || !GetBoardName(m_matchType, m_sortColumn, board))
    {
        dbTracef(
            "GameHistoryLeaderboardPanel::RequestLeaderboard - no board for match type %d, "
            "column %d",
            m_matchType, m_sortColumn);
        return false;
    }
    // The count must cover the highest detail index the row builders read: 5 for ranked rows,
    // hence 6, and 10 for survival rows, hence 11. Details beyond the count would come out as 0
    // through Detail.
    const int32_t details = m_matchType <= 2 ? kRankedDetails : kSurvivalDetails;
    // These bounds are places on the global board. The other two filters replace them, with
    // offsets around the user or with 0 and 0 for friends, so m_pageStart has no effect on those
    // requests.
    int32_t first = m_pageStart;
    int32_t last = m_pageStart + kPageSize;
    int32_t kind = Net::LeaderboardInterface::kRequestGlobal;
    if (m_filter == kFilterAroundUser)
    {
        first = kAroundUserFirst;
        last = kAroundUserLast;
        kind = Net::LeaderboardInterface::kRequestAroundUser;
    }
    else if (m_filter == kFilterFriends)
    {
        first = 0;
        last = 0;
        kind = Net::LeaderboardInterface::kRequestFriends;
    }
    // Overwriting the id is what makes answers to older requests stale.
    m_pendingRequest = leaderboards->RequestLeaderboard(board, details, first, last, kind);
    SetSearching(true);
    return true;
}

// The sort column goes along with the flag in both directions, when a search starts and when it
// ends.
void GameHistoryLeaderboardPanel::SetSearching(bool searching)
{
    SFCallInvoke(m_screen.GetMovie(), "Receive_SetMainSearching",
                 {GFxValue::MakeBool(searching), GFxValue::MakeNumber(m_sortColumn)});
}

void GameHistoryLeaderboardPanel::OnLeaderboardEvent(const Net::LeaderboardEvent& event)
{
    const auto* answer = Net::EventAs<Net::GetSteamLeaderboardEvent>(event);
    // The type is tested as well as the cast, and an answer counts only while a request is
    // pending. Without the id comparison, a slow answer for a board left earlier would overwrite
    // the rows of the current one.
    if (event.type != Net::kLeaderboardGetSteamLeaderboard || answer == nullptr ||
        m_pendingRequest == Net::kNoQuery || answer->requestId != m_pendingRequest)
    {
        return;
    }
    // Both lists are emptied whichever board answered, so rows of a ranked board cannot be clicked
    // after a switch to a survival board. A failed answer adds no rows, and the movie is then sent
    // an empty list.
    m_rankedRows.clear();
    m_survivalRows.clear();
    const std::vector<Net::LeaderboardEntry>& entries = answer->entries;
    // Taken from all entries of the answer, including those IsRow later leaves out, so paging
    // continues from the true end of the page even when fewer rows are shown.
    m_firstRank = entries.empty() ? 0 : entries.front().globalRank;
    m_lastRank = entries.empty() ? 0 : entries.back().globalRank;
    // Match types 0 to 2 are ranked boards, 3 and 5 survival score boards, 4 and 6 wave boards.
    // This split has to agree with GetBoardName and with the detail count in RequestLeaderboard.
    switch (m_matchType)
    {
        case 0:
        case 1:
        case 2:
            BuildRankedRows(*answer);
            UpdateLeaderboards();
            break;
        case 3:
        case 5:
            BuildSurvivalRows(*answer);
            SendSurvivalRows();
            break;
        case 4:
        case 6:
            AddWaveBoardEntries(*answer);
            SendSurvivalRows();
            break;
        default:
            break;
    }
    SetSearching(false);
    // Cleared only once the rows are in place; from here on the headers and paging buttons react
    // again.
    m_pendingRequest = Net::kNoQuery;
    SendPagingState();
}

void GameHistoryLeaderboardPanel::BuildRankedRows(const Net::GetSteamLeaderboardEvent& answer)
{
    if (answer.succeeded == 0)
    {
        return;
    }
    for (const Net::LeaderboardEntry& entry : answer.entries)
    {
        if (!IsRow(entry))
        {
            continue;
        }
        RankedRow row;
        row.name = entry.userName;
        row.userId = entry.steamID;
        row.rank = entry.globalRank;
        row.score = entry.score;
        row.rating = Detail(entry, 1);
        row.wins = Detail(entry, 2);
        row.losses = Detail(entry, 3);
        row.streak = Detail(entry, 4);
        // Only the low byte is kept, so a detail of 0x0103 gives race 3.
        row.raceId = static_cast<uint8_t>(Detail(entry, 5) & 0xFF);
        m_rankedRows.push_back(std::move(row));
    }
}

// The two indexes passed in choose which details fill `value` and `otherValue`; the other fields
// sit at the same places on both kinds of survival board.
GameHistoryLeaderboardPanel::SurvivalRow GameHistoryLeaderboardPanel::MakeSurvivalRow(
    const Net::LeaderboardEntry& entry, size_t valueDetail, size_t otherDetail)
{
    SurvivalRow row;
    row.name = entry.userName;
    row.userId = entry.steamID;
    row.rank = entry.globalRank;
    row.score = entry.score;
    row.value = Detail(entry, valueDetail);
    row.otherValue = Detail(entry, otherDetail);
    row.heroIndex = Detail(entry, 1);
    row.experience = Detail(entry, 3);
    row.prestige = Detail(entry, 4);
    row.seconds = Detail(entry, 6);
    row.kills = Detail(entry, 7);
    row.flawlessWave = Detail(entry, 8);
    row.finalWaveFlawless = Detail(entry, 9) != 0;
    row.finalWaveCompleted = Detail(entry, 10) != 0;
    return row;
}

void GameHistoryLeaderboardPanel::AddSurvivalRows(const Net::GetSteamLeaderboardEvent& answer,
                                                  size_t valueDetail, size_t otherDetail)
{
    // The lists were emptied before this call, so returning here leaves no survival rows.
    if (answer.succeeded == 0)
    {
        return;
    }
    for (const Net::LeaderboardEntry& entry : answer.entries)
    {
        if (IsRow(entry))
        {
            m_survivalRows.push_back(MakeSurvivalRow(entry, valueDetail, otherDetail));
        }
    }
}

void GameHistoryLeaderboardPanel::BuildSurvivalRows(const Net::GetSteamLeaderboardEvent& answer)
{
    // Score boards: `value` is detail 2 and `otherValue` detail 5.
    AddSurvivalRows(answer, 2, 5);
}

void GameHistoryLeaderboardPanel::AddWaveBoardEntries(const Net::GetSteamLeaderboardEvent& answer)
{
    // Wave boards use the same layout with details 2 and 5 exchanged. With details 2 = 12 and 5 =
    // 9000, `value` becomes 9000 and `otherValue` 12.
    AddSurvivalRows(answer, 5, 2);
}

// The local user is tested first, so his own row is never looked up among the friends. When there
// is no local user or no relationship service, that test is passed over, and without the service
// everyone else counts as kRelationOther.
int32_t GameHistoryLeaderboardPanel::GetRelation(uint64_t userId)
{
    Net::ProfileInfo local;
    if (Net::GetAccountInterface().GetLocalUser(0, local) && local.userID == userId)
    {
        return kRelationLocal;
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::RelationshipInterface* friends =
        network != nullptr ? network->GetRelationshipInterface() : nullptr;
    return friends != nullptr &&
                   friends->GetRelationship(userId) == Net::RelationshipInterface::kFriends
               ? kRelationFriend
               : kRelationOther;
}

void GameHistoryLeaderboardPanel::UpdateLeaderboards()
{
    char16_t places[128] = {};
    // With no entries both ranks are 0, and the text is built from those zeros.
    Localizer::FormatText(places, std::size(places), kPlacesPattern, m_firstRank, m_lastRank);
    // The addresses are gathered in full before the arguments are built and live until the call
    // below returns, so the c_str() pointers handed to the arguments stay valid.
    std::vector<std::string> pictures;
    pictures.reserve(m_rankedRows.size());
    for (const RankedRow& row : m_rankedRows)
    {
        std::string url;
        pictures.push_back(GetLeaderboardRaceIconUrl(url, row.raceId));
    }
    std::vector<GFxValue> args;
    // Two leading values and eight per row: 50 rows need 402. The movie receives one flat list, so
    // the order and number of values per row are a contract with it.
    args.reserve(2 + 8 * m_rankedRows.size());
    args.push_back(GFxValue::MakeNumber(1));
    args.push_back(GFxValue::MakeStringW(places));
    for (size_t i = 0; i < m_rankedRows.size(); ++i)
    {
        const RankedRow& row = m_rankedRows[i];
        args.push_back(GFxValue::MakeNumber(static_cast<double>(row.rank)));
        args.push_back(GFxValue::MakeNumber(static_cast<double>(row.streak)));
        args.push_back(GFxValue::MakeStringW(row.name.c_str()));
        args.push_back(GFxValue::MakeNumber(static_cast<double>(row.rating)));
        args.push_back(GFxValue::MakeNumber(static_cast<double>(row.wins)));
        args.push_back(GFxValue::MakeNumber(static_cast<double>(row.losses)));
        args.push_back(GFxValue::MakeString(pictures[i].c_str()));
        // Looked up anew each time the rows are sent and not stored in the row.
        args.push_back(GFxValue::MakeNumber(GetRelation(row.userId)));
    }
    SFCallInvoke(m_screen.GetMovie(), "Receive_UpdateLeaderboards", args);
}

void GameHistoryLeaderboardPanel::SendSurvivalRows()
{
    // Per row: rank, name, score, the survival score, the wave and the hero index.
    std::vector<GFxValue> args;
    // Six values per row with nothing in front of them, unlike the ranked call: 50 rows make 300
    // values.
    args.reserve(6 * m_survivalRows.size());
    for (const SurvivalRow& row : m_survivalRows)
    {
        args.push_back(GFxValue::MakeNumber(static_cast<double>(row.rank)));
        args.push_back(GFxValue::MakeStringW(row.name.c_str()));
        args.push_back(GFxValue::MakeNumber(static_cast<double>(row.score)));
        args.push_back(GFxValue::MakeNumber(static_cast<double>(row.value)));
        args.push_back(GFxValue::MakeNumber(row.otherValue));
        args.push_back(GFxValue::MakeNumber(row.heroIndex));
    }
    SFCallInvoke(m_screen.GetMovie(), "Receive_UpdateBastionLeaderboards", args);
}

// ---------------------------------------------------------------------------------------------
// Row clicks

void GameHistoryLeaderboardPanel::OnClickLeaderboardEntry(const char* text)
{
    int32_t index = 0;
    // The index comes from the movie as text. Negative values are refused before the cast to
    // size_t, which would turn -1 into a huge number. Since the list may have been replaced after
    // the movie was filled, the size is checked at the time of the click.
    if (!GameHistory::ReadEntryIndex(text, index) || index < 0 ||
        static_cast<size_t>(index) >= m_rankedRows.size())
    {
        return;
    }
    const RankedRow& row = m_rankedRows[static_cast<size_t>(index)];
    // A ranked row has no hero, so -1 asks for the default statistics page.
    ShowRowPopup(row.name, row.userId, -1);
}

void GameHistoryLeaderboardPanel::OnClickBastionLeaderboardEntry(const char* text)
{
    int32_t index = 0;
    if (!GameHistory::ReadEntryIndex(text, index) || index < 0 ||
        static_cast<size_t>(index) >= m_survivalRows.size())
    {
        return;
    }
    const SurvivalRow& row = m_survivalRows[static_cast<size_t>(index)];
    // The hero index of the row selects the statistics page that the popup leads to.
    ShowRowPopup(row.name, row.userId, row.heroIndex);
}

// The click sound plays even when there is no popup menu, because the result of ShowUserPopup is
// not used.
void GameHistoryLeaderboardPanel::ShowRowPopup(const std::u16string& name, uint64_t userId,
                                               int32_t context)
{
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    GameHistory::ShowUserPopup(*this, name, userId, context);
}

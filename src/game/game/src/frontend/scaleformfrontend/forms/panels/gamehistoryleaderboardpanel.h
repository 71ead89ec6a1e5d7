#pragma once

// The leaderboard panel ("gamehistory_leaderboard"): one page of a leaderboard of the online
// service. The board is chosen by a match type (three ranked game sizes, four survival-mode
// boards), a filter (the ranks around the local user, global pages of 50, the user's
// friends) and, for the ranked sizes, a sort column (true skill, wins, winning streak). The
// panel asks the leaderboard interface for the rows, shows the searching state until the
// answer event of its latest request arrives, then converts the rows and fills the movie.
// Answers to older requests are dropped. A tab of the game history and the content of the
// leaderboard frame. Main thread; presentation only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/listener.h"

class GameHistoryLeaderboardPanel : public BaseForm, public Net::LeaderboardListener
{
public:
    static constexpr const char* kFormId = "gamehistory_leaderboard";

    // What the panel opens on.
    class InitData : public BaseForm::InitInfoData
    {
    public:
        explicit InitData(int32_t matchType) : matchType(matchType) {}
        int32_t matchType;
    };

    // A drop-down entry: its text and its value.
    struct ListEntry
    {
        uint32_t textId;
        int32_t value;
    };
    // Drop-down 0: values 0-2 the ranked game sizes, 3-6 the survival-mode boards.
    static constexpr std::array<ListEntry, 7> kMatchTypes = {{{559052, 0},
                                                              {559053, 1},
                                                              {559054, 2},
                                                              {9160103, 3},
                                                              {9160104, 4},
                                                              {9160105, 5},
                                                              {9160106, 6}}};
    // Drop-down 1: global, friends, around the user.
    static constexpr std::array<ListEntry, 3> kFilters = {{{561500, 1}, {561501, 2}, {561502, 0}}};
    static constexpr uint32_t kDropDownTitle = 9089294;
    static constexpr int32_t kMatchTypeDropDown = 0;
    static constexpr int32_t kFilterDropDown = 1;

    // Filters and sort columns.
    static constexpr int32_t kFilterAroundUser = 0;
    static constexpr int32_t kFilterGlobal = 1;
    static constexpr int32_t kFilterFriends = 2;
    static constexpr int32_t kSortTrueSkill = 0;
    static constexpr int32_t kSortWins = 1;
    static constexpr int32_t kSortStreak = 2;
    static constexpr int32_t kPageSize = 50;
    // Details asked for per row: the ranked boards' and the survival boards'.
    static constexpr int32_t kRankedDetails = 6;
    static constexpr int32_t kSurvivalDetails = 11;

    // The pattern of the places shown ("%1% - %2%") and the relations of a row's user.
    static constexpr uint32_t kPlacesPattern = 561503;
    static constexpr int32_t kRelationLocal = 0;
    static constexpr int32_t kRelationFriend = 1;
    static constexpr int32_t kRelationOther = 2;

    // The profile's settings (table "live"): drop-down positions.
    static constexpr const char* kProfileTable = "live";
    static constexpr const char* kLastMatchTypeKey = "LastLeaderboardMatchType";
    static constexpr const char* kLastFilterKey = "LastLeaderboardFilter";

    // A row of a ranked board.
    struct RankedRow
    {
        std::u16string name;
        uint64_t userId = 0;
        int64_t rank = 0;
        int64_t score = 0;
        int64_t rating = 0;  // detail 1
        int64_t wins = 0;    // detail 2
        int64_t losses = 0;  // detail 3
        int64_t streak = 0;  // detail 4
        uint8_t raceId = 0;  // detail 5, its low byte
    };
    // A row of a survival-mode board; the details keep the places the posting side gave them.
    struct SurvivalRow
    {
        std::u16string name;
        uint64_t userId = 0;
        int64_t rank = 0;
        int64_t score = 0;
        // The survival score and the wave reached: details 2 and 5 of a score board; a wave
        // board holds them the other way round and its conversion swaps them back.
        int64_t value = 0;
        int32_t otherValue = 0;
        int32_t heroIndex = 0;            // detail 1
        int32_t experience = 0;           // detail 3
        int32_t prestige = 0;             // detail 4
        int32_t seconds = 0;              // detail 6
        int32_t kills = 0;                // detail 7
        int32_t flawlessWave = 0;         // detail 8
        bool finalWaveFlawless = false;   // detail 9
        bool finalWaveCompleted = false;  // detail 10
    };

    // Registered as a leaderboard listener.
    explicit GameHistoryLeaderboardPanel(SFMovie* movie);
    // Unregisters the listener and releases the rows.
    ~GameHistoryLeaderboardPanel() override;

    // Takes the init data's match type (0 without), binds the events, fills both drop-downs
    // and sends the first request.
    void Initialize(const ChildRequest& request) override;
    // Only the answer (event 8) to the pending request counts.
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override;

    // ---- Events of the screen movie
    // "OnSelectDropDownItem" ("%d;%d": drop-down and position).
    void OnSelectDropDownItem(const char* text);
    // Column headers: refused while a request is pending.
    void OnClickTrueSkillHeader(const char* text);  // column 0, first page
    void OnClickWinsHeader(const char* text);       // column 1, first page
    void OnClickStreakHeader(const char* text);     // column 2, same page
    // Row clicks (index text): the user popup of the row.
    void OnClickLeaderboardEntry(const char* text);
    void OnClickBastionLeaderboardEntry(const char* text);
    // Paging through the global board; refused while a request is pending, without rows or
    // for another filter.
    void OnClickNext(const char* text);
    void OnClickPrev(const char* text);

    // ---- Operations
    // Sends the match-type drop-down and selects the stored match type (position 0 for a
    // value of 7 or more).
    void PopulateMatchTypeDropDown();
    // Sends the range drop-down and selects the profile's position (1 when missing, the
    // first entry for one outside the list).
    void PopulateRangeDropDown();
    // The range drop-down position remembered as "LastLeaderboardFilter" in the profile's
    // "live" table: stored as given (nothing without a profile), read back as stored, 1 when
    // nothing is stored.
    static void SaveLeaderboardFilter(int32_t index);
    static int32_t LoadLeaderboardFilter();
    // Asks for the rows of the current board, filter and page; the id becomes the pending
    // request and the movie shows its searching state. False without a leaderboard service
    // or board name.
    bool RequestLeaderboard();
    // The survival rows of a wave board's answer (match types 4 and 6): nothing for a failed
    // answer; one row per entry of detail layout 1, its value the wave (detail 5).
    void AddWaveBoardEntries(const Net::GetSteamLeaderboardEvent& answer);
    // "Receive_UpdateLeaderboards": 1, the places shown, then per ranked row its place,
    // streak, name, rating, wins, losses, race picture and the relation of its user to the
    // local user (kRelationLocal, kRelationFriend, kRelationOther).
    void UpdateLeaderboards();
    static int32_t GetRelation(uint64_t userId);
    // The board of a match type and sort column; false for a match type out of range.
    static bool GetBoardName(int32_t matchType, int32_t sortColumn, std::string& out);
    // Whether paging can move forward or back from the last answer.
    bool CanPageForward() const;
    bool CanPageBack() const;

    // ---- State
    const std::vector<RankedRow>& GetRankedRows() const { return m_rankedRows; }
    const std::vector<SurvivalRow>& GetSurvivalRows() const { return m_survivalRows; }
    int32_t GetFilter() const { return m_filter; }
    int32_t GetSortColumn() const { return m_sortColumn; }
    int32_t GetMatchType() const { return m_matchType; }
    Net::QueryId GetPendingRequest() const { return m_pendingRequest; }
    int32_t GetPageStart() const { return m_pageStart; }
    int32_t GetFirstRank() const { return m_firstRank; }
    int32_t GetLastRank() const { return m_lastRank; }

private:
    void BuildRankedRows(const Net::GetSteamLeaderboardEvent& answer);
    // The rows of a score board (match types 3 and 5); its value is the score (detail 2).
    void BuildSurvivalRows(const Net::GetSteamLeaderboardEvent& answer);
    // A survival row whose value is detail `valueDetail` and other value detail `otherDetail`.
    static SurvivalRow MakeSurvivalRow(const Net::LeaderboardEntry& entry, size_t valueDetail,
                                       size_t otherDetail);
    // The rows of a successful answer's entries of detail layout 1, made so.
    void AddSurvivalRows(const Net::GetSteamLeaderboardEvent& answer, size_t valueDetail,
                         size_t otherDetail);
    void SendSurvivalRows();
    void SetSearching(bool searching);
    void SendPagingState();
    void ShowRowPopup(const std::u16string& name, uint64_t userId, int32_t context);
    static void WriteProfileSetting(const char* key, int32_t position);

    std::vector<RankedRow> m_rankedRows;
    std::vector<SurvivalRow> m_survivalRows;
    int32_t m_filter = kFilterGlobal;
    int32_t m_sortColumn = kSortTrueSkill;
    int32_t m_matchType = 0;
    Net::QueryId m_pendingRequest = Net::kNoQuery;
    int32_t m_pageStart = 1;
    int32_t m_firstRank = 0;
    int32_t m_lastRank = 0;
    FormScreen m_screen{kFormId};
};

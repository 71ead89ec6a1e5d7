#pragma once

// The match-history statistics panel ("gamehistory_stats"): the online statistics of one
// user, a header and a table per game mode and race, or in the survival mode per hero. A tab
// of the game history and the content of the player statistics frame for another player.
//
// The statistics come from the online service: the panel asks the leaderboard interface for
// the user's statistics, waits for the answer event of that request, then reads the cached
// record and the statistics and fills the movie. Once they arrived, a change of mode, race or
// hero is served from them without asking again; before the answer a change only decides
// what the answer shows. A failed answer shows a message whose reply reaches the visible
// player statistics frame or game history form. Main thread; presentation only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryhelpers.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

class GameHistoryStatsPanel : public BaseForm, public Net::LeaderboardListener
{
public:
    static constexpr const char* kFormId = "gamehistory_stats";
    static constexpr size_t kMaxRaceFilter = 63;  // bytes of the race filter kept

    // What the panel shows: the user (0: the signed-in user of profile 0), whether it opens
    // on the survival-mode statistics, and a value the statistics frame passes on.
    class InitData : public BaseForm::InitInfoData
    {
    public:
        InitData(uint64_t userId, bool survival, int32_t passedOn = 0)
            : userId(userId), survival(survival), passedOn(passedOn)
        {
        }
        uint64_t userId;
        bool survival;
        int32_t passedOn;  // not read by the panel
    };

    // A form that takes the answer of the failure message: the player statistics frame
    // ("player_stats_frame") and the game history form.
    class FailureReceiver
    {
    public:
        virtual ~FailureReceiver() = default;
        virtual void OnStatsFailureAnswer(int32_t answer) = 0;
    };
    static constexpr const char* kGameHistoryForm = "gamehistory_tabs";

    // Drop-downs: races, modes, survival heroes.
    static constexpr int32_t kRaceDropDown = 0;
    static constexpr int32_t kModeDropDown = 1;
    static constexpr int32_t kHeroDropDown = 2;
    // The mode list (drop-down 1); mode 3 is the survival mode by hero, the others by race.
    static constexpr std::array<uint32_t, 6> kModeTexts = {561763,  561764, 561765,
                                                           9054538, 555101, 9122954};
    static constexpr int32_t kModeSurvival = 3;
    // The message when no statistics could be had.
    static constexpr uint32_t kFailureTitle = 550044;
    static constexpr uint32_t kFailureText = 550045;
    // The pattern of a pair of numbers in the statistics table.
    static constexpr uint32_t kPairPattern = 9101143;
    // The header's rank ("rank %1%") and experience-to-go patterns, the statistics page's
    // last-update pattern, and the text of a value the page has not got.
    static constexpr uint32_t kRankPattern = 9155389;
    static constexpr uint32_t kToNextRankPattern = 9109787;
    static constexpr uint32_t kLastUpdatedPattern = 9160171;
    static constexpr uint32_t kNoValueText = 9059841;

    // A race's statistics in the shown game size, with its favourite hero (0, 1 or 2) over
    // all sizes.
    struct RaceStats
    {
        PvpStatsRecord record;
        int32_t favouriteHero = 0;
    };

    // Registered as a leaderboard listener; the race filter starts on the Nethrax faction, or
    // on the first race offered when the game data has no such race.
    explicit GameHistoryStatsPanel(SFMovie* movie);
    // Unregisters the listener and releases the statistics record.
    ~GameHistoryStatsPanel() override;

    // Takes the user and the survival flag, binds the events, fills the drop-downs, sends the
    // name and asks for the statistics (nothing more without a user).
    void Initialize(const ChildRequest& request) override;
    // Only the answer (event 10) to the pending request counts.
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override;

    // ---- Events of the screen movie
    // "OnClickPlayerName": the user popup with the gamer-card item.
    void OnClickPlayerName(const char* text);
    // "OnSelectDropDownItem" ("<drop-down>;<selection>"): 0 the race, 1 the mode, 2 the
    // survival hero. A text that does not parse changes nothing.
    void OnSelectDropDownItem(const char* text);

    // ---- Operations
    // The race id the race filter never offers: the Ironmark faction's.
    static uint8_t GetExcludedRaceId();
    // The selection's race blueprint (one further at and after the excluded race's index):
    // its name key becomes the race filter, and the statistics are asked for again. A
    // selection that names no race changes nothing.
    void SelectRaceFilter(int32_t selection);
    // Mode 0-5: the drop-downs, titles and true-skill column of the mode, then Refresh.
    // Nothing without a user or for a mode out of range.
    void SelectMode(int32_t mode);
    // The survival hero (0 to the hero count - 1), then Refresh; another index changes
    // nothing.
    void SetSurvivalHero(int32_t hero);
    // Shows the statistics: from the received record when they arrived, else asks for them
    // unless a request is pending; nothing for user 0.
    void Refresh();
    // The failure message's reply: front-end sound 2, then the answer goes to the visible
    // player statistics frame, else to the visible game history form.
    void OnFailureAnswer(int32_t boxId, int32_t answer);
    // Two numbers through the pattern 9101143.
    static std::u16string FormatStatPair(int32_t first, int32_t second);

    // Forgets the statistics shown: the name, every race's record (one per race blueprint,
    // cleared), the player's record, the most-played race (255) and its favourite hero (0),
    // and the survival-mode record.
    void ResetStatistics();
    // Reads the ranked statistics of the mode's game size once the answer for the shown user
    // arrived: the most-played race of the size, the player's record for it, its favourite
    // hero, then every race's record. False, at the first read that fails, for a failed answer
    // or one for another user, a race filter that names no race or a mode without a size.
    bool LoadRankedStatistics(const Net::ReceivedUserStatsExtEvent& event);
    // "Receive_PopulateHeader": the name and the rank progress of the filter's race.
    void PopulateHeader();
    // "Receive_PopulateStats": the player's record of the size, then per race its wins and
    // losses, then the rest of the record.
    void PopulateStats();

    // ---- State
    void SetUserId(uint64_t userId) { m_userId = userId; }
    uint64_t GetUserId() const { return m_userId; }
    const std::string& GetRaceFilter() const { return m_raceFilter; }
    Net::QueryId GetPendingRequest() const { return m_pendingRequest; }
    int32_t GetMode() const { return m_mode; }
    int32_t GetHero() const { return m_hero; }
    bool HasReceived() const { return m_received; }
    const Net::UserStatsRecord& GetStats() const { return m_stats; }
    const std::map<uint8_t, RaceStats>& GetRaceStats() const { return m_raceStats; }
    const PvpStatsRecord& GetPlayerStats() const { return m_playerStats; }
    uint8_t GetMostPlayedRace() const { return m_mostPlayedRace; }
    int32_t GetFavouriteHero() const { return m_favouriteHero; }

private:
    void PopulateModeDropDown();
    void SendPlayerName();
    std::u16string GetPlayerName() const;
    bool SendSurvivalStats(uint64_t eventUser);
    void TraceLastUpdatedTime() const;
    void ShowFailureMessage();

    Net::UserStatsRecord m_stats;
    std::map<uint8_t, RaceStats> m_raceStats;
    PvpStatsRecord m_playerStats;
    uint8_t m_mostPlayedRace = StatLogging::kNoRaceId;
    int32_t m_favouriteHero = 0;
    BastionStatsRecord m_survivalStats;
    Net::QueryId m_pendingRequest = Net::kNoQuery;
    uint64_t m_userId = 0;
    std::string m_raceFilter;
    int32_t m_mode = 0;
    int32_t m_hero = 0;
    bool m_received = false;
    FormScreen m_screen{kFormId};
    GameHistory::PanelMessageBox m_failureBox;
};

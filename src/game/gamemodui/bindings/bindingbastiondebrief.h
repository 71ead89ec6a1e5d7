#pragma once

// The end-of-match debriefing of the survival mode: the result, the score and the experience
// the match earned, a summary of up to three heroes (one per player slot, the local player's
// always first), then, when the local hero gained levels, a level-up page with the hero's rank,
// lifetime statistics and the wargear each new level unlocks; then it closes and leaves the
// match. Thirty seconds after it opens it leaves the match whatever page it shows.
//
//   phase -1 -> Bind -> 0 summary -> continue -> 1 level-up (only when the local hero
//   levelled) -> continue -> 2 closing -> "OnDebriefingCloseAnimEnd" -> -1, the match is left.
//
// Through the whole match it is the open survival debrief (bastionhudbindings.h): the wave
// scripts' tasks add the experience earned and set the score. It becomes active in a survival
// game once the local player has lost, or has won and the victory binding reported the end of
// its timeline (OnVictoryTimelineEnded). The leaderboard failure text of the level-up page
// stays hidden: nothing in the debriefing has a leaderboard result to tell. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/scripting/bastionhudbindings.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingbastionvictory.h"

class BastionHeroRecord;
class BastionState;
class PropertyBagGroup;
class SFButton;
class SFImage;
class SFText;
class SFWidget;
struct BastionStatsRecord;

// One player's figures of the running match as the summary shows them.
struct BastionDebriefPlayerStats
{
    int32_t kills = 0;
    int32_t deaths = 0;
    int32_t waveReached = 0;
    // Shown as the third attribute when the player died: kills per death, truncated.
    int32_t killsPerDeath = 0;
};

// The local player's standing as the debriefing reads it from its context.
struct BastionDebriefResult
{
    bool known = false;  // a local player exists
    uint32_t playerId = 0;
    bool won = false;
    bool lost = false;
};

// Where the debriefing reads the match and what it asks of the session; the running match's
// by default (bindingbastiondebrief.cpp).
class BastionDebriefWorld
{
public:
    virtual ~BastionDebriefWorld() = default;

    virtual BastionDebriefResult ReadResult(const BindingUpdateContext& context) = 0;
    // The survival manager's active flag.
    virtual bool IsSurvivalActive() = 0;
    // The local progress: the local hero, the match's slot heroes and the tuning; may be null.
    virtual BastionState* GetState() = 0;
    // The online match description's slots: false without one; else each slot's 64-bit user
    // id (0 for a slot without a user).
    virtual bool GetMatchUsers(std::vector<uint64_t>& users) = 0;
    // The local player's slot: the match's, else the party's; 0 when neither answers.
    virtual int32_t GetLocalMatchSlot() = 0;
    // The player of a set-up slot (0 for none) and its name.
    virtual uint32_t GetSlotPlayerId(int32_t slot) = 0;
    virtual LocString GetPlayerName(uint32_t playerId) = 0;
    // False when the match keeps no statistics of the player.
    virtual bool GetPlayerStats(uint32_t playerId, BastionDebriefPlayerStats& out) = 0;
    // The local profile's lifetime statistics of a hero (index in the state's hero list);
    // false when they cannot be read.
    virtual bool GetLifetimeStats(int32_t heroIndex, BastionStatsRecord& out) = 0;
    // The result music of the local player's race (an undefined one goes to the content log).
    virtual void PlayResultMusic(bool won) = 0;
    virtual void PlaySound(const char* name) = 0;
    // The experience bar's sound, one at a time: a new one replaces the one playing.
    virtual void PlayBarSound(const char* name) = 0;
    // The match statistics reported, the online session left, the network pumped once.
    virtual void ReportAndLeaveSession() = 0;
    virtual void QuitToMenu() = 0;
    // The player's profile in the overlay ("steamid"); nothing without one.
    virtual void OpenProfile(uint32_t playerId) = 0;
    virtual void ShowWargearTooltip(SFWidget* anchor, const PropertyBagGroup* wargear) = 0;
    virtual void HideTooltip() = 0;
    // Seconds of a steady clock.
    virtual double GetSeconds() = 0;
};

class BindingBastionDebrief : public Binding,
                              public BastionHudDebrief,
                              public VictoryTimelineListener
{
public:
    static constexpr int32_t kPanelSlot = 9;
    static constexpr int32_t kSummaries = 3;
    static constexpr int32_t kPhaseNone = -1;
    static constexpr int32_t kPhaseSummary = 0;
    static constexpr int32_t kPhaseLevelUp = 1;
    static constexpr int32_t kPhaseClosing = 2;
    static constexpr double kCountdownSeconds = 30.0;

    // Localised strings
    static constexpr uint32_t kExperienceText = 9121418;
    static constexpr uint32_t kExperienceBarText = 38254;
    static constexpr uint32_t kNoDeathsText = 9059841;
    static constexpr uint32_t kWaveText = 9118372;
    static constexpr uint32_t kRankText = 9119682;
    static constexpr uint32_t kStatsFailedText = 9123669;
    static constexpr uint32_t kReturnText = 9123732;

    static constexpr const char* kClickSound = "ui/fe/x_x_ui_button_click";
    static constexpr const char* kRollOverSound = "ui/fe/x_x_ui_mouse_rollover";
    static constexpr const char* kCountdownSound = "ui/onlineeventsui/countdown";
    static constexpr const char* kBarSound = "ui/in_game/x_x_ui_bn_exp_bar";
    static constexpr const char* kBarCompleteSound = "ui/in_game/x_x_ui_bn_exp_bar_complete";

    explicit BindingBastionDebrief(BindingHost* host);
    BindingBastionDebrief(BindingHost* host, std::unique_ptr<BastionDebriefWorld> world);
    ~BindingBastionDebrief() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    // The wave scripts' calls (BastionHudDebrief)
    void AddTotalExperience(int32_t amount) override;
    void SetScore(int64_t score) override;

    // The victory binding's report that its timeline ended (VictoryTimelineListener).
    void OnVictoryTimelineEnded() override { m_victoryTimelineEnded = true; }
    void SetVictoryTimelineEnded(bool ended) { m_victoryTimelineEnded = ended; }
    // The return text with the seconds left, shown (also the session's party countdown).
    void SetReturnCountdown(int32_t seconds);

    // The widgets' and the movie's events
    void OnContinue(SFWidget* widget, const char* args);
    void OnGamertag(SFWidget* widget, const char* args);
    void OnRewardRollOver(SFWidget* widget);
    void OnRewardRollOut(SFWidget* widget);
    void OnContinueRollOver(SFWidget* widget);
    void OnSquadSummaryFadeIn(const char* args);
    void OnDebriefingCloseAnimEnd(const char* args);
    void OnBadgePanelShown(const char* args);
    void OnRewardPanelSwap(const char* args);
    void OnRewardPanelAnimEnded(const char* args);
    void OnStartXPAnimSound(const char* args);
    void OnXPBarFlip(const char* args);

    // The levels a record's experience rose through with the last `amount` of it: counted down
    // from the record's level while the experience before the amount lies below the level's
    // threshold.
    static int32_t CountLevelsGained(const BastionHeroRecord& record, float amount,
                                     const BastionState& state);

    // State
    int32_t GetPhase() const { return m_phase; }
    bool IsWon() const { return m_won; }
    int32_t GetSummariesShown() const { return m_summariesShown; }
    int32_t GetLocalLevelsGained() const { return m_localLevelsGained; }
    bool IsLocalLevelledUp() const { return m_localLevelledUp; }
    int64_t GetScore() const { return m_score; }
    int32_t GetExperienceEarned() const { return m_experienceEarned; }
    int32_t GetRewardStep() const { return m_rewardStep; }

private:
    struct Summary
    {
        SFWidget* clip = nullptr;
        SFButton* gamertag = nullptr;
        SFText* gamertagText = nullptr;
        SFImage* portrait = nullptr;
        SFWidget* xp = nullptr;
        SFText* xpText = nullptr;
        SFText* levelText = nullptr;
        SFWidget* levelUpBack = nullptr;
        SFWidget* levelUpArrows = nullptr;
        std::array<SFText*, 3> attributes{};
        float levelProgress = 0.0f;
        bool levelledUp = false;
        int32_t levelsGained = 0;
        uint32_t playerId = 0;
    };

    void FindWidgets();
    void ReleaseWidgets();
    void RegisterEvents(bool add);
    // The debriefing movie's timelines run only while the binding is bound.
    void SetTimelinesPlaying(bool playing);
    void ShowHeaderClips();
    void FillSummaries();
    void FillSummary(Summary& summary, int32_t slot, BastionHeroRecord& hero, BastionState& state);
    void ShowResults();
    void ShowLevelUp();
    void ShowLevelReward(int32_t level);
    void Leave();
    const BastionHeroRecord* LocalHero() const;
    int32_t LastLevelIndex() const;

    std::unique_ptr<BastionDebriefWorld> m_world;
    int32_t m_phase = kPhaseNone;

    // Widgets
    SFWidget* m_root = nullptr;
    SFWidget* m_squadSummary = nullptr;
    SFWidget* m_fade = nullptr;
    std::array<SFImage*, 3> m_victoryClips{};  // standard, light, header
    std::array<SFImage*, 3> m_defeatClips{};
    SFWidget* m_body = nullptr;
    SFWidget* m_levelUpPage = nullptr;
    SFButton* m_continue = nullptr;
    SFWidget* m_header = nullptr;
    SFText* m_scoreText = nullptr;
    SFText* m_experienceText = nullptr;
    SFText* m_headerWaveText = nullptr;
    SFText* m_defeatWaveText = nullptr;
    std::array<Summary, kSummaries> m_summaries{};
    SFImage* m_levelUpPortrait = nullptr;
    SFText* m_rankText = nullptr;
    std::array<SFText*, 5> m_lifetimeTexts{};  // kills, deaths, revivals, wave, score
    SFText* m_leaderboardFailText = nullptr;
    SFWidget* m_rankClip = nullptr;
    SFImage* m_badge = nullptr;
    SFImage* m_gem = nullptr;
    SFWidget* m_rewardClip = nullptr;
    SFWidget* m_rewardHitArea = nullptr;
    SFImage* m_rewardIcon = nullptr;
    SFText* m_rewardName = nullptr;
    SFText* m_returnText = nullptr;

    bool m_won = false;
    int32_t m_summariesShown = 0;
    int32_t m_localLevelsGained = 0;
    int32_t m_rewardStep = 0;
    bool m_localLevelledUp = false;
    int64_t m_score = 0;
    int32_t m_experienceEarned = 0;
    uint32_t m_localPlayerId = 0;
    bool m_victoryTimelineEnded = false;
    double m_countdownStart = 0.0;
    double m_lastTick = 0.0;
    const PropertyBagGroup* m_rewardWargear = nullptr;  // the hit area's tooltip wargear
    bool m_eventsAdded = false;  // the movie holds this binding's event callbacks
};

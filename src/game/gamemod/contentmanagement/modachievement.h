#pragma once

// The achievement tracker: turns what happens in campaign, multiplayer and survival matches
// into progress on the game's 75 achievements. One tracker, created by the "NetworkGlobal"
// start-up step after the network manager and destroyed at shut-down. It registers the
// achievement table with the achievement service when it is made, is an achievement listener
// for its whole life and a game-event listener while a match runs (OnGameStart to OnGameEnd).
//
// Writes happen only while the tracker is enabled (fixed at construction: no "dev" switch and
// one of the game's own mods running) and not suppressed (an offline campaign). Game events
// arrive on the thread that steps the simulation: the tracker only reads the world there and
// hands its writes to the session's presentation task queue, so the service is written on the
// main thread and never inside the step. Everything else runs on the main thread. No lock.
//
// While it exists it is also the campaign's achievement system (CampaignAchievementHooks): it
// learns whether the campaign is offline, examines the campaign after its updates and saves,
// and hears of every completed mission; it keeps a record of those calls, in order.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemod/campaign/campaignachievementhooks.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "shared/network/core/listener.h"

class PropertyBagGroup;

// One call the campaign made of the tracker.
struct CampaignAchievementCall
{
    enum Kind
    {
        kSetOffline,        // `offline`
        kCheckCampaign,     // `day` of the state examined
        kMissionCompleted,  // `mission` id and `day` completed on
    };
    Kind kind = kSetOffline;
    bool offline = false;
    int32_t day = 0;
    std::string mission;

    bool operator==(const CampaignAchievementCall&) const = default;
};

// Kills counted per simulation tick in a ring of N (tick, count) pairs.
template <size_t N>
class AchievementKillWindow
{
public:
    // Counts one kill at `tick` and returns the kills of the pairs less than N ticks back.
    int32_t CountKill(int32_t tick);
    void Clear() { *this = AchievementKillWindow(); }

private:
    struct Pair
    {
        int32_t tick = 0;
        int32_t count = 0;
    };
    std::array<Pair, N> m_pairs{};
    int32_t m_index = 0;
};

class ModAchievement : public CampaignAchievementHooks,
                       public GameEventSys::Listener,
                       public Net::AchievementListener
{
public:
    static constexpr int32_t kAchievementCount = 75;
    static constexpr int32_t kMaxAchievementIndex = kAchievementCount - 1;
    static constexpr int32_t kMissionTarget = 4095;  // the twelve mission bits
    // Who may write: anyone, only the host of a connected match, only a guest of one.
    enum SessionRole : int32_t
    {
        kAnySession = 0,
        kHostSession = 1,
        kGuestSession = 2,
    };

    // The achievement table (index order) and the campaign's mission table (search order).
    struct AchievementRow
    {
        const char* id;
        int32_t target;  // 0: no progress statistic
        int32_t kind;    // Net::AchievementInterface::ComparisonMode
    };
    struct MissionRow
    {
        const char* race;  // the campaign race it is for; null: any
        const char* map;
        int32_t bit;
        int32_t achievement;  // added on completion; -1 for none
    };
    static std::span<const AchievementRow> GetAchievementTable();
    static std::span<const MissionRow> GetMissionTable();
    // -1 when no row has the id.
    static int32_t FindAchievementIndex(std::string_view id);
    // "Progress_" + id for a row with a progress statistic, else "".
    static std::string GetProgressStatistic(int32_t index);

    // Null before Create and after Destroy. Create decides `enabled` (ShouldEnable with the
    // current mod); Create(enabled) fixes it (tests, tools without a mod).
    static ModAchievement* Instance();
    static void Create();
    static void Create(bool enabled);
    static void Destroy();
    // No "dev" switch and the mod is one of the game's own (ignoring case).
    static bool ShouldEnable(std::string_view modName);

    explicit ModAchievement(bool enabled);
    ~ModAchievement() override;
    ModAchievement(const ModAchievement&) = delete;
    ModAchievement& operator=(const ModAchievement&) = delete;

    bool IsEnabled() const { return m_enabled; }
    bool IsSuppressed() const { return m_suppressed; }
    void SetSuppressed(bool suppressed) { m_suppressed = suppressed; }
    // A letterbox cinematic is shown (kill tracking pauses).
    void SetLetterbox(bool on) { m_letterbox = on; }

    // Match
    void OnGameStart();
    void OnGameEnd();
    void OnGameEvent(const GameEventSys::Event& event) override;
    void OnAchievementEvent(const Net::AchievementEvent& event) override;

    // Progress. Nothing unless enabled, not suppressed, the index 0 to 74 and the role allows.
    void AddProgressByIndex(int32_t index, int32_t amount, int32_t role);
    void SetProgressByIndex(int32_t index, int32_t value, int32_t role);
    // AddProgressByIndex for anyone (the match reports).
    void AddProgress(int32_t index, int32_t amount) { AddProgressByIndex(index, amount, 0); }
    // The row's progress; for a row without a progress statistic 1 when granted, else 0.
    int32_t GetProgress(int32_t index) const;
    int32_t GetGuestMissionsProgress() const;

    // Race id to the race's games-played (25 to 30) and three-heroes (40 to 45) achievements;
    // -1 for other races.
    static int32_t GetRaceGamesAchievement(int32_t raceId);
    static int32_t GetRaceHeroesAchievement(int32_t raceId);

    // Hooks of the game
    // The winning choice's blueprint counts for its patron when no other patron was marked.
    void CheckPatronWin(const PropertyBagGroup* blueprint);
    // A campaign mission was won: with the running campaign's race, difficulty and network.
    void OnMissionCompleted(std::string_view missionName);
    void OnMissionCompleted(std::string_view missionName, std::string_view campaignRace,
                            int32_t difficulty, bool cooperative);
    // With the running campaign; a state of the campaign is examined by CheckCampaign.
    void CheckMaxDiscipline();
    void CheckMaxDiscipline(const CampaignState& state, bool cooperative);
    void OnRetreatingKill();
    // Survival HUD: the score multiplier shown, a wave announced (while it is at least 6).
    void SetMultiplier(float multiplier) { m_multiplier = multiplier; }
    void SetCurrentWave(int32_t wave) { m_currentWave = wave; }
    void ResetPointCapCount() { m_pointCapCount = 0; }
    void OnMultiplierChanged(float value);
    void OnWaveAnnounced();

    // Icons, kept as images by path for the UI: "DATA:UI\textures\fake_achievement_icon_path\"
    // + id + "_achieved" (or "_unachieved"), at most 255 characters. Asking for a path adds an
    // empty image under it and asks the service for the icon, whose 64 by 64 pixels fill it
    // when they arrive. False when the service does not know the id.
    struct IconImage
    {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> pixels;  // RGBA
    };
    static std::string MakeIconPath(std::string_view id, bool achieved);
    bool GetAchievementIconPath(std::string_view id, std::string& out);
    // Null when no image has the path.
    const IconImage* FindIconImage(std::string_view path) const;
    static bool IsFlameDamage(const PropertyBagGroup* damage);

    // CampaignAchievementHooks: installed by Create, removed by Destroy.
    void SetCampaignOffline(bool offline) override;
    void CheckCampaign(const CampaignState& state) override;
    void OnCampaignMissionCompleted(const MissionHistoryEntry& entry) override;
    bool IsCampaignOffline() const { return m_campaignOffline; }
    const std::vector<CampaignAchievementCall>& GetCampaignCalls() const { return m_campaignCalls; }

private:
    bool CanWrite() const { return m_enabled && !m_suppressed; }
    // A write from a game event (an addition, or with `set` a new value): queued for the main
    // thread when the session has a queue, else made at once.
    void QueueWrite(int32_t index, int32_t value, bool set);
    // Work of a game event that reads or writes outside the simulation, queued likewise.
    void Queue(std::function<void(ModAchievement&)> work);
    // Sets the mission bit for the achievement when the bits before it are set.
    void SetMissionBit(int32_t achievement, int32_t bit, std::string_view campaignRace);

    void OnPatronBlueprint(const PropertyBagGroup* blueprint);
    void OnSquadCreated(const GameEventSys::Event& event);
    void OnEntityKilled(const GameEventSys::Event& event);
    void OnStrategicPointChanged(const GameEventSys::Event& event);
    void OnAbilityExecuted(const GameEventSys::Event& event);

    std::vector<uint32_t> m_heldVictoryPoints;
    bool m_letterbox = false;
    bool m_enabled = false;
    bool m_suppressed = false;
    float m_ggTime = 0.0f;
    AchievementKillWindow<10> m_killWindow;
    int32_t m_pointCapCount = 0;
    float m_multiplier = 0.0f;
    AchievementKillWindow<50> m_killWindow50;
    int32_t m_currentWave = 0;
    std::map<int32_t, int32_t> m_matchValues;  // by achievement index, for the match

    std::map<std::string, IconImage> m_icons;  // by path
    bool m_listening = false;                  // a game-event listener of the match's event system
    bool m_campaignOffline = false;
    std::vector<CampaignAchievementCall> m_campaignCalls;
};

#pragma once

// The victory-point counters (VictoryPointPanel, panel slot 17) of every game that is neither a
// campaign nor a survival game: the strategic points marked as victory points are counted by
// holder, the local team's and the enemy's in team games, each team's (0 to 5) in free-for-all
// games; and the teams' scores arrive as the scripts' win warnings "vp_team1" to "vp_team6",
// which also move the balance bar of team games and the leader arrow of free-for-all games.
// Bound while the world holds at least one victory point. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/uiwarnings.h"

class SFMovie;
class SFWidget;
class World;

// What the binding reads of the match; the running match's by default.
class VictoryPointSource
{
public:
    virtual ~VictoryPointSource() = default;
    virtual int32_t GetGameType() = 0;
    // The game team of a player (ModAlliance::GetGameTeamID); TEAM_NEUTRAL without one.
    virtual int32_t GetTeam(uint32_t playerId) = 0;
    // A replay plays.
    virtual bool IsWatchingReplay() = 0;
    // The local user's slot in the match.
    virtual int32_t GetLocalSlotIndex() = 0;
    // The ids of the world's victory-point entities, in the world's order.
    virtual std::vector<uint32_t> FindVictoryPoints(const World* world) = 0;
    // The game team of the point's holder, TEAM_NEUTRAL when nobody holds it; false when the
    // entity is gone.
    virtual bool FindHolderTeam(const World* world, uint32_t entityId, int32_t& team) = 0;
    // The players in index order: id and name.
    virtual std::vector<std::pair<uint32_t, std::u16string>> GetPlayers() = 0;
    // The ticket count the match's ticker option picks from the victory-point tuning.
    virtual int32_t GetMaxTickets() = 0;
    // The win warnings to observe; null without any. The binding keeps the set while it is
    // registered with it, so that it can always leave it, even after the scenario's scripts
    // have replaced their set.
    virtual std::shared_ptr<UIWarnings> GetWarnings() = 0;
};

class BindingVictoryPoints : public Binding, public UIWarnings::Observer
{
public:
    static constexpr int32_t kPanelSlot = 17;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kTeams = 6;
    static constexpr int32_t kNeutralTeam = 10000;
    static constexpr int32_t kUnknownTeam = 0x7FFFFFFE;
    static constexpr int32_t kBalancedFrame = 100;
    static constexpr uint32_t kNoPointGameTypes = 0x6A;  // campaign and survival bits
    static constexpr uint32_t kFreeForAllGameTypes = 0x780;

    struct VictoryPoint
    {
        uint32_t entityId = 0;
        int32_t ownerTeam = kUnknownTeam;
    };

    explicit BindingVictoryPoints(BindingHost* host);
    BindingVictoryPoints(BindingHost* host, std::unique_ptr<VictoryPointSource> source);
    ~BindingVictoryPoints() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    // UIWarnings::Observer
    void OnWarningChanged(const UIWarnings::Warning& warning) override;

    // State
    int32_t GetLocalTeam() const { return m_localTeam; }
    const std::vector<VictoryPoint>& GetVictoryPoints() const { return m_points; }
    int32_t GetFFAScore(int32_t team) const { return m_ffaScores[static_cast<size_t>(team)]; }
    float GetOwnScore() const { return m_ownScore; }
    float GetEnemyScore() const { return m_enemyScore; }
    // The leader of the free-for-all scores: the team with the one highest score above 0, else
    // -1.
    static int32_t FindLeader(const std::array<int32_t, kTeams>& scores);
    // The balance bar's frame for the two scores (both above 0): 100 when equal, below 100
    // while the local team leads, above while the enemy does.
    static int32_t BarFrame(float own, float enemy);

private:
    SFMovie* FindPanel();
    bool IsFreeForAll();
    void SetFFATooltips(SFMovie* panel);
    void SetFFAMaxTickets(SFMovie* panel);
    void UpdateLeaderArrow(SFMovie* panel);
    void StopObserving();

    std::unique_ptr<VictoryPointSource> m_source;
    std::vector<VictoryPoint> m_points;
    int32_t m_localTeam = kNeutralTeam;
    std::array<int32_t, kTeams> m_ffaScores{};
    SFWidget* m_bar = nullptr;
    // Both 0 until their teams' warnings come, so that the bar stays balanced until both
    // sides have a score, whichever reports first.
    float m_ownScore = 0.0f;
    float m_enemyScore = 0.0f;
    std::shared_ptr<UIWarnings> m_observed;  // the warnings this binding is registered with
};

#pragma once

// A campaign goal: a quest that runs across missions. It is assigned on a campaign day,
// counts the kills of units whose blueprint names hold one of its filters in every battle, and
// shows a progress and a reward text. The campaign state keeps the current goals and hands
// them every game event of a deployed mission (inside the simulation step).

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignquest.h"
#include "game/gamemod/campaign/campaigntext.h"

class CampaignGoal : public CampaignQuest
{
public:
    static constexpr int32_t kBinaryVersion = 1;

    explicit CampaignGoal(const char* path);
    ~CampaignGoal() override;

    // Counts a kill (GE_EntityKilled) of an entity of the world whose blueprint matches.
    void OnGameEvent(const GameEventSys::Event& event) override;
    void SaveProfile(Velloc& state) const override;
    void LoadDefinition(Velloc& state) override;
    void LoadProfile(Velloc& state) override;
    void WriteBinary(fs::ByteStreamAdapter& out) const override;
    bool ReadBinary(fs::ByteStreamAdapter& in) override;
    void AddToChecksum(CRCBlock& block) const override;

    // A kill of an entity of that blueprint name: counted once when a filter is a part of the
    // name (letter case matters); never without filters. True when it counted.
    bool CountKill(std::string_view blueprintName);

    const std::vector<CampaignText>& GetEbpFilters() const { return m_EbpFilters; }
    const LocString& GetProgressText() const { return m_ProgressText; }
    const LocString& GetRewardText() const { return m_RewardText; }

    int32_t GetDayAssigned() const { return m_DayAssigned; }
    void SetDayAssigned(int32_t day) { m_DayAssigned = day; }
    int32_t GetMatchedKillCount() const { return m_MatchedKillCount; }
    void SetMatchedKillCount(int32_t count) { m_MatchedKillCount = count; }

private:
    int32_t m_DayAssigned = 0;
    std::vector<CampaignText> m_EbpFilters;
    int32_t m_MatchedKillCount = 0;
    LocString m_ProgressText;
    LocString m_RewardText;
};

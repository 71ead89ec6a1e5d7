#pragma once

// The state of one campaign as the match set-up reads it: the campaign's race blueprint and
// its current campaign record.

#include <optional>
#include <string>
#include <vector>

#include "game/gamemod/mod/modsetup.h"

// The current campaign record.
struct CampaignRecord
{
    std::u16string title;
    std::u16string text;
    std::string missionName;
    bool hostFlag = false;  // copied into the match description of a co-operative mission
    // The chapters of the campaign's two players, and whether the army builder made them.
    std::vector<std::string> playerChapterNames;
    bool armyBuilder = false;
};

// A mission of the campaign.
struct CampaignMission
{
    std::string key;
    std::string scenarioFile;  // the mission's own scenario file, empty when none
    // The chapter key of each computer player of the mission, in order (empty: none).
    std::vector<std::string> nonHumanChapterNames;
};

class CampaignState
{
public:
    // Null when the campaign has none.
    const RaceBlueprint* GetRaceBlueprint() const;
    void SetRaceBlueprint(const RaceBlueprint& race) { m_race = race; }
    const CampaignRecord* GetCampaignRecord() const;
    void SetCampaignRecord(const CampaignRecord& record) { m_record = record; }
    // The active missions and the index of the current one; null when the index lies
    // outside them.
    void SetMissions(std::vector<CampaignMission> missions, size_t current);
    const CampaignMission* GetCurrentMission() const;

private:
    std::optional<RaceBlueprint> m_race;
    std::optional<CampaignRecord> m_record;
    std::vector<CampaignMission> m_missions;
    size_t m_currentMission = 0;
};

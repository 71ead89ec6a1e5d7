#pragma once

// The state of one campaign as the match set-up reads it: the campaign's race blueprint and
// its current campaign record.

#include <optional>
#include <string>

#include "game/gamemod/mod/modsetup.h"

// The current campaign record.
struct CampaignRecord
{
    std::u16string title;
    std::u16string text;
    std::string missionName;
    bool hostFlag = false;  // copied into the match description of a co-operative mission
};

// A mission of the campaign.
struct CampaignMission
{
    std::string key;
    std::string scenarioFile;  // the mission's own scenario file, empty when none
};

class CampaignState
{
public:
    // Null when the campaign has none.
    const RaceBlueprint* GetRaceBlueprint() const;
    void SetRaceBlueprint(const RaceBlueprint& race) { m_race = race; }
    const CampaignRecord* GetCampaignRecord() const;
    void SetCampaignRecord(const CampaignRecord& record) { m_record = record; }

private:
    std::optional<RaceBlueprint> m_race;
    std::optional<CampaignRecord> m_record;
};

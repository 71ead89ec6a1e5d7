#pragma once

// The campaign hub's settling of a mission that ended, for a front end without the War Room
// (the scripted front end): the campaign state updates as the hub's update does (the mission's
// result, experience and rewards, the day's turn), is saved and read back. Main thread.

#include <cstdint>
#include <string>

class CampaignManager;

struct CampaignSettlement
{
    bool settled = false;  // false: no campaign, or no mission was deployed
    std::string campaign;  // the campaign id
    std::string mission;   // the deployed mission's name
    bool won = false;      // the mission was complete when it ended
    int32_t completionSeconds = 0;
    int32_t squadsGivenExperience = 0;  // the squads the won mission paid (its history entry)
    int32_t experiencePerSquad = 0;     // the experience it gave each
    int32_t rewards = 0;                // inventory items and player upgrades gained
    int32_t dayBefore = 0;
    int32_t dayAfter = 0;
    int32_t activeMissions = 0;  // after the update
    std::string saveFile;        // the user-storage file written, empty when none was
    size_t saveBytes = 0;
    bool readBackEqual = false;  // the file read back gives the same state record

    // "<campaign> mission <name> won|lost (<n> s), <s> squads +<x> XP, <r> reward(s), day
    // <a> -> <b> (<m> missions), saved <file> (<bytes> bytes, read back equal|differs)".
    std::string Describe() const;
};

// Settles the current campaign state of the manager (none: nothing settled).
CampaignSettlement SettleCampaignMission(CampaignManager* manager);

// The settlement of the last campaign mission this run ended (the program's summary).
const CampaignSettlement& GetLastCampaignSettlement();
void SetLastCampaignSettlement(const CampaignSettlement& settlement);

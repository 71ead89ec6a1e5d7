/*
 * Carries out queued campaign changes once their turn comes. Execute makes sure a manager and a
 * state exist, then passes the state to the task's Run, which looks up its mission, stratagem or
 * squad from the copied arguments. Since nothing is resolved at queueing time, each Run has to
 * handle a target that is absent by then: some report it, one throws to Execute, others do
 * nothing.
 */
#include "game/gamemod/scripting/campaignvesktasks.h"

#include <algorithm>
#include <exception>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignstratagem.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/scripting/campaignvesk.h"
#include "shared/velloc/binding/luaargs.h"

void CampaignVeskTask::Execute()
{
    try
    {
        if (!CampaignManager::Exists())
        {
            if (ReportsMissingManager())
            {
                // Called only for the fatal script error it raises; the returned state is of no
                // use here.
                CampaignVesk::GetCampaign(true);
            }
            return;
        }
        if (CampaignState* campaign = CampaignVesk::GetCampaign(false))
        {
            Run(*campaign);
        }
    }
    catch (const std::exception& error)
    {
        // The change is dropped; the task runner goes on with the next task.
        CampaignTracef("campaign_vesk - %s failed: %s", GetName(), error.what());
    }
}

CampaignVeskTask::Name CampaignVeskTask::CopyName(std::string_view name)
{
    // The array starts zeroed and its last byte is held back, so the copy stays terminated and
    // data() can serve as a C string. A name of 300 characters keeps its first 255.
    Name out{};
    const size_t length = std::min(name.size(), out.size() - 1);
    std::copy_n(name.data(), length, out.data());
    return out;
}

void SetDeployedMissionCompleteTask::Run(CampaignState& campaign)
{
    CampaignMission* mission = campaign.GetCurrentMission();
    if (mission == nullptr)
    {
        CampaignVesk::ReportMissingDeployedMission();
        return;
    }
    mission->SetComplete(m_seconds);
    campaign.AddGameplayTime(m_seconds);
}

void SetStratagemThreatenedTask::Run(CampaignState& campaign)
{
    const CampaignMission* mission = campaign.GetCurrentMission();
    CampaignLocation* location = mission != nullptr ? mission->GetLocation() : nullptr;
    if (location != nullptr)
    {
        for (CampaignStratagem& stratagem : location->stratagems)
        {
            // A stratagem without a blueprint is skipped before its file name is read, and only
            // the first match changes.
            if (stratagem.m_PBG != nullptr &&
                base::EqualsNoCase(stratagem.m_PBG->GetFilename(), m_ebp.data()))
            {
                stratagem.m_Threatened = m_threatened;
                return;
            }
        }
    }
    // Also reached when there is no mission or no location.
    ThrowLuaBindingException("Unable to find stratagem ebp given: %s", m_ebp.data());
}

void PotentialEnemyCountTask::Run(CampaignState& campaign)
{
    CampaignMission* mission = campaign.GetCurrentMission();
    if (mission == nullptr)
    {
        return;
    }
    // A negative amount lowers the count when adding: 10 with -3 gives 7.
    mission->SetPotentialEnemyCount(m_set ? m_amount
                                          : mission->GetPotentialEnemyCount() + m_amount);
}

void SetCampaignCompleteTask::Run(CampaignState& campaign)
{
    campaign.SetComplete();
}

void SetSquadLockedTask::Run(CampaignState& /*campaign*/)
{
    CampaignSquad* squad = CampaignVesk::FindCampaignSquadByBlueprint(m_sbp.data());
    if (squad == nullptr)
    {
        return;
    }
    CampaignTracef("Squad %s %s", squad->GetBlueprint()->GetFilename().c_str(),
                   m_locked ? "locked" : "unlocked");
    squad->SetLocked(m_locked);
}

void SetSquadOwnerTask::Run(CampaignState& campaign)
{
    // Checked at run time against the present squad count: with 4 squads, 0 to 3 pass and anything
    // else does nothing.
    if (m_squadIndex >= 0 && m_squadIndex < campaign.GetSquadCount())
    {
        campaign.SetSquadOwner(m_squadIndex, m_owner, -1);
    }
}

#pragma once

// What the War Room's tests share: a new campaign of the sample's "xp2_ordovar", made current.

#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/tempfolder.h"

namespace warroomtest
{
// Creates the campaign manager with a new campaign of the sample's key under the commander
// "Tarn" and makes it current; the saves go below `folder`. Null when it does not start. The
// caller destroys the manager.
inline CampaignState* StartSampleCampaign(const testsupport::TempFolder& folder)
{
    Net::SetLocalAccountFolder(folder.Path());
    CampaignManager::Create();
    CampaignManager* manager = CampaignManager::Instance();
    manager->SetCurrentCampaignKey("xp2_ordovar");
    const int32_t slot = manager->AddNewCampaign("xp2_ordovar", LocString(u"Tarn"), 1);
    if (slot < 0)
    {
        return nullptr;
    }
    manager->ActivateSaveSlot(slot, false, false);
    return manager->GetCurrentState();
}
}  // namespace warroomtest

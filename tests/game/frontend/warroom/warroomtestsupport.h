#pragma once

// What the War Room's tests share: a new campaign of the sample's "xp2_ordovar", made current,
// the sample campaign's files changed in one place for one test, the frame labels a
// recording movie view was sent, and the contract check of a War Room movie's description.

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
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

// A completed-mission record (the fields of one "completed_missions" entry) with a wargear
// and one unlock, its reward not chosen yet.
constexpr const char* kWargearAndUnlock =
    "id = \"ash_fields_c1\", armybuilder_wargear = \"wargear\\\\wargear\\\\slate_pauldron\", "
    "armybuilder_category_reward = \"upgrade\\\\ordovar\\\\layered_shields\", "
    "armybuilder_reward_chosen = -1";

// The sample campaign's file (a path below "campaign/xp2_ordovar/") with its first `from`
// replaced by `to`; empty when the file or the text is missing.
inline std::string SampleFileWith(const std::string& path, const std::string& from,
                                  const std::string& to)
{
    std::ifstream in(testsupport::SampleDataFolder() + "/campaign/xp2_ordovar/" + path);
    std::stringstream sample;
    sample << in.rdbuf();
    std::string text = sample.str();
    const size_t at = text.find(from);
    if (at == std::string::npos)
    {
        return {};
    }
    return text.replace(at, from.size(), to);
}

// The default profile's campaign table with one completed-mission record (none when empty)
// and, when given, the campaign's flag word ("ui_visibility") in place of the sample's.
inline std::string CampaignTableWith(const std::string& record,
                                     std::optional<uint32_t> flags = std::nullopt)
{
    const std::string empty = "completed_missions = {},";
    std::string table =
        SampleFileWith("default_profile/campaign.lua", empty,
                       record.empty() ? empty : "completed_missions = { { " + record + " } },");
    const std::string sampleFlags = "ui_visibility = 0x1DC07,";
    const size_t at = table.find(sampleFlags);
    if (flags.has_value() && at != std::string::npos)
    {
        table.replace(at, sampleFlags.size(), "ui_visibility = " + std::to_string(*flags) + ",");
    }
    return table;
}
// The labels "Receive_SetFrame" sent for a clip of the recording view, in order.
inline std::vector<std::string> FrameLabels(RecordingMovieView& view, const std::string& clip)
{
    std::vector<std::string> labels;
    view.Journal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                entry.args.size() >= 2 && entry.args[0].GetString() == clip)
            {
                labels.push_back(entry.args[1].GetString());
            }
        });
    return labels;
}
// What the War Room movie description `file` (under the sample's UI/movies/war_room/) lacks of
// `contract`; the load error when it does not load.
inline std::vector<std::string> CheckMovieContract(const std::string& file,
                                                   const UIContract& contract,
                                                   UINativeCallTest isNativeCall = nullptr)
{
    GFxMovieData movie;
    std::string error;
    if (!LoadUIDescriptionFile(std::string(AFL2_SAMPLE_DATA) + "/UI/movies/war_room/" + file, movie,
                               error))
    {
        return {error};
    }
    return CheckUIContract(movie, contract, isNativeCall);
}
}  // namespace warroomtest

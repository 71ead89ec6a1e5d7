// The squad window's own description against the window: every clip the window's widgets
// stand for (the grid's first row clips, the slots, the trash, the levelling panel), every call
// it makes and the trait box's closing command.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxjournal.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "warroomtestsupport.h"

namespace
{
// The clips the window's widgets stand for, as its movie was told of them (every widget shows
// itself when bound), after the commander was selected over the sample campaign. Cells of
// duplicated row clips are left out: the movie makes those at run time.
std::vector<std::string> WidgetPaths()
{
    testsupport::SampleCampaignData data;
    EXPECT_TRUE(data.IsLoaded());
    CampaignManager::Create();
    auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
    EXPECT_TRUE(state->LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
    CampaignManager::Instance()->SetCurrentState(std::move(state));
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("squadwindow.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    std::set<std::string> paths;
    {
        WarRoomInventory panel(view.Get());
        panel.SelectSquad(0);
        static_cast<RecordingMovieView&>(*view).Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetVisible" &&
                    !entry.args.empty())
                {
                    paths.insert(entry.args[0].GetString());
                }
            });
    }
    CampaignManager::Destroy();
    std::vector<std::string> out;
    for (const std::string& path : paths)
    {
        const bool duplicated = path.find("0/slot") == std::string::npos &&
                                path.rfind("/scrollbox/content/slot_", 0) == 0;
        if (!duplicated)
        {
            out.push_back(path);
        }
    }
    return out;
}

TEST(WarRoomInventoryMovie, ItsDescriptionKeepsTheWindowsContract)
{
    UIContract contract;
    contract.widgetPaths = WidgetPaths();
    // The grid, the seven slots, the trash and the levelling panel are all there.
    for (const char* path :
         {"/scrollbox/content/slot_weapons0/slot3", "/scrollbox/content/slot_expendable0/slot0",
          "/squad_info/default_left_slot_mc", "/squad_info/socket_commander_slot_mc",
          "/trash_mc/over_invalid_mc", "/points/unlock_panel/offense_04/locked",
          "/points/unlock_trait/message_box/ok_btn", "/bg3d"})
    {
        EXPECT_NE(std::find(contract.widgetPaths.begin(), contract.widgetPaths.end(), path),
                  contract.widgetPaths.end())
            << path;
    }
    contract.calls.assign(std::begin(WarRoomInventory::kMovieCalls),
                          std::end(WarRoomInventory::kMovieCalls));
    contract.events.assign(std::begin(WarRoomInventory::kMovieEvents),
                           std::end(WarRoomInventory::kMovieEvents));
    const UINativeCallTest native = [](std::string_view name)
    { return name == "Receive_DuplicateMovieClip"; };
    EXPECT_EQ(warroomtest::CheckMovieContract("squadwindow.uid", contract, native),
              std::vector<std::string>{});
}
}  // namespace

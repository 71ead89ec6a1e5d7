// The descriptions of the squad deployment, the squad tabs and the mission-reward dialog keep
// their panels' contracts: every clip a widget stands for, every call and every command.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "warroomtestsupport.h"

namespace
{
// A number of two digits at least, as the clip names write it.
std::string Two(int number)
{
    // Gives "01" for 1 and "12" for 12. Callers pass zero or more; a negative number would come
    // out as "0-1".
    return (number < 10 ? "0" : "") + std::to_string(number);
}

// The clips of a portrait record at `path`.
void AddRecord(std::vector<std::string>& paths, const std::string& path)
{
    // The record's own clip is listed along with its six children, so each call adds seven paths.
    paths.push_back(path);
    for (const char* child : {"/portrait_mc", "/squad_text/squad_name/hero_txt",
                              "/squad_text/squad_type/hero_txt", "/squad_text/squad_info/hero_txt",
                              "/portrait_highlight/blue", "/portrait_highlight/yellow"})
    {
        paths.push_back(path + child);
    }
}

// The expected paths are built from the panel's own constants and checked against the description.
// The check returns a list of strings, and comparing it with an empty list, rather than testing
// for emptiness, makes a failure print what it holds.
TEST(WarRoomDeploymentMovies, TheSquadDeploymentKeepsItsContract)
{
    UIContract contract;
    for (int r = 0; r < WarRoomSquadDeployment::kRowCount; ++r)
    {
        contract.widgetPaths.push_back("/player_dropdown_" + Two(r) + "_mc");
        const std::string row = "/hero_" + Two(r);
        // Row 0 is itself a single portrait record, with no named records below it and no traits,
        // so the rest of the loop is skipped.
        if (r == 0)
        {
            AddRecord(contract.widgetPaths, row);
            continue;
        }
        // In the later rows the hero clip is a container: it is listed once, then a full portrait
        // record is added under it for each record name.
        contract.widgetPaths.push_back(row);
        for (const char* record : WarRoomSquadDeployment::kRecordNames)
        {
            AddRecord(contract.widgetPaths, row + "/" + record);
        }
        // Trait groups are numbered one below their row because row 0 has none: row 1 uses
        // /traits_00, and its third trait is /traits_00/trait_02 with a mute clip inside.
        contract.widgetPaths.push_back("/traits_" + Two(r - 1));
        for (int t = 0; t < WarRoomSquadDeployment::kTraitCount; ++t)
        {
            const std::string trait = "/traits_" + Two(r - 1) + "/trait_" + Two(t);
            contract.widgetPaths.push_back(trait);
            contract.widgetPaths.push_back(trait + "/mute");
        }
    }
    for (const char* path : {"/close_btn", "/deploy_btn", "/popcap", "/cheat_ui",
                             "/cheat_ui/force_win_btn", "/cheat_ui/force_lose_btn"})
    {
        contract.widgetPaths.push_back(path);
    }
    // Copied from the panel's own array, so a call added there is checked here without changing
    // this test.
    contract.calls.assign(std::begin(WarRoomSquadDeployment::kMovieCalls),
                          std::end(WarRoomSquadDeployment::kMovieCalls));
    contract.events.assign(std::begin(WarRoomSquadDeployment::kMovieEvents),
                           std::end(WarRoomSquadDeployment::kMovieEvents));
    EXPECT_EQ(warroomtest::CheckMovieContract("squad_deployment.uid", contract),
              std::vector<std::string>{});
}

// Only clips and events are filled in for the tabs; the list of calls stays empty.
TEST(WarRoomDeploymentMovies, TheSquadTabsKeepTheirContract)
{
    UIContract contract;
    for (int n = 0; n < WarRoomSquadTabs::kTabCount; ++n)
    {
        const std::string tab = "/tab" + Two(n);
        contract.widgetPaths.push_back(tab);
        // This is only a prefix and is not listed as a clip itself. For tab 3 the loop adds paths
        // such as /tab03/portrait_mc/hex_mc/name_txt.
        const std::string base = tab + "/portrait_mc";
        // These are literal clip names, so the spelling of unnassigned_mc counts: changing it here
        // alone would ask for a different clip.
        for (const char* child :
             {"/hex_mc", "/hex_mc/ally_mc", "/hex_mc/self_mc", "/hex_mc/unnassigned_mc",
              "/hex_mc/name_txt", "/hex_mc/decorator_mc", "/level_up_message", "/ping",
              "/hex_mc/corruption_change"})
        {
            contract.widgetPaths.push_back(base + child);
        }
    }
    // The headers differ: the self and ally ones need a text clip inside, while the unowned one is
    // listed without.
    for (const char* path : {"/self_header_mc", "/self_header_mc/header_txt", "/ally_header_mc",
                             "/ally_header_mc/header_txt", "/unowned_header_mc", "/exit_mc",
                             "/invite_to_coop_btn_mc", "/invite_to_coop_btn_mc/ping",
                             "/bridge_tutorial_btn_mc", "/deployment_btn_mc", "/reward_btn_mc"})
    {
        contract.widgetPaths.push_back(path);
    }
    contract.events.assign(std::begin(WarRoomSquadTabs::kMovieEvents),
                           std::end(WarRoomSquadTabs::kMovieEvents));
    EXPECT_EQ(warroomtest::CheckMovieContract("squad_tabs.uid", contract),
              std::vector<std::string>{});
}

// The dialog's contract holds clips and calls but no events.
TEST(WarRoomDeploymentMovies, TheRewardDialogKeepsItsContract)
{
    UIContract contract;
    contract.widgetPaths = {"/intro", "/intro/reward_body/continue_btn",
                            "/intro/reward_body/dismiss_btn"};
    // Both layouts are required of the same movie, whichever one is in use. With seven paths for
    // each of the 2 + 3 rewards, the two layout clips and the three fixed clips above, the list
    // has 40 entries.
    for (const auto& [base, count] :
         {std::pair<const char*, int>{WarRoomMissionRewardDialog::kTwoRewards, 2},
          std::pair<const char*, int>{WarRoomMissionRewardDialog::kThreeRewards, 3}})
    {
        contract.widgetPaths.push_back(base);
        for (int i = 0; i < count; ++i)
        {
            const std::string reward = std::string(base) + "/reward_" + Two(i);
            // The empty string stands for the reward clip itself, so /reward_00 is listed as well
            // as the clips inside it.
            for (const char* child :
                 {"", "/reward_icon/highlight", "/reward_icon/highlight_pulse", "/reward_hit_area",
                  "/reward_icon", "/reward_txt/txt", "/reward_category_txt/txt"})
            {
                contract.widgetPaths.push_back(reward + child);
            }
        }
    }
    contract.calls.assign(std::begin(WarRoomMissionRewardDialog::kMovieCalls),
                          std::end(WarRoomMissionRewardDialog::kMovieCalls));
    EXPECT_EQ(warroomtest::CheckMovieContract("mission_reward_dialog.uid", contract),
              std::vector<std::string>{});
}
}  // namespace

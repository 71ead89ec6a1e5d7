// The screens of the lobby's player list and hero selection keep their panels' contract: the
// clips the panels name, the calls they make on their screens and the events they bind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/playerlistpanel.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// Writes down what each panel needs from its screen, loads the screen's description file and lets
// CheckUIContract compare the two. A clip, call or event added to a panel must be added here as
// well, or the test will not notice that a screen lacks it.
TEST(LobbyPanelMovies, OurDescriptionsKeepThePanelsContracts)
{
    UIContract players;
    for (int32_t slot = 0; slot < PlayerListPanel::kSlotCount; ++slot)
    {
        // Row 0 needs "/slot_0/label", "/slot_0_hero/label" and "/slot_0_ready/up". The hero
        // button and ready mark are siblings of the row's clip, not children of it, hence the
        // underscore.
        const std::string row = "/slot_" + std::to_string(slot);
        players.widgetPaths.push_back(row + "/label");
        players.widgetPaths.push_back(row + "_hero/label");
        players.widgetPaths.push_back(row + "_ready/up");
        players.calls.push_back("Receive_ShowSlot" + std::to_string(slot));
    }
    players.events = {"OnItemClick", "OnReadyClick", "OnHeroClick"};

    UIContract heroes;
    heroes.widgetPaths = {HeroSelectPanel::kHeroImage, HeroSelectPanel::kChapterDropDown,
                          "/heroes_mc/hero_3/label", "/heroes_mc/race_5/label",
                          "/heroes_mc/race_txt"};
    heroes.calls = {"Receive_ShowHeroSelect", "Receive_HideHeroSelect", "Receive_SetRaceTitle",
                    "Receive_SetHeroNames", "Receive_SetRaceNames",
                    "Receive_SetHeroRotationVisible", "Receive_PopulateDropDownListWithImage",
                    "Receive_SetDropDownSelection", "Receive_CanAccessRace",
                    // The army drop-down the picker makes.
                    "Receive_CreateDropDownBox", "Receive_DropDownBoxAddItem",
                    "Receive_DropDownBoxSelectItem"};
    heroes.events = {"OnSelectHero",  "OnClickAccept",        "OnClickRandom",
                     "OnClickCancel", "OnSelectDropDownItem", "OnRotateHero"};

    struct Case
    {
        std::string file;
        const UIContract* contract;
    };
    // The file name is built from the panel's form id, so renaming a form means renaming its
    // description file too.
    const Case cases[] = {{std::string(PlayerListPanel::kFormId) + ".uid", &players},
                          {std::string(HeroSelectPanel::kFormId) + ".uid", &heroes}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        GFxMovieData movie;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(
            std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/" + c.file, movie, error))
            << error;
        // The drop-down box is one of the runtime's own controls.
        const UINativeCallTest native = [](std::string_view name)
        {
            // These two prefixes cover the three calls of the army drop-down.
            // Receive_PopulateDropDownListWithImage and Receive_SetDropDownSelection match
            // neither, so they are not excused as native.
            return name.starts_with("Receive_CreateDropDownBox") ||
                   name.starts_with("Receive_DropDownBox");
        };
        // Comparing with an empty list, not just testing for emptiness, makes a failure print the
        // broken parts of the contract.
        EXPECT_EQ(CheckUIContract(movie, *c.contract, native), std::vector<std::string>{});
    }
}
}  // namespace

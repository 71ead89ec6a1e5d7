/*
 * Runs the hero selection and its helper functions against a movie that records its calls, then
 * checks the arguments sent. Hero data comes from a fake source installed as the global instance,
 * slot data from the lobby environment's match. A choice passes from the selection to its form,
 * whose clip path prefixes the function names in the recording. The slot has to be set before a
 * survival hero is chosen, or none of the checked calls is made. The rank table is tested alone
 * first, then through the selection and the rank box.
 */
#include "game/game/src/frontend/scaleformfrontend/heroselection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/ranktable.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "lobbytestsupport.h"

namespace
{
using FEHelpers::HeroSelection;
using FEHelpers::SurvivalHeroInfo;
using formtest::RecordedMovie;

// A hero selection panel that records how it was opened.
class PanelForm : public BaseForm, public FEHelpers::HeroSelectionPanelAccess
{
public:
    using BaseForm::BaseForm;
    bool IsHeroSelectShown() const override { return shown; }
    void OpenForSlot(int32_t slotIndex, uint8_t race, bool computer, Delegate) override
    {
        // The delegate is dropped, so these tests see what the panel was opened with but not what
        // it would report back.
        opened.push_back({slotIndex, race, computer});
    }
    struct Opening
    {
        int32_t slot;
        uint8_t race;
        bool computer;
    };
    bool shown = false;
    std::vector<Opening> opened;
};

// Survival heroes with the information of the test.
class SurvivalHeroes : public lobbytest::FakeHeroes
{
public:
    // Each index inside the list hands out the same information, so a test fills it in before
    // selecting; an index outside fails and leaves the output as it was.
    bool GetSurvivalHeroInfo(int32_t index, SurvivalHeroInfo& out) const override
    {
        if (index < 0 || static_cast<size_t>(index) >= survival.size())
        {
            return false;
        }
        out = info;
        return true;
    }
    SurvivalHeroInfo info;
};

class HeroSelectionTest : public lobbytest::LobbyEnvironment
{
protected:
    void SetUp() override
    {
        // The base set-up runs first; afterwards the survival source gets a copy of the lobby
        // heroes' races and becomes the global source, so race and survival lookups both end
        // there.
        LobbyEnvironment::SetUp();
        form.SetNames("_root.heroes", "forms/hero_select_panel.swf", "hero_select_panel");
        survival.races = heroes.races;
        survival.survival = {lobbytest::FakeHeroes::Hero(u"Bastion", "heroes/bastion"),
                             lobbytest::FakeHeroes::Hero(u"Warden", "heroes/warden")};
        FEHelpers::HeroListSource::SetInstance(&survival);
    }

    // Gives the arguments of the latest call, so a loop has to fetch them again after each new
    // call. Without a recorded call the pointer is null, and several tests dereference it
    // directly.
    const std::vector<GFxStoredValue>* Args(const std::string& function) const
    {
        return host.Recording().LastInvokeArgs(("_root.heroes." + function).c_str());
    }
    size_t Count(const std::string& function) const
    {
        return host.Recording().InvokeCount(("_root.heroes." + function).c_str());
    }

    // Declaration order matters: the form is built on this movie and the selection on the form, so
    // each has to exist before the next one is initialised.
    RecordedMovie host;
    BaseForm form{&host.movie};
    HeroSelection selection{form};
    SurvivalHeroes survival;
};

TEST_F(HeroSelectionTest, SurvivalHeroOutsideTheListOnlySelectsTheDropDown)
{
    struct Case
    {
        int32_t slot;
        int32_t index;
        size_t dropDowns;
        bool populated;
    };
    // Two survival heroes exist, so 0 and 1 are the valid indices. With a slot set, 2, -1 and 40
    // still move the drop-down once, but no hero information, prestige button or rotation call
    // follows and the selected hero stays 0.
    const Case cases[] = {
        {HeroSelection::kNoSlot, 0, 0, false},  // no slot: nothing at all
        {0, 2, 1, false},                       // equal to the number of heroes
        {0, -1, 1, false},
        {0, 40, 1, false},
        {0, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // A new movie for each case starts the call counts at zero, so they can be compared with
        // exact numbers.
        RecordedMovie movie;
        BaseForm panel{&movie.movie};
        panel.SetNames("_root.heroes", "forms/bastion.swf", "bastion_hero_selection_panel");
        HeroSelection fresh{panel};
        fresh.SetSlot(c.slot);
        fresh.SelectBastionHero(c.index);
        const RecordingMovieView& view = movie.Recording();
        EXPECT_EQ(view.InvokeCount("_root.heroes.Receive_SetDropDownSelection"), c.dropDowns);
        const size_t populated = c.populated ? 1u : 0u;
        EXPECT_EQ(view.InvokeCount("_root.heroes.Receive_PopulateHeroInfo"), populated);
        EXPECT_EQ(view.InvokeCount("_root.heroes.Receive_ShowPrestigeButton"), populated);
        EXPECT_EQ(view.InvokeCount("_root.heroes.Receive_SetHeroRotationVisible"), populated);
        EXPECT_EQ(fresh.GetSelectedSurvivalHero(), c.populated ? c.index : 0);
    }
}

TEST_F(HeroSelectionTest, HeroInformationThresholdsAndPrestige)
{
    // The level's own threshold is the table entry at that level; the next one is the entry one
    // further, but not past the maximum level. Level 2 of 3 gives 250 and 450, level 1 of 1 gives
    // 100 twice, and level 7 runs off the table and gives its last entry, 450, twice. The prestige
    // right depends on the prestige reached, not on the level: 0 to 2 may go on, 3 may not.
    struct Case
    {
        int32_t level;
        int32_t maxLevel;
        int32_t prestige;
        double nextExperience;
        double levelExperience;
        bool atMaximum;
        bool mayPrestige;
    };
    // Levels start at 0, 100, 250, 450 experience.
    const Case cases[] = {
        {1, 1, 0, 100, 100, true, true},  // a level-1 hero of maximum level 1
        {0, 3, 0, 100, 0, false, true},
        {2, 3, 2, 450, 250, false, true},
        {3, 3, 3, 450, 450, true, false},
        {7, 9, 1, 450, 450, false, true},  // beyond the table: its last entry
    };
    // Without a slot the selection would send nothing, and there would be no arguments to read
    // below.
    selection.SetSlot(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        survival.info = SurvivalHeroInfo();
        // The displayed hero is entry 1, the same index that is selected below, so the name and
        // picture checks agree with the index sent first.
        survival.info.display = survival.survival[1];
        survival.info.level = c.level;
        survival.info.maxLevel = c.maxLevel;
        survival.info.prestige = c.prestige;
        survival.info.experience = 120;
        survival.info.levelExperience = {0, 100, 250, 450};
        survival.info.levelTitles = {u"Recruit", u"Veteran"};
        survival.info.unlockImages = {"", "items/a", "items/b"};
        survival.info.levelImages = {"lv/0", "lv/1", "lv/2", "lv/3"};
        selection.SelectBastionHero(1);
        const std::vector<GFxStoredValue>& info = *Args("Receive_PopulateHeroInfo");
        ASSERT_EQ(info.size(), 17u);
        EXPECT_EQ(info[0].GetNumber(), 1.0);
        EXPECT_EQ(info[1].GetStringW(), u"Warden");
        EXPECT_EQ(info[3].GetString(), FEHelpers::MakeUITextureUrl("heroes/warden"));
        EXPECT_EQ(info[4].GetNumber(), c.level);
        EXPECT_EQ(info[5].GetStringW(), u"Level " + base::Utf8ToUtf16(std::to_string(c.level)));
        EXPECT_EQ(info[6].GetStringW(), u"Next " + base::Utf8ToUtf16(std::to_string(c.level + 1)));
        // Only levels 0 and 1 have a title; levels 2, 3 and 7 lie past the list and get an empty
        // text.
        EXPECT_EQ(info[7].GetStringW(),
                  c.level == 1 ? u"Veteran" : (c.level == 0 ? u"Recruit" : u""));
        EXPECT_EQ(info[9].GetNumber(), 120.0);
        EXPECT_EQ(info[10].GetNumber(), c.nextExperience);
        EXPECT_EQ(info[11].GetNumber(), c.levelExperience);
        // The text sets the hero's total experience against the next threshold, such as (120/450)
        // at level 2. It is not clamped: level 1 of 1 reads (120/100).
        EXPECT_EQ(info[12].GetStringW(),
                  u"(120/" + base::Utf8ToUtf16(std::to_string(static_cast<int>(c.nextExperience))) +
                      u")");
        EXPECT_EQ(info[16].GetNumber(), c.prestige);
        const std::vector<GFxStoredValue>& button = *Args("Receive_ShowPrestigeButton");
        EXPECT_EQ(button[0].GetBool(), c.atMaximum);
        EXPECT_EQ(button[1].GetBool(), c.mayPrestige);
    }
}

TEST_F(HeroSelectionTest, UnlockedItemAndLevelPictures)
{
    selection.SetSlot(0);
    survival.info.level = 0;
    survival.info.maxLevel = 2;
    // The unlock picture is looked up one level ahead. At level 0 that is entry 1, items/blade; at
    // level 1 it would be entry 2, which does not exist, so the text is empty.
    survival.info.unlockImages = {"", "items/blade"};
    survival.info.levelImages = {"lv/0"};
    selection.SelectBastionHero(0);
    const std::vector<GFxStoredValue>& info = *Args("Receive_PopulateHeroInfo");
    EXPECT_EQ(info[13].GetString(), "img://items/blade");
    EXPECT_EQ(selection.GetUnlockItem(), "items/blade");
    EXPECT_EQ(info[14].GetString(), FEHelpers::MakeUITextureUrl("lv/0"));
    EXPECT_EQ(info[15].GetString(), "");  // the second list has no picture for the level

    // The same selection is used again, so the item kept from level 0 has to be cleared as well as
    // left out of the call.
    survival.info.level = 1;
    selection.SelectBastionHero(0);
    EXPECT_EQ((*Args("Receive_PopulateHeroInfo"))[13].GetString(), "");
    EXPECT_EQ(selection.GetUnlockItem(), "");
}

TEST_F(HeroSelectionTest, RaceChangeSelectsTheSlotsHeroOnlyInsideTheList)
{
    struct Case
    {
        const char* name;
        int32_t slot;
        uint8_t storedHero;  // the slot's hero byte in the match
        const char* race;
        double selected;
    };
    // The race ordovars has three heroes and vesk has one, so stored hero 2 fits the first and not
    // the second, and 3 already equals the count. An index that does not fit falls back to hero 0,
    // not to the remembered hero.
    const Case cases[] = {
        {"stored hero inside the list", 0, 2, "ordovars", 2},
        {"a shorter hero list selects hero 0", 0, 2, "vesk", 0},
        {"an index equal to the count", 0, 3, "ordovars", 0},
        {"a byte far outside", 0, 250, "ordovars", 0},
        {"a slot outside the match", 5, 1, "ordovars", 0},
        {"no slot: the remembered hero", HeroSelection::kNoSlot, 0, "ordovars", 1},
    };
    // User 7 takes the first slot, index 0; slot 5 in the cases therefore lies outside the match.
    match.AddSlot(Net::kSlotPlayer, 7, 0, u"Iri");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        match.match.slots[0].factionID = c.storedHero;
        // A new selection for each case keeps remembered heroes from leaking into the next one. It
        // shares the fixture's form, so Args still finds its calls.
        HeroSelection fresh{form};
        fresh.SetSlot(c.slot);
        // Hero 1 is remembered for race 0 in each case, which makes the source of the result
        // visible: 1 comes from the memory, 2 from the slot and 0 from the fallback.
        fresh.RememberHero(0, 1);
        fresh.SetRace(c.race);
        EXPECT_EQ((*Args("Receive_SelectHero"))[0].GetNumber(), c.selected);
    }
}

TEST_F(HeroSelectionTest, RaceChangeSendsAccessListAndIcon)
{
    selection.SetRace("vesk");
    EXPECT_EQ(selection.GetRace(), 1);
    const std::vector<GFxStoredValue>& access = *Args("Receive_CanAccessRace");
    ASSERT_EQ(access.size(), 2u);
    EXPECT_TRUE(access[0].GetBool());
    EXPECT_EQ(access[1].GetString(), "vesk");
    // The first value names the drop-down list, the second the item in it; vesk is race 1 and so
    // item 1.
    EXPECT_EQ((*Args("Receive_SetDropDownSelection"))[0].GetNumber(), 0.0);
    EXPECT_EQ((*Args("Receive_SetDropDownSelection"))[1].GetNumber(), 1.0);
    EXPECT_EQ(Args("Receive_PopulateHeroList")->size(), 7u);  // one hero, no wargear
    EXPECT_EQ((*Args("Receive_SetRaceIcon"))[0].GetString(),
              FEHelpers::MakeUITextureUrl("races/vesk"));
}

TEST_F(HeroSelectionTest, CanAccessRaceNamesTheRaceOnlyWhenRestricted)
{
    struct Case
    {
        bool allRaces;
        uint8_t race;
        size_t values;
    };
    // The race name goes along only when races are restricted and the index is a real race. The
    // values 255 (no race) and 254 (random) have no name, so a single value is sent for them.
    const Case cases[] = {{false, 0, 2}, {true, 0, 1}, {false, 255, 1}, {false, 254, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.race));
        // The flag stays set on the shared selection, so each case sets it anew rather than
        // inheriting the one before.
        selection.SetAllRacesAccessible(c.allRaces);
        selection.Receive_CanAccessRace(c.race);
        const std::vector<GFxStoredValue>& args = *Args("Receive_CanAccessRace");
        ASSERT_EQ(args.size(), c.values);
        EXPECT_TRUE(args[0].GetBool());
        if (c.values == 2)
        {
            EXPECT_EQ(args[1].GetString(), "ordovars");
        }
    }
}

TEST_F(HeroSelectionTest, HeroListCarriesWargear)
{
    FEHelpers::HeroDisplayList list(2);
    list[0].name = u"Warlord";
    list[0].image = "heroes/warlord";
    // The name is longer than what is passed on: it is cut to 511 characters before the texture
    // address is made from it.
    list[0].secondImage = std::string(700, 'p');
    list[0].wargear = {{u"Blade", u"Sharp", "items/blade"}, {u"Helm", u"", "items/helm"}};
    list[1].name = u"Seer";
    FEHelpers::Receive_PopulateHeroList(form, list);
    const std::vector<GFxStoredValue>& args = *Args("Receive_PopulateHeroList");
    // Each hero takes seven values, the last being its number of wargear items, followed by three
    // values per item. The first hero with two items fills 0 to 12, so the second starts at 13 and
    // has its item count at 19.
    ASSERT_EQ(args.size(), 7u + 2 * 3 + 7u);
    EXPECT_EQ(args[0].GetNumber(), 0.0);
    EXPECT_EQ(args[1].GetStringW(), u"Warlord");
    EXPECT_EQ(args[4].GetString(), FEHelpers::MakeUITextureUrl("heroes/warlord"));
    EXPECT_EQ(args[5].GetString(), FEHelpers::MakeUITextureUrl(std::string(511, 'p')));
    EXPECT_EQ(args[6].GetNumber(), 2.0);
    EXPECT_EQ(args[7].GetStringW(), u"Blade");
    EXPECT_EQ(args[9].GetString(), FEHelpers::MakeUITextureUrl("items/blade"));
    EXPECT_EQ(args[13].GetNumber(), 1.0);
    EXPECT_EQ(args[14].GetStringW(), u"Seer");
    EXPECT_EQ(args[19].GetNumber(), 0.0);
}

TEST_F(HeroSelectionTest, OpeningForASlotNeedsThePanelAndTheSlot)
{
    // The race is set through the returned slot within the same statement, so no reference is kept
    // while the next slot is added.
    match.AddSlot(Net::kSlotPlayer, 7, 0, u"Iri").raceID = 1;
    match.AddSlot(Net::kSlotComputer, 0, 1).raceID = 0;
    PanelForm panel{&host.movie};
    panel.SetNames("_root.heroes.panel", "forms/hero_selection_panel.swf", "hero_selection_panel");

    EXPECT_FALSE(FEHelpers::OpenHeroSelectionForSlot(form, 0, 255, {}));  // no panel yet
    form.AddChild(&panel);
    struct Case
    {
        int32_t slot;
        uint8_t race;
        bool opened;
        uint8_t openedRace;
        bool computer;
    };
    // Race 255 asks for the slot's own race, which gives 1 for slot 0 and 0 for slot 1; another
    // value, here 4, replaces it. The computer flag follows the slot's type. Slot 2 equals the
    // number of slots and fails like -1.
    const Case cases[] = {
        {0, 255, true, 1, false},  {1, 255, true, 0, true},    {1, 4, true, 4, true},
        {2, 255, false, 0, false}, {-1, 255, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        // The panel is shared by the cases, so its list is emptied to let the size alone show
        // whether this call opened it.
        panel.opened.clear();
        EXPECT_EQ(FEHelpers::OpenHeroSelectionForSlot(form, c.slot, c.race, {}), c.opened);
        ASSERT_EQ(panel.opened.size(), c.opened ? 1u : 0u);
        if (c.opened)
        {
            EXPECT_EQ(panel.opened[0].slot, c.slot);
            EXPECT_EQ(panel.opened[0].race, c.openedRace);
            EXPECT_EQ(panel.opened[0].computer, c.computer);
        }
    }
    panel.opened.clear();
    EXPECT_FALSE(FEHelpers::OpenHeroSelectionForLocalSlot(form, 255, {}));  // nobody signed in
    // The local slot is found by user number: 7 was given to slot 0 above.
    match.localUser = 7;
    EXPECT_TRUE(FEHelpers::OpenHeroSelectionForLocalSlot(form, 3, {}));
    ASSERT_EQ(panel.opened.size(), 1u);
    EXPECT_EQ(panel.opened[0].slot, 0);
    EXPECT_EQ(panel.opened[0].race, 3);

    EXPECT_FALSE(FEHelpers::IsHeroSelectionShown(form));
    panel.shown = true;
    EXPECT_TRUE(FEHelpers::IsHeroSelectionShown(form));
    // The panel that is shown is the lobby's, so the question about the bastion panel is still
    // answered with no.
    EXPECT_FALSE(FEHelpers::IsBastionHeroSelectionShown(form));
    // The panel is a local and is destroyed before the fixture's form, so it has to be taken out
    // of the form's children first.
    form.RemoveChild(&panel);
}

// A bare form with the chat lobby's id, registered so that the form manager can create it for the
// movie chat_lobby.swf.
class ChatLobbyForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "chat_lobby";
    using BaseForm::BaseForm;
};

TEST_F(HeroSelectionTest, OpeningTakesTheFocusFromTheChatLobby)
{
    match.AddSlot(Net::kSlotPlayer, 7, 0, u"Iri");
    PanelForm panel{&host.movie};
    panel.SetNames("_root.heroes.panel", "forms/hero_selection_panel.swf", "hero_selection_panel");
    form.AddChild(&panel);
    SFMovieManager::Create();
    {
        // The inner block destroys the form manager and then its movie while the movie manager
        // still exists; Destroy follows after the block.
        RecordedMovie chatHost;
        FormManager forms(chatHost.view.Get());
        forms.RegisterFactory(std::make_unique<FactoryT<ChatLobbyForm>>());
        ASSERT_NE(forms.CreateClipForm("_root.chat", "forms/chat_lobby.swf"), nullptr);
        EXPECT_TRUE(FEHelpers::OpenHeroSelectionForSlot(form, 0, 255, {}));
        // The selection opens on the fixture's movie, yet the focus call arrives in the chat's own
        // one, so the chat form is found through the managers and not through the form passed in.
        EXPECT_EQ(chatHost.Recording().InvokeCount("_root.chat.Receive_ClearFocus"), 1u);
    }
    SFMovieManager::Destroy();
    form.RemoveChild(&panel);
}

TEST_F(HeroSelectionTest, BastionHeroSelectShowsAndHides)
{
    // The second mode changes no call by itself; it travels as the second value when the selection
    // is shown.
    selection.SetSecondMode(true);
    selection.ShowBastionHeroSelect("pick");
    EXPECT_TRUE(selection.IsHeroSelectShown());
    EXPECT_EQ((*Args("Receive_ShowHeroSelect"))[0].GetString(), "pick");
    EXPECT_TRUE((*Args("Receive_ShowHeroSelect"))[1].GetBool());
    selection.HideBastionHeroSelect();
    EXPECT_FALSE(selection.IsHeroSelectShown());
    EXPECT_EQ(Count("Receive_HideHeroSelect"), 1u);
}

// Three thresholds make ranks 0 to 2. Only rank 1 of race 1 has an entry with a text and a
// picture, so every other pair of race and rank tests a missing entry.
RankTable MakeRanks()
{
    RankTable ranks;
    ranks.SetThresholds({0, 100, 300});
    ranks.AddEntry(1, {1, 9101450, "ranks/vesk_1"});
    return ranks;
}

TEST(RankTableTest, RanksAndTheirPoints)
{
    const RankTable ranks = MakeRanks();
    struct Case
    {
        int32_t points;
        int32_t rank;
        int32_t rankPoints;
        int32_t nextPoints;
    };
    // A rank begins exactly at its threshold: 99 is still rank 0 and 100 is rank 1. Points below
    // zero count as rank 0, and the last rank has no next threshold, so it repeats its own 300.
    const Case cases[] = {
        {-5, 0, 0, 100}, {0, 0, 0, 100}, {99, 0, 0, 100}, {100, 1, 100, 300}, {5000, 2, 300, 300},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(ranks.GetRank(c.points), c.rank);
        EXPECT_EQ(ranks.GetRankPoints(c.rank), c.rankPoints);
        EXPECT_EQ(ranks.GetNextRankPoints(c.rank), c.nextPoints);
    }
    EXPECT_NE(ranks.FindEntry(1, 1), nullptr);
    EXPECT_EQ(ranks.FindEntry(1, 2), nullptr);
    EXPECT_EQ(ranks.FindEntry(0, 1), nullptr);
}

TEST_F(HeroSelectionTest, RaceChangeSendsTheCurrentRank)
{
    const RankTable ranks = MakeRanks();
    // The callback supplies the points for a race. Race 1 has 150, which falls in rank 1, and the
    // call carries that rank's bounds 100 and 300, not the 150.
    selection.SetRanks(&ranks, [](uint8_t race) { return race == 1 ? 150 : 0; });
    selection.SetRace("vesk");
    const std::vector<GFxStoredValue>& rank = *Args("Receive_SetCurrentRank");
    ASSERT_EQ(rank.size(), 3u);
    EXPECT_EQ(rank[0].GetStringW(), Localizer::GetString(9155389).GetText());
    EXPECT_EQ(rank[1].GetNumber(), 100.0);
    EXPECT_EQ(rank[2].GetNumber(), 300.0);
}

TEST_F(HeroSelectionTest, RankUpWithoutAnEntryHidesTheBox)
{
    const RankTable ranks = MakeRanks();
    struct Case
    {
        uint8_t race;
        int32_t points;
        bool populated;
    };
    // For race 1, 120 points reach rank 1, which has an entry; 400 points reach rank 2, which has
    // none. Race 0 has no entries at all, so the same 120 points hide the box.
    const Case cases[] = {{1, 120, true}, {1, 400, false}, {0, 120, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.points);
        // Nothing has been sent to a new movie yet, so null arguments below prove that a hidden
        // box was not filled.
        RecordedMovie movie;
        BaseForm box{&movie.movie};
        box.SetNames("_root.rank", "forms/rank_message_box.swf", "rank_message_box");
        EXPECT_EQ(FEHelpers::PopulateRankUp(box, ranks, c.race, c.points), c.populated);
        EXPECT_EQ(box.IsClipVisible(), c.populated);
        const std::vector<GFxStoredValue>* args =
            movie.Recording().LastInvokeArgs("_root.rank.Receive_Populate");
        ASSERT_EQ(args != nullptr, c.populated);
        if (c.populated)
        {
            ASSERT_EQ(args->size(), 5u);
            EXPECT_EQ((*args)[0].GetString(), FEHelpers::MakeUITextureUrl("ranks/vesk_1"));
            EXPECT_EQ((*args)[2].GetStringW(), Localizer::GetString(9101450).GetText());
        }
    }
}
}  // namespace

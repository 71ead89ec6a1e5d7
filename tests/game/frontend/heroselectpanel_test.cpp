// The lobby's hero selection panel (what its owner hears of a choice, a random race, a cancel
// with and without a close delegate, the render target given up) and the small pieces it is
// made of: the drop-down list, the army chapter picker and the front-end movie path.

#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/dropdownlist.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/moviepath.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/armychapterpicker.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "lobbytestsupport.h"
#include "support/tempfolder.h"

namespace
{
using formtest::RecordedMovie;

// The panel's clip path; Count and Args put it in front of each function name they look up.
constexpr const char* kClip = "_root.setup.heroes";

// The heroes source whose random draws can only give race 1.
class OneRaceDraw : public lobbytest::FakeHeroes
{
public:
    std::vector<uint8_t> GetRandomRaceCandidates(bool) const override { return {1}; }
};

// One report to the owner. In these tests 254 stands for random and 255 for none in the race and
// hero, and -1 for no slot or chapter. The defaulted comparison lets a whole list of reports be
// checked at once, including that there are no extra ones.
struct Result
{
    int32_t slot;
    int32_t race;
    int32_t hero;
    int32_t chapter;
    bool operator==(const Result&) const = default;
};

// Supplies what the panel needs to open: a hero source, running audio and a rule that lets the
// front end present. The fixture is also the panel's owner and collects what the panel reports.
// Its callbacks are public because the nested owner binding is made from member pointers.
class HeroSelectPanelTest : public lobbytest::LobbyEnvironment
{
public:
    void OnResult(int32_t slot, int32_t race, int32_t hero, int32_t chapter)
    {
        results.push_back({slot, race, hero, chapter});
    }
    void OnClose(int32_t slot) { closed.push_back(slot); }

protected:
    void SetUp() override
    {
        LobbyEnvironment::SetUp();
        draw.races = heroes.races;
        // The drawing source replaces the lobby's own before the panel is initialised, so the
        // panel works with the same races but a predictable random draw.
        FEHelpers::HeroListSource::SetInstance(&draw);
        // The audio driver is created and initialised before the sound library starts on top of
        // it; TearDown undoes the two in the opposite order.
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        SetFrontEndPresentRule([] { return true; });
        panel.SetNames(kClip, "hero_selection_panel.swf", HeroSelectPanel::kFormId);
        panel.Initialize(BaseForm::ChildRequest());
        panel.SetResultDelegate(fastdelegate::MakeDelegate(this, &HeroSelectPanelTest::OnResult));
        // Play counts are cleared last, so a sound played while the panel was being set up does
        // not appear in a test's numbers.
        murmel::clearPlayedNames();
    }
    void TearDown() override
    {
        // The present rule is global and would otherwise stay in force for later tests, so it is
        // removed before the audio and the base environment go.
        SetFrontEndPresentRule(nullptr);
        murmel::shutdown();
        murmel::AudioDriver::Release();
        LobbyEnvironment::TearDown();
    }

    size_t Count(const char* function) const
    {
        return host.Recording().InvokeCount((std::string(kClip) + "." + function).c_str());
    }
    const std::vector<GFxStoredValue>* Args(const char* function) const
    {
        return host.Recording().LastInvokeArgs((std::string(kClip) + "." + function).c_str());
    }
    // Counts since the latest clearPlayedNames, so a test that measures a single action clears the
    // names right before it.
    static int32_t Played(const char* sound) { return murmel::getPlayCount(sound); }

    // The movie has to be declared before the panel, whose initialiser takes its address.
    OneRaceDraw draw;
    RecordedMovie host;
    HeroSelectPanel panel{&host.movie};
    std::vector<Result> results;
    std::vector<int32_t> closed;
};

TEST_F(HeroSelectPanelTest, ARandomRaceShowsADrawnRaceButReportsRandom)
{
    panel.ShowForSlot(3, HeroSelectPanel::kRandom, false, {});
    ASSERT_TRUE(panel.IsShowing());
    EXPECT_EQ(panel.GetRace(), HeroSelectPanel::kRandom);
    EXPECT_EQ(panel.GetShownRace(), 1);  // the only race the draw may give
    // Opening the panel already makes one report, without any click. Both race and hero are given
    // as random, so the owner is not told that race 1 was drawn for the display.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].slot, 3);
    EXPECT_EQ(results[0].race, 254);
    EXPECT_EQ(results[0].hero, 254);
    // The panel shows the drawn race: its icon and its one hero.
    ASSERT_NE(Args("Receive_SetRaceIcon"), nullptr);
    EXPECT_EQ((*Args("Receive_SetRaceIcon"))[0].GetString(), "vesk");
    ASSERT_NE(Args("Receive_PopulateHeroList"), nullptr);
    EXPECT_EQ((*Args("Receive_PopulateHeroList"))[1].GetStringW(), u"Archon");
    EXPECT_EQ((*Args("Receive_SetHeroRotationVisible"))[0].GetBool(), true);

    // A chosen race is reported as chosen, with the hero remembered for it (0 when none).
    panel.ApplyRace(3, 0);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].race, 0);
    EXPECT_EQ(results[1].hero, 0);
    // With a real choice the shown race and the chosen race are the same again.
    EXPECT_EQ(panel.GetShownRace(), 0);
}

// The race shown carries the local player's rank line: the rank's text, the experience into
// the rank and the rank's width; without the rank table all three are empty.
TEST_F(HeroSelectPanelTest, TheRaceShownSendsTheLocalPlayersRankLine)
{
    struct Case
    {
        const char* what;
        bool withRanks;
        const char16_t* text;
        double span;
    };
    // Ranks are counted from 1 when thresholds exist. No experience with a first threshold of 100
    // means rank 1, 0 points into it and a width of 100; without the manager the line is still
    // sent, as rank 0 with zeros.
    const Case cases[] = {
        {"a player without experience is in rank 1", true, u"Rank 1", 100.0},
        {"no rank table", false, u"Rank 0", 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The manager is removed first in each case, so the second one really runs without the
        // table made by the first.
        RankManager::Destroy();
        if (c.withRanks)
        {
            RankManager::Create()->SetThresholds({}, {100, 300, 600});
        }
        // The panel and its recording are shared by the cases, so the check is on the increase:
        // exactly one rank line per opening.
        const size_t before = Count("Receive_SetCurrentRank");
        panel.ShowForSlot(0, 0, false, {});
        EXPECT_EQ(Count("Receive_SetCurrentRank"), before + 1);
        const std::vector<GFxStoredValue>* rank = Args("Receive_SetCurrentRank");
        ASSERT_NE(rank, nullptr);
        ASSERT_EQ(rank->size(), 3u);
        EXPECT_EQ((*rank)[0].GetStringW(), c.text);
        EXPECT_EQ((*rank)[1].GetNumber(), 0.0);
        EXPECT_EQ((*rank)[2].GetNumber(), c.span);
    }
    RankManager::Destroy();
}

TEST_F(HeroSelectPanelTest, HeroesAreRememberedPerRaceAndAnUnknownRaceGivesZero)
{
    EXPECT_EQ(panel.GetRememberedHero(0), 0);
    // Race 200 does not exist, and asking for it gives 0 just as for a race with no choice yet.
    EXPECT_EQ(panel.GetRememberedHero(200), 0);
    panel.ShowForSlot(0, 0, false, {});
    // The movie sends the hero's index as text. The choice is remembered for race 0 because the
    // panel serves slot 0.
    panel.OnSelectHero("2");
    EXPECT_EQ(panel.GetRememberedHero(0), 2);
    panel.OnSelectHero("7");  // no such hero: ignored
    EXPECT_EQ(panel.GetHero(), 2);
    EXPECT_EQ(panel.GetRememberedHero(1), 0);

    // Showing the race again selects the remembered hero; accept reports it.
    results.clear();
    panel.ApplyRace(0, 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].hero, 2);
    // Accept makes its own report with the same hero and then closes the panel.
    panel.OnClickAccept("");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].slot, 0);
    EXPECT_EQ(results[1].race, 0);
    EXPECT_EQ(results[1].hero, 2);
    EXPECT_FALSE(panel.IsShowing());
}

TEST_F(HeroSelectPanelTest, CancelIsTheCloseDelegatesAloneWhenTheOwnerGaveOne)
{
    struct Case
    {
        const char* name;
        bool closeDelegate;
        bool shown;
    };
    // The order of the cases matters, since they share one panel: the first two each leave it
    // hidden, and the third relies on that to test a cancel on a panel that is not open.
    for (const Case& c : {Case{"with close delegate", true, true}, Case{"without", false, true},
                          Case{"hidden panel", false, false}})
    {
        SCOPED_TRACE(c.name);
        HeroSelectPanel::CloseDelegate onClose;
        if (c.closeDelegate)
        {
            onClose = fastdelegate::MakeDelegate(this, &HeroSelectPanelTest::OnClose);
        }
        if (c.shown)
        {
            panel.ShowForSlot(2, 0, false, onClose);
        }
        // Opening the panel reports a choice by itself, so everything recorded so far is dropped
        // to leave just the effects of the cancel.
        results.clear();
        closed.clear();
        murmel::clearPlayedNames();
        const size_t hides = Count("Receive_HideHeroSelect");

        panel.OnClickCancel("");
        // A hidden panel has to ignore the cancel completely: no report, no hide call and no
        // sound.
        if (!c.shown)
        {
            EXPECT_TRUE(results.empty());
            EXPECT_EQ(Count("Receive_HideHeroSelect"), hides);
            EXPECT_EQ(Played("ui/fe/x_x_ui_button_cancel"), 0);
            continue;
        }
        if (c.closeDelegate)
        {
            // The close delegate receives the slot and replaces the whole default cancel: the
            // panel makes no report, plays no cancel sound and stays open until its owner acts.
            EXPECT_EQ(closed, std::vector<int32_t>{2});
            EXPECT_TRUE(results.empty());
            EXPECT_TRUE(panel.IsShowing());  // the owner decides
            EXPECT_EQ(Count("Receive_HideHeroSelect"), hides);
            EXPECT_EQ(Played("ui/fe/x_x_ui_button_cancel"), 0);
            panel.ShowForSlot(2, 0, false, {});  // the next case's panel has no close delegate
            panel.OnClickCancel("");
            continue;
        }
        // Without a close delegate the owner hears of the cancel through the result delegate, with
        // each value set to its none value.
        EXPECT_EQ(results, (std::vector<Result>{{-1, 255, 255, -1}}));
        EXPECT_FALSE(panel.IsShowing());
        EXPECT_EQ(Count("Receive_HideHeroSelect"), hides + 1);
        EXPECT_EQ(Played("ui/fe/x_x_ui_button_cancel"), 1);
        EXPECT_EQ(Played("ui/fe/x_x_ui_screen_wipe"), 1);
        EXPECT_EQ(panel.GetSlot(), 2);  // a cancel keeps the slot, race and hero
        EXPECT_EQ(panel.GetRace(), 0);
    }
}

TEST_F(HeroSelectPanelTest, RandomReportsRandomChoicesAndForgetsTheSlot)
{
    panel.OnClickRandom("");  // hidden: nothing
    EXPECT_TRUE(results.empty());
    panel.ShowForSlot(4, 1, false, {});
    results.clear();
    panel.OnClickRandom("");
    // The report still carries slot 4 although the panel has forgotten it right afterwards, so the
    // reset must not come before the report. A cancel, by contrast, keeps the slot.
    EXPECT_EQ(results, (std::vector<Result>{{4, 254, 254, -1}}));
    EXPECT_FALSE(panel.IsShowing());
    EXPECT_EQ(panel.GetSlot(), -1);
    EXPECT_EQ(panel.GetRace(), 255);
    EXPECT_EQ(panel.GetHero(), 255);
    EXPECT_EQ(Played("ui/fe/x_x_ui_button_click"), 1);
    EXPECT_EQ(Played("ui/fe/x_x_ui_screen_jump"), 1);
}

TEST_F(HeroSelectPanelTest, GivingUpTheRenderTargetTwiceOnlyHidesTheSecondTime)
{
    panel.ShowForSlot(0, 0, false, {});
    ASSERT_NE(panel.GetScene(), nullptr);
    // The first pass releases the scene; the second finds none. Both must still hide the rotation
    // control and the hero image, and the second must cope with the missing scene.
    for (int32_t time = 0; time < 2; ++time)
    {
        SCOPED_TRACE(time);
        const size_t rotations = Count("Receive_SetHeroRotationVisible");
        panel.OnRenderTargetReleased(0);
        EXPECT_EQ(panel.GetScene(), nullptr);
        EXPECT_EQ(Count("Receive_SetHeroRotationVisible"), rotations + 1);
        EXPECT_FALSE((*Args("Receive_SetHeroRotationVisible"))[0].GetBool());
        // This call goes to the movie's root with the image's name as its first value, not to the
        // panel's clip, so Args, which adds the clip path, would not find it.
        const std::vector<GFxStoredValue>* hidden =
            host.Recording().LastInvokeArgs("Receive_SetVisible");
        ASSERT_NE(hidden, nullptr);
        EXPECT_EQ((*hidden)[0].GetString(), HeroSelectPanel::kHeroImage);
        EXPECT_FALSE((*hidden)[1].GetBool());
    }
    // Without a scene a choice still reaches the owner.
    results.clear();
    panel.ApplyRace(0, 1);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(HeroSelectPanelTest, RotationStepsTurnByRadiansAndAnEmptyTextFacesTheFront)
{
    panel.ShowForSlot(0, 0, false, {});
    struct Turn
    {
        const char* text;
        float angle;
    };
    // The steps add up, at 128 units to the radian: 128 gives 1.0, then -64 brings it to 0.5. Text
    // that is no number, or one too large for a double, leaves the angle alone. The empty text
    // sets it to 0, from where 32 gives 0.25.
    for (const Turn& turn : {Turn{"128", 1.0f}, Turn{"-64", 0.5f}, Turn{"x", 0.5f},
                             Turn{"1e400", 0.5f}, Turn{"", 0.0f}, Turn{"32", 0.25f}})
    {
        SCOPED_TRACE(turn.text);
        panel.OnRotateHero(turn.text);
        EXPECT_FLOAT_EQ(panel.GetRotationAngle(), turn.angle);
    }
    panel.ApplyRace(0, 1);  // a new race faces the front again
    EXPECT_EQ(panel.GetRotationAngle(), 0.0f);
}

// The first hero the movie selects after the panel was made is silent; later ones click. Only
// slot 0's (the local player's) choice is remembered for the race, and a panel serving no slot
// ignores the selection.
TEST_F(HeroSelectPanelTest, HeroSelectionSoundsAfterTheFirstAndRemembersSlotZeroOnly)
{
    // The steps build on one another, and the counts run on from step to step. Taken modulo 256,
    // 257 would become hero 1, so the range has to be checked before the text is narrowed to a
    // byte. The fifth step shows that opening the panel again does not make the next selection
    // silent: the clicks go from 1 to 2.
    struct Step
    {
        const char* what;
        int32_t showSlot;  // -1: the panel stays as it is; -2: accept first
        const char* text;
        int32_t clicks;  // "ui/fe/x_x_ui_button_click" so far
        uint8_t hero;
        uint8_t remembered;  // for race 0
    } steps[] = {
        {"no such hero: ignored, the first selection still to come", 3, "9", 0, 0, 0},
        {"a number past a byte is no hero (not hero 1)", -1, "257", 0, 0, 0},
        {"the first selection is silent; slot 3 is not remembered", -1, "1", 0, 1, 0},
        {"the next one clicks", -1, "2", 1, 2, 0},
        {"slot 0's choice is remembered", 0, "2", 2, 2, 2},
        {"no slot after an accept: ignored", -2, "1", 3, 255, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.showSlot >= 0)
        {
            panel.ShowForSlot(step.showSlot, 0, false, {});
        }
        if (step.showSlot == -2)
        {
            // The accept plays the third click and resets the slot and hero, so the selection that
            // follows has no slot to serve and the hero reads 255.
            panel.OnClickAccept("");  // clicks once itself
        }
        panel.OnSelectHero(step.text);
        EXPECT_EQ(Played("ui/fe/x_x_ui_button_click"), step.clicks);
        EXPECT_EQ(panel.GetHero(), step.hero);
        EXPECT_EQ(panel.GetRememberedHero(0), step.remembered);
    }
}

TEST_F(HeroSelectPanelTest, AcceptReportsTheChoiceKeepsAPlayersChapterAndResets)
{
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    // Both races start without a chapter from earlier use, so the stored index can only come from
    // the lines below.
    colours.ResetLastUsedChapters({0, 1});
    panel.OnClickAccept("");  // hidden: nothing
    EXPECT_TRUE(results.empty());
    for (const bool computer : {false, true})
    {
        SCOPED_TRACE(computer ? "computer slot" : "player slot");
        // Index 5 differs from the chapter 0 that accept reports, which makes a write visible: the
        // player's accept changes 5 to 0, the computer's leaves 5 in place.
        colours.SetLastUsedChapterIndex(0, 5);
        panel.ShowForSlot(2, 0, computer, {});
        panel.OnSelectHero("1");
        // The reports of opening and selecting are dropped, so exactly one report from the accept
        // is left to compare.
        results.clear();
        murmel::clearPlayedNames();

        panel.OnClickAccept("");
        EXPECT_EQ(results, (std::vector<Result>{{2, 0, 1, 0}}));
        // A computer's army colours are not the player's own.
        EXPECT_EQ(colours.LookupIndex(0), computer ? 5 : 0);
        // After the report the panel returns to serving nobody; opening it again is what gives it
        // a slot, race and hero.
        EXPECT_EQ(panel.GetSlot(), -1);
        EXPECT_EQ(panel.GetRace(), 255);
        EXPECT_EQ(panel.GetHero(), 255);
        EXPECT_FALSE(panel.IsShowing());
        // The reset also tells the movie about race access. With no race there is no name to send,
        // so the call has one value instead of two.
        ASSERT_NE(Args("Receive_CanAccessRace"), nullptr);
        EXPECT_EQ(Args("Receive_CanAccessRace")->size(), 1u);
        EXPECT_FALSE((*Args("Receive_SetHeroRotationVisible"))[0].GetBool());
        EXPECT_EQ(Played("ui/fe/x_x_ui_button_click"), 1);
        EXPECT_EQ(Played("ui/fe/x_x_ui_screen_jump"), 1);
    }
    TeamColourManager::Destroy();
}

// Seven race blueprints, the one at index 5 never offered: the drop-down lists six, and its
// items from 5 on name the blueprint one further.
class HeroSelectPanelRacesTest : public HeroSelectPanelTest
{
protected:
    void SetUp() override
    {
        // The base set-up initialises its panel before these races are installed; a test that
        // needs a panel initialised with the races makes a second one.
        HeroSelectPanelTest::SetUp();
        // List position and race id part ways after index 5: the last race has blueprint index 6,
        // list position 5 and id 7, so a mix-up of the three shows in the tests.
        const uint8_t ids[] = {0, 1, 2, 3, 4, FEHelper::kUnofferedRaceId, 7};
        const char* names[] = {"ordovars", "vesk", "ashen", "ember", "tide", "hidden", "reach"};
        for (size_t i = 0; i < std::size(ids); ++i)
        {
            setup.AddRace(RaceBlueprint{ids[i], names[i], "", {}});
        }
        ModSetup::SetInstance(&setup);
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed. The profile manager goes while the temporary folder still exists.
        ModSetup::SetInstance(nullptr);
        PlayerProfileMan::Destroy();
        HeroSelectPanelTest::TearDown();
    }

    // A second panel, made now (with the set-up and whatever profile there is).
    std::unique_ptr<HeroSelectPanel> MakePanel(BaseForm::InitDataHandle data = nullptr)
    {
        auto made = std::make_unique<HeroSelectPanel>(&host.movie);
        // The second panel shares the movie, so it gets a clip path of its own to keep its calls
        // apart from those of the fixture's panel.
        made->SetNames("_root.other.heroes", "hero_selection_panel.swf", HeroSelectPanel::kFormId);
        BaseForm::ChildRequest request;
        // The init data has to be in the request before Initialize, which takes the owner's
        // delegate from it.
        request.initData = std::move(data);
        made->Initialize(request);
        return made;
    }

    ModSetup setup;
    testsupport::TempFolder folder;
};

TEST_F(HeroSelectPanelRacesTest, RaceItemsCountTheListedRacesOnly)
{
    std::unique_ptr<HeroSelectPanel> listed = MakePanel();
    const std::vector<GFxStoredValue>* list =
        host.Recording().LastInvokeArgs("_root.other.heroes.Receive_PopulateDropDownListWithImage");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 2u + 2u * 6u);  // id, title, then name and picture of six races
    EXPECT_EQ((*list)[0].GetNumber(), 0.0);
    listed->OnUnload();

    panel.ShowForSlot(1, 0, false, {});
    // The text holds the drop-down's number and the item's index. Item 5 skips the unoffered
    // blueprint and gives id 7. Item 6 equals the number of listed races, and like a negative,
    // missing or unreadable index it changes nothing, so race 4 stays from the step before.
    struct Case
    {
        const char* text;
        uint8_t race;  // shown and chosen afterwards
    } cases[] = {
        {"0;5", 7}, {"0;0", 0}, {"0;4", 4}, {"0;6", 4}, {"0;-1", 4}, {"0", 4}, {"0;x", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        panel.OnSelectDropDownItem(c.text);
        EXPECT_EQ(panel.GetShownRace(), c.race);
        EXPECT_EQ(panel.GetRace(), c.race);
    }
    // The drop-down shows the race at its listed place.
    ASSERT_NE(Args("Receive_SetDropDownSelection"), nullptr);
    EXPECT_EQ((*Args("Receive_SetDropDownSelection"))[1].GetNumber(), 4.0);

    // Items name what the list shows: with every blueprint listed, item 5 is the sixth race.
    ModSetup plain;
    for (const uint8_t id : {0, 1, 2, 3, 4, 5, 7})
    {
        plain.AddRace(RaceBlueprint{id, "race" + std::to_string(id), "", {}});
    }
    ModSetup::SetInstance(&plain);
    // The panel was made long before this set-up was installed, yet item 5 now gives race 5, so
    // items are matched against the current set-up at the time of the selection.
    panel.OnSelectDropDownItem("0;5");
    EXPECT_EQ(panel.GetShownRace(), 5);
    panel.OnSelectDropDownItem("0;6");
    EXPECT_EQ(panel.GetShownRace(), 7);
    // The local set-up is about to go out of scope, so the global pointer returns to the
    // fixture's.
    ModSetup::SetInstance(&setup);
}

TEST_F(HeroSelectPanelRacesTest, RememberedHeroesComeFromTheProfileAndGoBack)
{
    ASSERT_TRUE(PlayerProfileMan::Create(folder.Path() + "/"));
    PlayerProfileMan::Instance()->AddProfile(u"Lyra");
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    Velloc& settings = PlayerProfileMan::Instance()->GetCurrentProfile()->GetSettings();
    // Only a whole number in a byte's range is taken as a hero: -1, 1.5 and 1e12 all load as 0.
    // The race name matches regardless of case, and a name without a race is passed over.
    struct Stored
    {
        const char* race;
        double hero;
        uint8_t race_id;
        uint8_t loaded;
    } stored[] = {
        {"ordovars", 2.0, 0, 2}, {"VESK", 1.0, 1, 1},  {"ashen", -1.0, 2, 0},
        {"ember", 1.5, 3, 0},    {"tide", 1e12, 4, 0}, {"nowhere", 3.0, 255, 0},
    };
    // Settings are navigated as a stack of open tables: each push has to be matched by a pop, or
    // later reads and writes land in the wrong table. The second argument lets a missing table be
    // created.
    ASSERT_TRUE(settings.PushTable("live", true));
    ASSERT_TRUE(settings.PushTable("HeroSelection", true));
    for (const Stored& entry : stored)
    {
        ASSERT_TRUE(settings.PushTable(entry.race, true));
        settings.SetNumber("hero", entry.hero);
        settings.PopTable();
    }
    settings.SetNumber("reach", 3.0);  // no table: skipped
    settings.PopTable();
    settings.PopTable();

    std::vector<Result> chosen;
    struct Owner
    {
        std::vector<Result>* out;
        void OnChosen(int32_t slot, int32_t race, int32_t hero, int32_t chapter)
        {
            out->push_back({slot, race, hero, chapter});
        }
    } owner{&chosen};
    // The panel is made after the settings are written, because it loads the remembered heroes
    // while it initialises.
    std::unique_ptr<HeroSelectPanel> made = MakePanel(std::make_shared<HeroSelectPanel::InitData>(
        fastdelegate::MakeDelegate(&owner, &Owner::OnChosen)));
    for (const Stored& entry : stored)
    {
        if (entry.race_id != 255)
        {
            EXPECT_EQ(made->GetRememberedHero(entry.race_id), entry.loaded) << entry.race;
        }
    }
    // The entry for reach is a plain number instead of a table, so nothing is loaded for race 7.
    EXPECT_EQ(made->GetRememberedHero(7), 0);

    // The owner's delegate came with the init data.
    made->ShowForSlot(0, 7, false, {});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].race, 7);

    // Closing writes every remembered race under its name.
    made->RememberHero(7, 1);
    // Unloading writes the heroes back into the same settings, which are then opened without the
    // create flag, so the tables have to exist.
    made->OnUnload();
    ASSERT_TRUE(settings.PushTable("live"));
    ASSERT_TRUE(settings.PushTable("HeroSelection"));
    // The unusable 1e12 of tide has been replaced by the 0 that was loaded in its place. For reach
    // the 1.0 is not compared: hero 1 was remembered, but the number in the way of its table
    // stays.
    for (const auto& [race, hero] :
         {std::pair<const char*, double>{"ordovars", 2.0}, {"tide", 0.0}, {"reach", 1.0}})
    {
        SCOPED_TRACE(race);
        if (std::string(race) == "reach")
        {
            EXPECT_EQ(settings.GetType(race), LUA_TNUMBER);  // not a table: left alone
            continue;
        }
        ASSERT_TRUE(settings.PushTable(race));
        // Starts at a value that no case expects, so a read that did not fill it would fail the
        // comparison.
        double value = -1.0;
        EXPECT_TRUE(settings.GetNumber("hero", value));
        EXPECT_EQ(value, hero);
        settings.PopTable();
    }
    settings.PopTable();
    settings.PopTable();
}

TEST(DropDownListTest, EntriesKeepTheirIndexAndValueSelectionNeedsAKnownValue)
{
    RecordedMovie host;
    // The second argument is appended to the command name the list listens to, as the commands
    // raised below show.
    DropDownList list(&host.movie, "/army");
    std::vector<int32_t> changes;
    struct Listener
    {
        std::vector<int32_t>* changes;
        void OnChange(DropDownList*, const DropDownList::Item& item)
        {
            changes->push_back(item.value);
        }
    } listener{&changes};
    list.SetChangeDelegate(fastdelegate::MakeDelegate(&listener, &Listener::OnChange));
    list.AddItem(u"Ash", 40);
    list.AddItem(u"Ember", 7);
    list.AddItem(u"Ash again", 40);
    ASSERT_EQ(list.GetItems().size(), 3u);
    // Equal values are allowed; an entry is identified by its position, which is why the third one
    // keeps index 2 although its value repeats the first.
    EXPECT_EQ(list.GetItems()[2].index, 2);
    EXPECT_EQ(list.GetSelectedIndex(), -1);

    EXPECT_TRUE(list.SelectByValue(40));
    EXPECT_EQ(list.GetSelectedIndex(), 0);  // the first of equal values
    EXPECT_FALSE(list.SelectByValue(99));
    EXPECT_EQ(list.GetSelectedIndex(), 0);  // unchanged
    EXPECT_TRUE(list.SelectByValue(7));
    EXPECT_EQ(list.GetSelectedItem()->text, u"Ember");

    // The movie's choice: inside the list it selects and tells; outside it is ignored.
    host.Recording().RaiseFSCommand("Send_OnDropDownBoxSelectItem/army", "2");
    host.Recording().RaiseFSCommand("Send_OnDropDownBoxSelectItem/army", "5");
    // The single 40 comes from the movie's choice of entry 2. The two successful SelectByValue
    // calls before it moved the selection without telling the listener, and index 5 lies outside
    // the list.
    EXPECT_EQ(changes, std::vector<int32_t>{40});
    EXPECT_EQ(list.GetSelectedIndex(), 2);

    // Three calls in the movie's whole recording mean that AddItem sent nothing itself; the
    // entries reach the movie with the refresh.
    list.Refresh();
    EXPECT_EQ(host.Recording().InvokeCount("Receive_DropDownBoxAddItem"), 3u);
    list.Clear();
    EXPECT_TRUE(list.GetItems().empty());
    // Clearing also drops the selection, so no item is returned from the emptied list.
    EXPECT_EQ(list.GetSelectedItem(), nullptr);
}

// Two user chapters and two built-in ones, one of them hidden from the list.
RaceChapters FourChapters(uint8_t race)
{
    RaceChapters chapters;
    if (race != 3)
    {
        return chapters;
    }
    // User chapters come before the built-in ones in the manager's count: mine is 0, yours 1,
    // hidden 2 and shown 3. The list leaves out hidden, so shown is list index 2.
    for (const char16_t* name : {u"mine", u"yours"})
    {
        Chapter chapter;
        chapter.keyName = name;
        chapters.user.push_back(chapter);
    }
    for (const char16_t* name : {u"hidden", u"shown"})
    {
        Chapter chapter;
        chapter.keyName = name;
        chapter.armyPainterVisibility = std::u16string(name) == u"shown";
        chapters.builtIn.push_back(chapter);
    }
    return chapters;
}

struct ChapterListener
{
    int32_t OnChosen(const Chapter& chapter)
    {
        chosen.push_back(chapter.keyName);
        // Returning the number of choices heard so far gives the picker a value that differs from
        // the chapter's index, so a test can see that it is passed on.
        return static_cast<int32_t>(chosen.size());
    }
    std::vector<std::u16string> chosen;
};

TEST(ArmyChapterPickerTest, AChoiceIsRememberedPerKeyAndRaceAndToldToTheOwner)
{
    // The picker works here without a movie, and takes its chapters from the function given, which
    // is asked by race.
    ArmyChapterPicker picker(nullptr, "", &FourChapters);
    // Race and key are set before the list is built: the race decides which chapters it holds, and
    // the two together decide where a choice is remembered.
    picker.SetRace(3);
    picker.SetKey(5);
    picker.Rebuild();
    EXPECT_EQ(picker.ChooseByIndex(1), -1);  // no delegate: -1, the choice still remembered
    EXPECT_EQ(picker.GetRememberedIndex(5, 3), 1);
    // Nothing was chosen under key 0, so the answer is -1 even though the race is the same.
    EXPECT_EQ(picker.GetRememberedIndex(0, 3), -1);

    ChapterListener listener;
    picker.SetResultDelegate(fastdelegate::MakeDelegate(&listener, &ChapterListener::OnChosen));
    picker.SelectKeyEntry();  // key 5's choice, told to the owner
    EXPECT_EQ(picker.GetSelectedChapterIndex(), 1);
    // List index 2 is the listed built-in chapter, the manager's index 3.
    EXPECT_EQ(picker.ChooseByIndex(2), 2);
    // The 2 returned above is the listener's count after its second call, not the list index; the
    // index kept is the manager's, 3.
    EXPECT_EQ(picker.GetSelectedChapterIndex(), 3);
    EXPECT_EQ(picker.GetRememberedIndex(5, 3), 3);
    Chapter copy;
    ASSERT_TRUE(picker.CopySelectedChapter(copy));
    EXPECT_EQ(copy.keyName, u"shown");
    EXPECT_EQ(listener.chosen, (std::vector<std::u16string>{u"yours", u"shown"}));

    // A new key starts from the first chapter; the first key keeps its choice.
    picker.SetKey(6);
    // Key 6 has no choice yet and starts at 0, while returning to key 5 below brings back index 3.
    picker.SelectKeyEntry();
    EXPECT_EQ(picker.GetSelectedChapterIndex(), 0);
    picker.SetKey(5);
    picker.SelectKeyEntry();
    EXPECT_EQ(picker.GetSelectedChapterIndex(), 3);

    // A race without chapters has nothing to copy.
    picker.SetRace(4);
    picker.Rebuild();
    // Race 4 gets an empty set of chapters, so the copy fails although index 3 was selected before
    // the rebuild.
    EXPECT_FALSE(picker.CopySelectedChapter(copy));
}

TEST(FrontEndMoviePathTest, FolderNameAndSuffix)
{
    std::string path = "old";
    // The old content is replaced rather than extended, and the result is the caller's own string,
    // not a copy.
    EXPECT_EQ(&FEHelpers::MakeFrontEndMoviePath(path, "hero_selection_window", ".lua"), &path);
    EXPECT_EQ(path, "ui\\movies\\front_end\\hero_selection_window.lua");
    // With name and suffix empty the folder is left, including its closing separator.
    EXPECT_EQ(FEHelpers::MakeFrontEndMoviePath(path, "", ""), "ui\\movies\\front_end\\");
}
}  // namespace

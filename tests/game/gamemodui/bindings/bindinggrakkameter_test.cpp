// The Grakka meter: when it is shown, the race's own meter, the frame of the filled percent,
// "begin" when empty and "complete" once per filling; the overheat meter that never binds; and
// the clips of these bindings in the selection panel's movie description.
#include "game/gamemodui/bindings/bindinggrakkameter.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../../gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/bindingoverheatmeter.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "selectionpanelbindingfixture.h"

namespace
{
constexpr const char* kMeter = "/grakka_meter_shell/meter_mc";
constexpr const char* kGruknarMeter = "/grakka_meter_shell/grakka_mc";
// These ids are written as race_id into the race files and passed to SetRace later, so a number
// changed in one place has to change in the other. kNoMeterRace stands apart by its cap of 0,
// which is what keeps the meter away.
constexpr uint8_t kOrdovar = 0;
constexpr uint8_t kGruknar = 1;
constexpr uint8_t kIronmark = 2;
constexpr uint8_t kNoMeterRace = 3;

// Adds to the selection panel fixture four races read from blueprint files and a reader for the
// frames a clip was told to show. Tests start with the local player as ordovar.
class GrakkaMeterTest : public panelbindingtest::SelectionPanelBindingTest
{
protected:
    void SetUp() override
    {
        SelectionPanelBindingTest::SetUp();
        // Builds the text of one race file. The starting amount is fixed at 25 and the cap is
        // passed in as text, so the races differ only in id and cap.
        const auto race = [](int id, const char* cap)
        {
            return "race_bag = { race_id = " + std::to_string(id) +
                   ", mp_resource_info = { starting_resources = { grakka = 25 }, "
                   "resource_max_cap = { grakka = " +
                   cap + " } } }\n";
        };
        // The files have to be written before Load reads the folder, and the names given to
        // AddRace below match the file names, including the mixed case of IronMark.
        folder.Write("RaceBPs/ordovar.attr", race(kOrdovar, "200"));
        folder.Write("RaceBPs/gruknar.attr", race(kGruknar, "200"));
        folder.Write("RaceBPs/IronMark.attr", race(kIronmark, "200"));
        folder.Write("RaceBPs/plain.attr", race(kNoMeterRace, "0"));
        ASSERT_TRUE(folder.Load());
        setup.AddRace(RaceBlueprint{kOrdovar, "ordovar", "", {}});
        setup.AddRace(RaceBlueprint{kGruknar, "gruknar", "", {}});
        setup.AddRace(RaceBlueprint{kIronmark, "IronMark", "", {}});
        setup.AddRace(RaceBlueprint{kNoMeterRace, "plain", "", {}});
        me->SetRace(kOrdovar, true);
    }
    // Grakka is the last of the four resource amounts; the other three stay at zero.
    void SetGrakka(float amount) { me->SetResources({0.0f, 0.0f, 0.0f, amount}); }
    // The frames sent to the clip since the last call, as "label" or "#frame" with "!" when
    // the clip plays.
    std::vector<std::string> FramesSent(const char* clip)
    {
        std::vector<std::string> frames;
        // Calls gives back the clip's calls from the start of the test, so the loop skips those
        // already reported. A clip asked for the first time gets a fresh map entry of 0 and is
        // read from its first call.
        const auto calls = Calls("Receive_SetFrame", clip);
        for (size_t index = m_seen[clip]; index < calls.size(); ++index)
        {
            const auto& call = calls[index];
            // The frame may come as a label or as a number. A call with the number 25 is shown as
            // "#25", and one with "complete" and a true second argument as "complete!".
            std::string shown = call[0].GetType() == GFxValue::Type::String
                                    ? call[0].GetString()
                                    : "#" + std::to_string(static_cast<int>(call[0].GetNumber()));
            frames.push_back(call.size() > 1 && call[1].GetBool() ? shown + "!" : shown);
        }
        // Remembering the count per clip makes an empty result mean that nothing was sent since
        // the last look, which the tests for repeated frames depend on.
        m_seen[clip] = calls.size();
        return frames;
    }

    testsupport::BlueprintFolder folder;
    std::map<std::string, size_t> m_seen;
};

TEST_F(GrakkaMeterTest, TheMeterIsShownOnlyInItsGamesAndForRacesWithACap)
{
    struct Case
    {
        const char* what;
        int32_t gameType;
        uint8_t race;
        bool observer;
        bool active;
    };
    // The game type is a set of bits: 2, 4, 16 and 0x80 each allow the meter. Bit 32 overrules
    // them, so 32 | 4 is refused although 4 alone is accepted. The last two cases keep a good game
    // type and fail on the race's cap and on the observer.
    const Case cases[] = {
        {"skirmish", 4, kOrdovar, false, true},
        {"skirmish, second bit", 16, kOrdovar, false, true},
        {"free for all", 0x80, kOrdovar, false, true},
        {"campaign", 2, kOrdovar, false, true},
        {"a Bastion game", 32 | 4, kOrdovar, false, false},
        {"another game type", 1, kOrdovar, false, false},
        {"a race without the meter", 4, kNoMeterRace, false, false},
        {"an observer", 4, kOrdovar, true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        SetGameType(test.gameType);
        me->SetRace(test.race, true);
        // An observer is expressed by a null third argument, with the same worlds and proxy as an
        // ordinary context.
        BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, &proxy);
        // The meter is not added to the host, so IsActive is asked directly and no bind or update
        // takes part.
        BindingGrakkaMeter meter(&host);
        EXPECT_EQ(meter.IsActive(test.observer ? observer : context), test.active);
    }
}

TEST_F(GrakkaMeterTest, BindShowsTheRacesOwnMeterAndReadsItsAmounts)
{
    struct Case
    {
        const char* what;
        uint8_t race;
        const char* root;
        const char* shown;  // null: none of the five
    };
    // Ordovar and ironmark share one root and differ in the race clip shown inside it. Gruknar
    // uses another root, so none of the five race clips may show.
    const Case cases[] = {
        {"ordovar", kOrdovar, kMeter, "/grakka_meter_shell/meter_mc/odv"},
        {"ironmark, in any case", kIronmark, kMeter, "/grakka_meter_shell/meter_mc/imk"},
        {"gruknar takes its own meter", kGruknar, kGruknarMeter, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        me->SetRace(test.race, true);
        SetGrakka(50.0f);
        // A host per case makes the new meter bind from scratch for the race just set; one Update
        // both binds it and fills in its values.
        BindingHost own(&binder, &outlines);
        auto* meter = new BindingGrakkaMeter(&own);
        own.AddBinding(meter);
        own.Update(context);
        ASSERT_TRUE(meter->IsBound());
        EXPECT_EQ(meter->GetStartValue(), 25.0f);
        EXPECT_EQ(meter->GetMaxValue(), 200.0f);
        // 50 of a cap of 200 is 25 percent, and that is also the frame sent. The start value of 25
        // is a different figure, taken from starting_resources.
        EXPECT_EQ(meter->GetPercent(), 25);
        EXPECT_EQ(TextOf((std::string(test.root) + "/grakka_text").c_str()), u"50");
        EXPECT_EQ(FramesSent(test.root), (std::vector<std::string>{"#25"}));
        for (const char* race : {"odv", "imk", "qsh", "vyr", "nxm"})
        {
            const std::string path = std::string(kMeter) + "/" + race;
            EXPECT_EQ(Visible(path.c_str()), test.shown != nullptr && path == test.shown) << path;
        }
        // The same player seen through an observer's context makes the meter inactive, so this
        // update unbinds it.
        own.Update(BindingUpdateContext(&sim.world, &mirror.world, nullptr, &proxy));
        EXPECT_FALSE(meter->IsBound());
        // Both clips are drained, because frames sent during this case would otherwise be counted
        // in the next one that uses the same clip.
        FramesSent(kMeter);
        FramesSent(kGruknarMeter);
    }
}

TEST_F(GrakkaMeterTest, CompletePlaysOncePerFillingAndBeginAtZero)
{
    auto* meter = Add(new BindingGrakkaMeter(&host));
    // The steps run in order on one meter, since the result depends on the step before. With a cap
    // of 200, 100 gives frame 50 and 150 gives frame 75. Staying at 200 or rising to 250 sends
    // nothing; falling to 150 ends the full state, so the next 200 plays "complete" again.
    const struct
    {
        float amount;
        std::vector<std::string> frames;
        bool full;
    } steps[] = {
        {0.0f, {"begin"}, false},
        {100.0f, {"#50"}, false},
        {200.0f, {"complete!"}, true},
        {200.0f, {}, true},
        {250.0f, {}, true},
        {150.0f, {"#75"}, false},
        {200.0f, {"complete!"}, true},
        {0.0f, {"begin"}, false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.amount);
        SetGrakka(step.amount);
        Frame();
        ASSERT_TRUE(meter->IsBound());
        EXPECT_EQ(FramesSent(kMeter), step.frames);
        EXPECT_EQ(meter->IsFull(), step.full);
    }
}

TEST_F(GrakkaMeterTest, TheScriptSwitchShowsAndHidesTheShellAndTheGlobalAbilities)
{
    auto* manager = Add(new BindingAbilityButtonManager(&host));
    // The meter is constructed with the host alone, so the manager is registered under this field
    // before the switch is used.
    host.SetFieldBinding(BindingHostField::AbilityButtonManager, manager);
    // This meter is never added to the host and so never binds, yet the switch must still reach
    // the manager.
    BindingGrakkaMeter unbound(&host);
    unbound.SetGrakkaAndGlobalAbilitiesVisible(false);
    EXPECT_FALSE(manager->AreGlobalAbilitiesVisible()) << "told even while unbound";

    auto* meter = Add(new BindingGrakkaMeter(&host));
    Frame();
    ASSERT_TRUE(meter->IsBound());
    meter->SetGrakkaAndGlobalAbilitiesVisible(false);
    EXPECT_FALSE(Visible("/grakka_meter_shell"));
    EXPECT_FALSE(Visible("/global_abilities"));
    meter->SetGrakkaAndGlobalAbilitiesVisible(true);
    EXPECT_TRUE(Visible("/grakka_meter_shell"));
    EXPECT_TRUE(Visible("/global_abilities"));
    EXPECT_TRUE(manager->AreGlobalAbilitiesVisible());
}

TEST_F(GrakkaMeterTest, TheOverheatMeterNeverBinds)
{
    // Adding it to the host and running a frame gives it a real chance to bind, so the checks
    // cover the host's decision as well as IsActive.
    auto* overheat = Add(new BindingOverheatMeter(&host));
    Frame();
    EXPECT_FALSE(overheat->IsActive(context));
    EXPECT_FALSE(overheat->IsBound());
}

// Every clip the meter and the wargear panel look up is in the selection panel's movie
// description.
TEST(GrakkaMeterClips, EveryClipTheMeterAndTheWargearPanelFindIsInTheMovieDescription)
{
    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    // This has to stop the test, because building a std::string from a null pointer on the next
    // line is undefined.
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/selection_panel.uid", movie,
        error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/grakka_meter_shell",
                            "/global_abilities",
                            "/grakka_meter_shell/grakka_mc",
                            "/grakka_meter_shell/grakka_mc/grakka_text",
                            "/grakka_meter_shell/meter_mc",
                            "/grakka_meter_shell/meter_mc/grakka_text",
                            "/grakka_meter_shell/meter_mc/odv",
                            "/grakka_meter_shell/meter_mc/imk",
                            "/grakka_meter_shell/meter_mc/qsh",
                            "/grakka_meter_shell/meter_mc/vyr",
                            "/grakka_meter_shell/meter_mc/nxm",
                            "/wargear",
                            "/wargear/frame",
                            "/wargear/frame2",
                            "/wargear/enemy_frame",
                            "/wargear/enemy_frame2",
                            "/wargear/panel/equipped_weapon",
                            "/wargear/panel/equipped_armor",
                            "/wargear/panel/equipped_accessory",
                            "/wargear/enemy_panel/equipped_weapon",
                            "/wargear/enemy_panel/equipped_armor",
                            "/wargear/enemy_panel/equipped_accessory"};
    // The buttons are numbered with two digits, from button_wargear00 to button_wargear11, and
    // each one needs its hotkey text as well.
    for (int i = 0; i < 12; ++i)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "/wargear/panel/button_wargear%02i", i);
        contract.widgetPaths.push_back(path);
        contract.widgetPaths.push_back(std::string(path) + "/hotkey/hotkey_text");
    }
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // entries that were reported.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace

// The observer controls in the playback panel's movie: the fog key's cycle and what it shows,
// the option set by the scenario's player count (also outside the table), the free-for-all
// replay without fog controls, the arrow on a unit, its squad's first markable member or the
// ground, and minimise and hide-UI.
#include "game/gamemodui/bindings/bindingobserverpanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../gamemod/simulation/simworld.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/playbackpanel.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// The movie's answers and the selection command are both keyed by this name, so the tests must use
// the panel's own constant.
constexpr const char* kFogList = PlaybackPanel::kFogDropDown;

// Answers the binding from plain fields that a test can change between frames, and logs what the
// binding asks for, in order, so that whole sequences can be compared.
struct FakeServices : ObserverPanelServices
{
    int32_t gameType = 4;
    bool replay = false;
    int32_t players = 2;
    bool fogShown = true;
    std::vector<bool> fogSwitches;
    std::vector<std::pair<int32_t, int32_t>> choices;
    std::vector<bool> layers;
    std::vector<std::string> arrows;  // "start entity 7", "stop ground 2", ...
    // Entity and ground arrows draw from this one counter, so a handle in the log tells which
    // start a later stop belongs to.
    uint32_t nextHandle = 1;

    int32_t GetGameType() const override { return gameType; }
    bool HasCampaign() const override { return false; }
    bool IsWatchingReplay() const override { return replay; }
    int32_t GetScenarioPlayerCount() const override { return players; }
    bool IsFogShown() const override { return fogShown; }
    void ShowFog(bool shown) override
    {
        // The state is changed as well as logged, so the next IsFogShown() agrees with what the
        // binding asked for.
        fogShown = shown;
        fogSwitches.push_back(shown);
    }
    void SetFogChoice(int32_t set, int32_t option) override { choices.emplace_back(set, option); }
    void SetHUDLayersVisible(bool visible) override { layers.push_back(visible); }
    uint32_t StartEntityArrow(const Entity& entity) override
    {
        arrows.push_back("start entity " + std::to_string(entity.GetID()));
        return nextHandle++;
    }
    void StopEntityArrow(const World*, uint32_t id, uint32_t handle) override
    {
        arrows.push_back("stop entity " + std::to_string(id) + " " + std::to_string(handle));
    }
    uint32_t StartGroundArrow(const Math::Vector3f& at) override
    {
        // The position is cut to a whole number to keep the log short, so the tests pick ground
        // points with whole x values.
        arrows.push_back("start ground " + std::to_string(static_cast<int>(at.x)));
        return nextHandle++;
    }
    void StopGroundArrow(uint32_t handle) override
    {
        arrows.push_back("stop ground " + std::to_string(handle));
    }
};

// Puts the binding on a real playback panel over a recording view. Keys enter through Press() and
// button clicks as commands raised by the view; Frame() then lets the host act, and the tests read
// the widgets, the journal or the log of the fake services.
class BindingObserverPanelTest : public ::testing::Test
{
protected:
    BindingObserverPanelTest()
    {
        // A non-fatal check, because gtest's fatal assertions return from the function and cannot
        // be used in a constructor. The letters are the keys that Press() sends in the tests.
        EXPECT_TRUE(binder.LoadKeyText(R"(bindings = {
            fow_options = "F", infantry_fow = "I", ui_arrow = "A", jumbo_cursor = "J",
            observer_panel_visibility = "M",
        })",
                                       "keys"));
        SFMovieManager::Create();
        movie = new PlaybackPanel(view.Get());
        SFMovieManager::Instance()->AddMovie(movie, BindingObserverPanel::kPlaybackLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        auto made = std::make_unique<FakeServices>();
        // The plain pointer is taken before the move gives the services away; it stays usable for
        // as long as the binding keeps them.
        services = made.get();
        binding = new BindingObserverPanel(&host, std::move(made));
        binding->SetPanelSlot(BindingObserverPanel::kPanelSlot);
        host.AddBinding(binding);
    }
    ~BindingObserverPanelTest() override
    {
        // The manager goes while the view is still a member, so the panel does not outlive the
        // movie view it was built on.
        SFMovieManager::Destroy();
        ClearPanelMovieID(BindingObserverPanel::kPanelSlot);
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*view); }
    void Frame(const BindingUpdateContext& at)
    {
        // Pending work comes before the update, so what a click or key asked for is visible after
        // a single Frame().
        host.ProcessPending(at);
        host.Update(at);
    }
    void Frame() { Frame(context); }
    bool Press(Plat::InputKey key)
    {
        Plat::InputEvent event;
        event.type = Plat::InputEvent_KeyPress;
        event.device = Plat::InputDevice_Keyboard;
        event.key = key;
        // Returns whether the host consumed the key, which several tests check apart from its
        // effect.
        return host.OnInput(&event);
    }
    // The items the list was told to select, oldest first.
    std::vector<int32_t> Selected()
    {
        std::vector<int32_t> items;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The item is the second argument, so calls with fewer than two are skipped before
                // it is read.
                if (entry.kind == GFxJournalKind::Invoke &&
                    entry.name == "Receive_DropDownBoxSelectItem" && entry.args.size() >= 2)
                {
                    items.push_back(static_cast<int32_t>(entry.args[1].GetNumber()));
                }
            });
        return items;
    }
    int32_t Count(const std::string& method)
    {
        int32_t count = 0;
        // Adds the comparison's bool, so each matching call counts as one.
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            { count += entry.kind == GFxJournalKind::Invoke && entry.name == method; });
        return count;
    }
    // The path must name an existing widget and movie must still be set; the last test sets it to
    // null and reads no widget afterwards.
    bool Visible(const char* path) { return movie->FindWidget(path)->IsVisible(); }

    ModInputBinder binder;
    // The host keeps the binder's address, so the binder is declared first and destroyed last.
    BindingHost host{&binder, nullptr};
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("playback.uid", 800, 200)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    PlaybackPanel* movie = nullptr;  // the movie manager's
    FakeServices* services = nullptr;
    BindingObserverPanel* binding = nullptr;
    BindingUpdateContext context{nullptr, nullptr, nullptr, nullptr};
};

TEST_F(BindingObserverPanelTest, TheFogKeyCyclesFromTheStartOptionAndSwitchesTheViewersFog)
{
    // Four players pick option set 1, the first number of the pairs expected below. It is set
    // before the first frame, in which the binding binds and fills the list.
    services->players = 4;
    Frame();
    ASSERT_TRUE(binding->IsBound());
    EXPECT_EQ(binding->GetFogOption(), 2);
    EXPECT_EQ(Count("Receive_DropDownBoxAddItem"), 4);
    // The start option is 2 of four, so the key gives 3 and then wraps to 0, 1 and 2. Option 3 is
    // the one that turns the fog off.
    const struct
    {
        int32_t option;
        bool fog;
    } steps[] = {{3, false}, {0, true}, {1, true}, {2, true}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.option);
        EXPECT_TRUE(Press(Plat::Key_F));
        EXPECT_EQ(binding->GetFogOption(), s.option);
        EXPECT_EQ(Selected().back(), s.option);
        EXPECT_EQ(services->fogShown, s.fog);
        EXPECT_EQ(services->choices.back(), std::make_pair(1, s.option));
    }
    EXPECT_FALSE(Press(Plat::Key_Q)) << "a key of nobody's";
}

TEST_F(BindingObserverPanelTest, TheScenariosPlayerCountPicksTheOptionSetInsideTheTable)
{
    // The split lies between 3 and 4 players. Odd counts, counts above the table and a negative
    // one still land in set 0 or 1.
    const struct
    {
        int32_t players;
        int32_t set;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {8, 1}, {-4, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.players);
        EXPECT_EQ(BindingObserverPanel::OptionSetFor(c.players), c.set);
    }
    EXPECT_EQ(BindingObserverPanel::GetOptionMask(0, 0), 0x0Fu);
    EXPECT_EQ(BindingObserverPanel::GetOptionMask(1, 1), 0xFF00u);
    EXPECT_EQ(BindingObserverPanel::GetOptionMask(1, 3), 0u);
    // Set 2 and option 4 each lie one past the table, which has sets 0 and 1 with options 0 to 3;
    // both give 0.
    EXPECT_EQ(BindingObserverPanel::GetOptionText(2, 0), 0u);
    EXPECT_EQ(BindingObserverPanel::GetOptionText(0, 4), 0u);

    services->players = 7;
    Frame();
    EXPECT_EQ(binding->GetOptionSet(), 1);
    EXPECT_EQ(services->choices.back(), std::make_pair(1, 2));
    Frame();
    EXPECT_EQ(Count("Receive_DropDownBoxAddItem"), 4) << "the list is filled once";
}

TEST_F(BindingObserverPanelTest, TheListsAnswerOutsideItsEntriesKeepsTheOption)
{
    Frame();
    // The binding starts at option 2, so the first answer is a real change to 0. The answers 7 and
    // -1 name no entry and leave it there, and 3 is accepted again.
    const struct
    {
        double answer;
        int32_t option;
    } answers[] = {{0.0, 0}, {7.0, 0}, {-1.0, 0}, {3.0, 3}};
    for (const auto& a : answers)
    {
        SCOPED_TRACE(a.answer);
        // The command merely says that something was selected. The binding then asks the movie
        // which item it was, so the answer must be set before the command is raised.
        Recording().SetAnswer("Receive_DropDownBoxGetSelectedItem",
                              GFxStoredValue::String(kFogList), GFxStoredValue::Number(a.answer));
        Recording().RaiseFSCommand((std::string("Send_OnDropDownBoxSelectItem") + kFogList).c_str(),
                                   "1");
        Frame();
        EXPECT_EQ(binding->GetFogOption(), a.option);
    }
    EXPECT_FALSE(services->fogShown);
}

TEST_F(BindingObserverPanelTest, AFreeForAllReplayHidesTheFogControlsAndTurnsTheFogOff)
{
    // Type 128 together with a replay is the case in which the fog controls disappear.
    services->gameType = 128;
    services->replay = true;
    ModPlayer viewer(1000);
    const BindingUpdateContext replay(nullptr, nullptr, &viewer, nullptr);
    Frame(replay);
    ASSERT_TRUE(binding->IsBound()) << "a replay is watched with a player in the world";
    EXPECT_FALSE(Visible("/observer_panel_mc/infantry_fow_btn"));
    EXPECT_EQ(Count("Receive_DropDownBoxSetVisible"), 1);
    // One switch to off at the bind. The size checked after the key press shows that the key did
    // not switch the fog again.
    EXPECT_EQ(services->fogSwitches, std::vector<bool>{false});
    EXPECT_TRUE(Press(Plat::Key_F)) << "consumed";
    EXPECT_EQ(binding->GetFogOption(), 2) << "but nothing changes";
    EXPECT_EQ(services->fogSwitches.size(), 1u);
    EXPECT_FALSE(binding->GetHotkeys()[0].IsSet()) << "no infantry-fog key";

    // The same viewer without a replay counts as someone playing, so the next update unbinds.
    services->replay = false;
    Frame(replay);
    EXPECT_FALSE(binding->IsBound()) << "a player who plays has no observer controls";
}

TEST_F(BindingObserverPanelTest, MinimiseLeavesOnlyTheHideButtonAndHideUIKeepsItsOwnLayer)
{
    Frame();
    EXPECT_TRUE(Visible("/observer_panel_mc"));
    Recording().RaiseFSCommand("OnRelease", "/minimize_btn");
    Frame();
    EXPECT_TRUE(binding->IsMinimized());
    EXPECT_FALSE(Visible("/observer_panel_mc"));
    EXPECT_FALSE(Visible("/playback_panel_mc"));
    EXPECT_TRUE(Visible("/hide_ui_btn"));

    Recording().RaiseFSCommand("OnRelease", "/hide_ui_btn");
    Frame();
    EXPECT_FALSE(binding->IsUIVisible());
    // A single entry: minimising before did not touch the HUD layers, and hiding the UI switched
    // them once.
    EXPECT_EQ(services->layers, std::vector<bool>{false});

    // The key takes the same path as the minimise button and so brings both panels back, although
    // the UI was hidden in the meantime.
    EXPECT_TRUE(Press(Plat::Key_M)) << "the panel's visibility key is minimise";
    Frame();
    EXPECT_FALSE(binding->IsMinimized());
    EXPECT_TRUE(Visible("/observer_panel_mc"));
    EXPECT_TRUE(Visible("/playback_panel_mc"));
    EXPECT_FALSE(Visible("/hide_ui_btn"));

    for (const Plat::InputKey key : {Plat::Key_I, Plat::Key_J})
    {
        EXPECT_TRUE(Press(key));
    }
    Frame();
    EXPECT_FALSE(binding->IsInfantryFogOn());
    EXPECT_TRUE(binding->IsJumboCursorOn());
}

TEST_F(BindingObserverPanelTest, PicksPutTheArrowOnALiveUnitItsSquadsMemberOrTheGround)
{
    simtest::SimWorld sim;
    const BindingUpdateContext at(&sim.world, nullptr, nullptr, nullptr);
    Frame(at);
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {});
    Entity* alone = sim.Spawn(soldier, 1, 10.0f, 0.0f);
    Entity* dead = sim.Spawn(soldier, 1, 20.0f, 0.0f);
    dead->ClearEntityFlag(Entity::EF_Alive);
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("squad"), soldier, 1, 3, 30.0f, 0.0f);
    Entity* first = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    Entity* last = sim.world.GetEntityFromID(squad->GetMemberIDs()[2]);
    // With member 0 dead, member 1 is the first that can carry the arrow, whichever live member is
    // picked.
    first->ClearEntityFlag(Entity::EF_Alive);

    Entity* second = sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    const auto id = [](const Entity* e) { return std::to_string(e->GetID()); };
    // Each pick stops the arrow of the one before. The handles run on through the table: alone
    // gets 1, the ground picks 2, 3 and 4, and the squad's member 5. The dead unit stands at 20
    // but is picked at 21, and the arrow goes to the picked point.
    const struct
    {
        Entity* picked;  // null: the ground
        float x;
        std::vector<std::string> arrows;
        uint32_t arrowEntity;
    } picks[] = {
        {alone, 10.0f, {"start entity " + id(alone)}, alone->GetID()},
        {dead, 21.0f, {"stop entity " + id(alone) + " 1", "start ground 21"}, 0},
        {nullptr, 5.0f, {"stop ground 2", "start ground 5"}, 0},
        // A dead member of a squad is ground too; a live one marks the squad's first
        // markable member.
        {first, 30.0f, {"stop ground 3", "start ground 30"}, 0},
        {last, 32.0f, {"stop ground 4", "start entity " + id(second)}, second->GetID()},
    };
    BindingPick pick;
    for (const auto& p : picks)
    {
        SCOPED_TRACE(p.x);
        // Emptied before each pick, so the log holds just the stop and start that this pick
        // caused.
        services->arrows.clear();
        pick.position = {p.x, 0.0f, 0.0f};
        EXPECT_TRUE(
            binding->OnTargetPicked(at, &pick, p.picked != nullptr ? p.picked->GetID() : 0, 0, 0));
        EXPECT_EQ(services->arrows, p.arrows);
        EXPECT_EQ(binding->GetArrowEntity(), p.arrowEntity);
    }

    binding->RequestRemoveArrow();
    // Cleared after the request, so the stop expected below must have been made by the frame; a
    // removal at the request itself would be lost here and fail the test.
    services->arrows.clear();
    Frame(at);
    EXPECT_FALSE(binding->HasArrow()) << "Escape removes it at the next update";
    EXPECT_EQ(services->arrows, std::vector<std::string>{"stop entity " + id(second) + " 5"});
}
TEST_F(BindingObserverPanelTest, APanelDestroyedWhileBoundLeavesNothingToUnhook)
{
    Frame();
    ASSERT_TRUE(binding->IsBound());
    // Destroys the panel while the binding is still bound to it. The player in the next frame's
    // context then forces an unbind, which has to do without the panel.
    SFMovieManager::Instance()->Clear();
    movie = nullptr;
    ModPlayer player(1000);
    Frame(BindingUpdateContext(nullptr, nullptr, &player, nullptr));
    EXPECT_FALSE(binding->IsBound());
}
}  // namespace

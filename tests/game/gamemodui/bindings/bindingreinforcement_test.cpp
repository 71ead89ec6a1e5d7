// The reinforcement area of the selection panel and the overwatch key: when they apply, the
// squad size, what keeps the reinforce button disabled, the queue's count, progress and
// cancellation, the orders they send through the command proxy, and the switch of automatic
// reinforcement by the right button over the reinforce button and by the hot key.
#include "game/gamemodui/bindings/bindingreinforcement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/platform/input.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemodui/automaticorders.h"
#include "game/gamemodui/bindings/bindingfactory.h"
#include "game/gamemodui/bindings/bindingoverwatch.h"
#include "game/gamemodui/bindings/bindingresources.h"
#include "game/gamemodui/bindings/bindingselectiontext.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressdial.h"
#include "selectionpanelbindingfixture.h"

namespace
{
using panelbindingtest::kLocal;

// Blueprints come back from the blueprint store as pointers to const, and this casts that away so
// that a test can attach property bags to one it has just made. It is meant for such blueprints
// alone: writing through the result to an object created const would be undefined behaviour.
PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
{
    return *const_cast<PropertyBagGroup*>(blueprint);
}

// A queue entry's item of a chosen kind.
class KindItem final : public ProductionItem
{
public:
    explicit KindItem(Kind kind) : m_kind(kind) {}
    Kind GetKind() const override { return m_kind; }
    // The build time equals the total time of 10 that the queue test gives its entries.
    int32_t GetBuildTime(const ProductionOwner&) const override { return 10; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }

private:
    Kind m_kind;
};

// The automatic orders and the selection the switch reads.
class TestSource final : public AutoReinforceSource
{
public:
    AutomaticOrders* GetAutomaticOrders() const override { return orders; }
    uint32_t GetFirstSelectedSquadID() const override { return selectedSquad; }
    // Null stands for a game without automatic orders. The fixture points this at its own orders,
    // and the test of the right button clears it for one release to check that nothing switches
    // then.
    AutomaticOrders* orders = nullptr;
    // Start stores the ID of the squad it selects. A test may also write an ID that belongs to no
    // squad, to stand for a squad that is gone.
    uint32_t selectedSquad = 0;
};

// Fixture around one squad blueprint that can be reinforced. A test sets what the binding reads,
// namely the proxy's reasons and queue, the source and the selection, and lets Frame carry it to
// the widgets. What the binding sends back is collected in submitted.commands, so a test changes
// the input, runs a frame, presses and then looks at the list.
class ReinforcementTest : public panelbindingtest::SelectionPanelBindingTest
{
protected:
    ReinforcementTest()
    {
        // The raw pointer is taken before the unique_ptr is moved away, since reinforce is null
        // afterwards. The move hands on ownership and leaves the bag where it is, so info still
        // reaches the one the blueprint holds.
        auto reinforce = std::make_unique<SquadReinforceExtInfo>();
        info = reinforce.get();
        Mutable(squadBlueprint).AddBag(SquadReinforceExtInfo::kKey, std::move(reinforce));
        sim.blueprints.SetSquadLoadout(squadBlueprint, {{3, 3, member}});
        source.orders = &orders;
    }
    // Hides the base fixture's function of the same name, hence the qualified call. It fixes the
    // owner and the three members, which matches the loadout of 3 set in the constructor, and
    // sends the recount once those members exist.
    Squad* MakeSquad(float x)
    {
        Squad* squad = SelectionPanelBindingTest::MakeSquad(squadBlueprint, member, kLocal, 3, x);
        squad->GetController()->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
        return squad;
    }
    // The reinforcement binding, selecting the squad, bound by one frame.
    BindingReinforcement* Start(const Squad* squad)
    {
        auto* binding = Add(new BindingReinforcement(&host));
        binding->SetAutoReinforceSource(&source);
        // The source and the selection must both be in place before the frame, because that frame
        // binds the binding and fills the widgets the tests read right after Start.
        source.selectedSquad = squad->GetID();
        Select({squad});
        Frame();
        return binding;
    }
    // The path has to name a button: the cast gives null for another kind of widget, and the
    // callers use the result at once.
    SFButton* Button(const char* path) const { return dynamic_cast<SFButton*>(Widget(path)); }
    // Calls the button's handler directly instead of going through the movie, so the press arrives
    // even when the button is disabled. The frame afterwards lets the widgets follow what the
    // press changed.
    void Press(const char* path)
    {
        Button(path)->OnPress(path);
        Frame();
    }
    // The codes of the commands sent so far.
    std::vector<uint32_t> Sent() const
    {
        // The list of submitted commands grows until a test clears it, so a test that expects an
        // exact result clears it before the press.
        std::vector<uint32_t> codes;
        for (const auto& command : submitted.commands)
        {
            codes.push_back(command->GetCommandID());
        }
        return codes;
    }
    static uint32_t FlagOf(const WorldCommand& command)
    {
        // EXPECT rather than ASSERT, because the fatal gtest macros leave the function with a
        // plain return and cannot be used in one that returns a value. The zero gives a defined
        // result if the command carries no flag data.
        uint32_t flags = 0;
        EXPECT_TRUE(GetCommandFlagData(command, flags));
        return flags;
    }
    // The entry points at the item, so the item has to live for as long as a frame may still read
    // the queue. Progress follows from the two times: 5 left of 10 is a progress of 0.5.
    static ProductionQueueEntry Entry(const ProductionItem* item, int32_t id, float left,
                                      float total)
    {
        ProductionQueueEntry entry;
        entry.item = item;
        entry.itemId = id;
        entry.timeLeft = left;
        entry.totalTime = total;
        return entry;
    }
    static Plat::InputEvent RightRelease()
    {
        Plat::InputEvent event;
        event.type = Plat::InputEvent_KeyRelease;
        event.device = Plat::InputDevice_Mouse;
        event.key = Plat::Key_MouseRight;
        return event;
    }

    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {"moving_ext"});
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "squad\\line",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_reinforce_ext"}, 1);
    // Reaches into the bag held by the squad blueprint, so a change here also counts for squads
    // that were made before it. The first test relies on this and switches autoReinforce between
    // its cases.
    SquadReinforceExtInfo* info = nullptr;
    AutomaticOrders orders;
    TestSource source;
};

// Asks both bindings the same question for each case, since the reinforce button and the overwatch
// key are expected to apply under the same conditions.
TEST_F(ReinforcementTest, BothBindingsApplyToOneCommandableSquadThatMayBeReinforcedByHand)
{
    Squad* squad = MakeSquad(0.0f);
    Squad* second = MakeSquad(20.0f);
    // Spawn puts the entity into the simulation only, so it is added to the mirrored world by
    // hand; otherwise Mirrored would have nothing to select for the single-entity case.
    Entity* loose = sim.Spawn(member, kLocal, 40.0f, 0.0f);
    mirror.AddEntity(loose->GetID(), {40.0f, 0.0f, 0.0f});
    ASSERT_NE(FindSquadProductionQueueExt(squad), nullptr);
    struct Case
    {
        const char* name;
        int32_t gameType;
        bool autoReinforce;
        std::vector<const Squad*> squads;
        const Entity* entity;
        bool localPlayer;
        bool active;
    };
    // The autoReinforce flag decides in the campaign rows alone: type 2 with it is inactive and
    // type 8 without it is active, while the skirmish row has the flag set and is active all the
    // same. The rows from "two squads" on each change one condition of the skirmish row, so a
    // wrong result points at that condition.
    const Case cases[] = {
        {"skirmish", 4, true, {squad}, nullptr, true, true},
        {"campaign squad with auto_reinforce", 2, true, {squad}, nullptr, true, false},
        {"campaign squad without it", 8, false, {squad}, nullptr, true, true},
        {"two squads", 4, true, {squad, second}, nullptr, true, false},
        {"a single entity", 4, true, {}, loose, true, false},
        {"a survival game", 64, true, {squad}, nullptr, true, false},
        {"a replay", 2048, true, {squad}, nullptr, true, false},
        {"an observer", 4, true, {squad}, nullptr, false, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        SetGameType(test.gameType);
        info->autoReinforce = test.autoReinforce;
        // A context of its own for each case, because the observer is expressed by a null local
        // player, which the fixture's shared context does not have.
        BindingUpdateContext own(&sim.world, &mirror.world, test.localPlayer ? me : nullptr,
                                 &proxy);
        UIEntityGroupTemp selected;
        UIEntityGroupTemp none;
        UISquadGroupTemp squads;
        if (test.entity != nullptr)
        {
            selected.Add(Mirrored(test.entity->GetID()));
        }
        for (const Squad* each : test.squads)
        {
            squads.Add(mirror.world.GetLookup().FindUISquad(each->GetID()));
        }
        own.Update(selected, squads, none);
        // The bindings are made anew and not added to the host, so IsActive is asked directly and
        // nothing from the previous case can influence the answer.
        BindingReinforcement reinforcement(&host);
        BindingOverwatch overwatch(&host);
        EXPECT_EQ(reinforcement.IsActive(own), test.active);
        EXPECT_EQ(overwatch.IsActive(own), test.active);
    }
}

// Removes one of the three members between two frames. The text goes from 3/3 to 2/3, so the
// second number stays at the loadout's size while the first follows the living members, and the
// display changes from the full clip to the partial one.
TEST_F(ReinforcementTest, TheSquadSizeShowsFullOrPartialStrength)
{
    Squad* squad = MakeSquad(0.0f);
    Start(squad);
    EXPECT_TRUE(Visible("/main_panel/squad_full"));
    EXPECT_FALSE(Visible("/main_panel/squad_partial"));
    EXPECT_EQ(TextOf("/main_panel/squad_full/text"), u"3/3");

    squad->RemoveEntity(*sim.world.GetEntityFromID(squad->GetMemberIDs().back()));
    Frame();
    EXPECT_FALSE(Visible("/main_panel/squad_full"));
    EXPECT_FALSE(Visible("/main_panel/squad_full/text"));
    EXPECT_TRUE(Visible("/main_panel/squad_partial"));
    EXPECT_TRUE(Visible("/main_panel/squad_partial/text"));
    EXPECT_EQ(TextOf("/main_panel/squad_partial/text"), u"2/3");
}

// Blocking reasons and a retreat disable the button and its press sends nothing; a shortfall
// of resources alone leaves it enabled, and the press sends the reinforcement (squad command
// 49 with the reinforcing unit's blueprint) through the command proxy.
TEST_F(ReinforcementTest, WhatBlocksTheReinforceButtonAndWhatItsPressSends)
{
    Squad* squad = MakeSquad(0.0f);
    BindingReinforcement* binding = Start(squad);
    // The item the squad's queue offers for reinforcement is the yardstick below: its blueprint
    // must be the one the binding stores, and that blueprint's ID must travel in the command.
    const ProductionItem* item = FindSquadProductionQueueExt(squad)->FindReinforceItem(nullptr);
    ASSERT_NE(item, nullptr);
    struct Case
    {
        const char* name;
        std::vector<int32_t> reasons;
        bool retreating;
        bool enabled;
    };
    // PR_CannotAfford disables the button when it stands alone, but not when the requisition
    // reason or the one after it, power, comes with it. PR_Allowed is also a reason in the list
    // and does not block. The retreating row has to stay last, because the retreat it starts is
    // ended only after the loop.
    const Case cases[] = {
        {"no reason", {}, false, true},
        {"short of requisition only", {PR_CannotAfford, PR_NeedRequisition}, false, true},
        {"short of power only", {PR_CannotAfford, PR_NeedRequisition + 1}, false, true},
        {"a reason above 14", {PR_Allowed}, false, true},
        {"short of energy", {PR_CannotAfford}, false, false},
        {"the population cap", {PR_PopulationCap}, false, false},
        {"already at the limit", {PR_LimitReached}, false, false},
        {"not producible", {PR_NotProducible}, false, false},
        {"retreating", {}, true, false},
    };
    simtest::RunningState* retreat = nullptr;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        proxy.reasons = test.reasons;
        if (test.retreating)
        {
            retreat = new simtest::RunningState(kSquadStateRetreat);
            squad->GetController()->AddState(retreat, true);
            squad->GetController()->SetActiveState(retreat);
            ASSERT_TRUE(IsSquadRetreating(squad));
        }
        // Cleared for each case, so that the exact comparison after the press sees the commands of
        // this case and none from an earlier one.
        submitted.commands.clear();
        Frame();
        EXPECT_EQ(binding->CanReinforce(), test.enabled);
        EXPECT_EQ(Button("/main_panel/reinforce_btn")->IsEnabled(), test.enabled);
        // A blocked button is greyed out and not hidden, so this holds in every row.
        EXPECT_TRUE(Visible("/main_panel/reinforce_btn"));
        EXPECT_EQ(binding->GetStoredBlueprint(), item->GetBlueprint());
        Press("/main_panel/reinforce_btn");
        if (test.enabled)
        {
            ASSERT_EQ(Sent(), std::vector<uint32_t>{SCMD_ReinforceUnit});
            // The other checks compare by name and would still pass if the enumeration were
            // renumbered; this one pins the number itself.
            EXPECT_EQ(SCMD_ReinforceUnit, 49u);
            EXPECT_EQ(FlagOf(*submitted.commands[0]), item->GetBlueprint()->GetID());
        }
        else
        {
            // Press skips the movie, which would hold back the press of a disabled button, so the
            // refusal has to come from the code behind it.
            EXPECT_TRUE(Sent().empty());
        }
    }

    // The "reinforce" key acts as a press.
    squad->GetController()->SetActiveState(nullptr);
    // With the retreat state no longer active and the list of reasons empty, the situation is that
    // of the first row again, and the frame enables the button before the key is tried.
    proxy.reasons = std::vector<int32_t>{};
    Frame();
    submitted.commands.clear();
    // Execute is expected to send the command at once, so no frame is run before the list is read.
    binding->Execute(context);
    EXPECT_EQ(Sent(), std::vector<uint32_t>{SCMD_ReinforceUnit});
    const SFTooltipInfo& tooltip = Button("/main_panel/reinforce_btn")->GetTooltip();
    EXPECT_EQ(tooltip.GetText1().GetText(), u"Reinforce");
    EXPECT_EQ(tooltip.GetText2().GetText(), u"Buy back");
    EXPECT_EQ(tooltip.GetText3().GetText(), u"Lost members");
}

// Three queued reinforcements show 3 and the first one's progress; the queue button cancels
// the last one (squad command 51 with its id). A list whose first entry is no reinforcement
// leaves the dial alone.
TEST_F(ReinforcementTest, TheQueueShowsItsCountAndProgressAndCancelsTheLastReinforcement)
{
    Squad* squad = MakeSquad(0.0f);
    const KindItem reinforcement(ProductionItem::PITEM_SquadReinforce);
    const KindItem upgrade(ProductionItem::PITEM_SquadUpgrade);
    // Four entries of which three are reinforcements: the count must be 3 and not 4, and the last
    // reinforcement has ID 6 although the upgrade with ID 7 stands behind it. The first entry has
    // 5 of 10 left, which gives the dial 0.5.
    proxy.queue = CommandIssueProxy::PredictedQueue{
        Entry(&reinforcement, 4, 5.0f, 10.0f), Entry(&reinforcement, 5, 10.0f, 10.0f),
        Entry(&reinforcement, 6, 10.0f, 10.0f), Entry(&upgrade, 7, 10.0f, 10.0f)};
    Start(squad);
    const char* dial = "/main_panel/reinforce_queue_btn/progress_dial";
    EXPECT_EQ(TextOf("/main_panel/reinforce_queue_btn/count_txt"), u"3");
    EXPECT_TRUE(Visible("/main_panel/reinforce_queue_btn/count_txt"));
    EXPECT_TRUE(Button("/main_panel/reinforce_queue_btn")->IsEnabled());
    EXPECT_TRUE(Visible(dial));
    EXPECT_FLOAT_EQ(dynamic_cast<SFProgressDial*>(Widget(dial))->GetProgress(), 0.5f);
    // This 51 is the dial's frame for a progress of 0.5 and has nothing to do with the command
    // code 51 checked below.
    EXPECT_EQ(Calls("Receive_SetFrame", dial).back()[0].GetNumber(), 51.0);

    Press("/main_panel/reinforce_queue_btn");
    ASSERT_EQ(Sent(), std::vector<uint32_t>{SCMD_CancelProduction});
    EXPECT_EQ(SCMD_CancelProduction, 51u);
    EXPECT_EQ(FlagOf(*submitted.commands[0]), 6u) << "the last reinforcement, not the upgrade";

    // The reinforcement in production is not the first entry: the dial keeps its progress.
    proxy.queue = CommandIssueProxy::PredictedQueue{Entry(&upgrade, 7, 1.0f, 10.0f),
                                                    Entry(&reinforcement, 8, 2.0f, 10.0f)};
    // Counted before the frame, so an equal number afterwards proves that the dial got no new
    // call. The entries would give 0.9 for the upgrade and 0.8 for the reinforcement, so a
    // progress still at 0.5 shows that neither was used.
    const size_t frames = Calls("Receive_SetFrame", dial).size();
    Frame();
    EXPECT_EQ(TextOf("/main_panel/reinforce_queue_btn/count_txt"), u"1");
    EXPECT_FLOAT_EQ(dynamic_cast<SFProgressDial*>(Widget(dial))->GetProgress(), 0.5f);
    EXPECT_EQ(Calls("Receive_SetFrame", dial).size(), frames);

    // Nothing queued: no count, the button off, the dial back at its first frame.
    proxy.queue = CommandIssueProxy::PredictedQueue{};
    Frame();
    EXPECT_FALSE(Visible("/main_panel/reinforce_queue_btn/count_txt"));
    EXPECT_FALSE(Button("/main_panel/reinforce_queue_btn")->IsEnabled());
    EXPECT_EQ(Calls("Receive_SetFrame", dial).back()[0].GetNumber(), 0.0);
    // The cancellation sent earlier in this test is still in the list and would spoil the check
    // for an empty one.
    submitted.commands.clear();
    Press("/main_panel/reinforce_queue_btn");
    EXPECT_TRUE(Sent().empty()) << "a disabled button's movie sends no press, nor would this";
}

// The right button released over the reinforce button switches the squad's automatic
// reinforcement and consumes the event; the marker follows. The overwatch key switches it too.
TEST_F(ReinforcementTest, TheRightButtonOverTheReinforceButtonAndTheOverwatchKeySwitchTheMark)
{
    Squad* squad = MakeSquad(0.0f);
    Start(squad);
    // Added after Start has run its frame, so it takes one more frame until this binding is bound.
    auto* overwatch = Add(new BindingOverwatch(&host));
    overwatch->SetAutoReinforceSource(&source);
    Frame();
    ASSERT_TRUE(overwatch->IsBound());
    const char* marker = "/main_panel/reinforce_overwatch";
    EXPECT_FALSE(Visible(marker));

    const Plat::InputEvent release = RightRelease();
    EXPECT_FALSE(host.OnInput(&release)) << "the pointer is elsewhere";
    // From here to the end of the test the movie reports the pointer over the reinforce button.
    // The release tried before this had no such answer and was therefore not consumed.
    Recording().SetAnswer("Receive_GetMouseOver",
                          GFxStoredValue::String("/main_panel/reinforce_btn"),
                          GFxStoredValue::Bool(true));
    // A copy that differs from the release in its type alone, so the refusal can come only from
    // the type and not from the key, the device or the pointer.
    Plat::InputEvent press = release;
    press.type = Plat::InputEvent_KeyPress;
    EXPECT_FALSE(host.OnInput(&press)) << "a press is no release";

    EXPECT_TRUE(host.OnInput(&release));
    Frame();
    EXPECT_TRUE(orders.IsSquadMarked(squad->GetID()));
    EXPECT_TRUE(Visible(marker));
    // The same event a second time takes the mark away again: each release toggles, and the marker
    // follows on the next frame.
    EXPECT_TRUE(host.OnInput(&release));
    Frame();
    EXPECT_FALSE(orders.IsSquadMarked(squad->GetID()));
    EXPECT_FALSE(Visible(marker));

    overwatch->Execute(context);
    Frame();
    EXPECT_TRUE(Visible(marker));

    // Without automatic orders, or for a squad that is gone, nothing switches.
    source.orders = nullptr;
    EXPECT_FALSE(host.OnInput(&release));
    source.orders = &orders;
    // An ID that no squad here has. The orders are back in place, so this refusal is due to the
    // squad alone.
    source.selectedSquad = 987654;
    EXPECT_FALSE(host.OnInput(&release));
    // The mark set by the overwatch key has survived both refused releases.
    EXPECT_TRUE(orders.IsSquadMarked(squad->GetID()));
}

// The factory makes the five classes in their rows: the host reaches the reinforcement and
// the resource bindings, and the selection text gets its row's refresh interval.
TEST(SelectionPanelBindingRows, TheFactoryMakesTheClassesInTheirRows)
{
    // No world, movie or frame is needed, since only the creation of the bindings is examined. The
    // binder is declared first and so outlives the host that points to it.
    ModInputBinder binder;
    BindingHost host(&binder, nullptr);
    const BindingCreationReport report =
        CreateBindingsFrom(host, BindingCreatorRegistry::Default());
    // Streams the row into the message, because a failed find would otherwise not tell which row
    // is missing.
    for (const int32_t row : {8, 9, 10, 77, 78})
    {
        EXPECT_NE(std::find(report.created.begin(), report.created.end(), row),
                  report.created.end())
            << row;
    }
    EXPECT_NE(
        dynamic_cast<BindingReinforcement*>(host.GetFieldBinding(BindingHostField::Reinforcement)),
        nullptr);
    EXPECT_NE(dynamic_cast<BindingResources*>(host.GetFieldBinding(BindingHostField::Resources)),
              nullptr);
    const BindingSelectionText* text = nullptr;
    const BindingOverwatch* overwatch = nullptr;
    for (Binding* binding : host.GetBindings())
    {
        // Keeps the first binding of each class: the cast gives null for other classes, and once a
        // match is found it is no longer replaced.
        text = text != nullptr ? text : dynamic_cast<const BindingSelectionText*>(binding);
        overwatch =
            overwatch != nullptr ? overwatch : dynamic_cast<const BindingOverwatch*>(binding);
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetRefreshInterval(), 1000);
    EXPECT_EQ(text->GetPanelSlot(), 0);
    ASSERT_NE(overwatch, nullptr);
    EXPECT_EQ(overwatch->GetPanelSlot(), Binding::kNoPanel);
}
}  // namespace

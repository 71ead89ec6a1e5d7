// The build-queue binding: whose queue the selection panel shows, what each queue button shows
// of its item, the progress dial, and cancelling an item by releasing its button, read back
// from the recording movie and from the commands the proxy sent.
#include "game/gamemodui/bindings/bindingbuildqueue.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buildqueuescene.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemodui/bindings/bindingfactory.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
using namespace buildqueuetest;

// Both paths serve twice: they pick this clip's calls out of the recorded movie, and the last test
// looks them up in the panel's description, so they have to name real clips there.
constexpr const char* kShell = "/build_que_shell";
constexpr const char* kDial = "/build_que_shell/build_queue/queue_btn00/producing";

std::string ButtonPath(size_t index)
{
    // The index is appended after a fixed "0", so 1 gives "queue_btn01"; only indices 0 to 9 give
    // a two-digit name.
    return "/build_que_shell/build_queue/queue_btn0" + std::to_string(index);
}

// Ends its targeting into the log.
class Targeter : public Binding
{
public:
    // The counter is held by reference, so a test can reset it between cases and must keep it
    // alive for as long as EndTargeting can be called.
    Targeter(BindingHost* host, int& ends) : Binding(host), m_ends(ends) {}
    void EndTargeting() override { ++m_ends; }

private:
    int& m_ends;
};

class BindingBuildQueueTest : public ::testing::Test
{
protected:
    // The arguments of the newest call of `method` on the clip; null when there was none.
    const std::vector<GFxStoredValue>* LastCall(const char* method, const std::string& clip) const
    {
        // Every match overwrites the pointer, so the last one visited wins. The result points into
        // the journal's entry and is not a copy, so a test reads it right away and asks again
        // after a further frame.
        const std::vector<GFxStoredValue>* found = nullptr;
        scene.Recording().GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The first argument of a recorded call is the clip it was aimed at, so callers
                // find the call's own values from index 1 on. The check for empty arguments has to
                // come before the access to args[0].
                if (entry.kind == GFxJournalKind::Invoke && entry.name == method &&
                    !entry.args.empty() && entry.args[0].GetString() == clip)
                {
                    found = &entry.args;
                }
            });
        return found;
    }
    std::string ShellLabel() const
    {
        // The call carries the clip, the label and a flag, three values in all. With no call, or
        // one of another shape, the result is an empty string, which matches none of the expected
        // labels.
        const auto* args = LastCall("Receive_SetFrame", kShell);
        return args != nullptr && args->size() == 3 ? (*args)[1].GetString() : "";
    }
    // Ids come in button order. Missing buttons, as after unbinding, and hidden ones are skipped
    // without leaving a gap, so an unbound binding gives an empty list.
    std::vector<int32_t> ShownIds() const
    {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < BindingBuildQueue::kButtonCount; ++i)
        {
            const SFButton* button = scene.binding->GetButton(i);
            if (button != nullptr && button->IsVisible())
            {
                ids.push_back(scene.binding->GetButtonItemId(i));
            }
        }
        return ids;
    }
    // Reads the simulation's own queue, which knows nothing of orders and cancels still on their
    // way; the binding shows those too, so the two lists can differ. The ids are copied and stay
    // usable after the queue changes.
    static std::vector<int32_t> QueuedIds(const ProductionQueue& queue)
    {
        std::vector<int32_t> ids;
        for (const ProductionQueueEntry& entry : queue.GetQueued())
        {
            ids.push_back(entry.itemId);
        }
        return ids;
    }

    // The test framework builds a new fixture for each test, so selection, queues and journal are
    // shared by the cases within one test but not between tests.
    BuildQueueScene scene;
};

// The queue shows for a single building or exactly one sub-selected squad while the local
// player may see its production, and never in Bastion; its buttons follow that permission.
TEST_F(BindingBuildQueueTest, TheQueueShowsForOneOwnerThePlayerMaySee)
{
    Entity* ours = scene.Building(scene.workshop, kLocal, 0.0f);
    Entity* theirs = scene.Building(scene.workshop, kFoe, 10.0f);
    Entity* mates = scene.Building(scene.teamWorkshop, kMate, 20.0f);
    // Same blueprint as our own building, so only its owner can keep it from showing; the building
    // before it has the same owner and differs by its team blueprint.
    Entity* matesOther = scene.Building(scene.workshop, kMate, 30.0f);
    Entity* noQueue = scene.Building(scene.workshop, kLocal, 40.0f);
    Squad* first = scene.MakeSquad(kLocal, {scene.trooper, scene.trooper}, 50.0f);
    Squad* second = scene.MakeSquad(kLocal, {scene.trooper}, 60.0f);
    // The fifth building is left out on purpose: its case differs from the first one only in
    // having no queue.
    for (Entity* building : {ours, theirs, mates, matesOther})
    {
        ASSERT_TRUE(scene.Enqueue(scene.GiveQueue(building), ProductionItem::PITEM_Spawn));
    }
    for (Squad* squad : {first, second})
    {
        ASSERT_TRUE(scene.Enqueue(scene.GiveQueue(squad), ProductionItem::PITEM_SquadUpgrade));
    }
    // A sub-selection is made of UI entities, so a squad is sub-selected through the id of one of
    // its members.
    const uint32_t firstMember = first->GetMemberIDs()[0];
    const uint32_t secondMember = second->GetMemberIDs()[0];
    struct Case
    {
        const char* name;
        // Only the first id is used; an empty list makes the case select both squads instead.
        std::vector<uint32_t> building;  // a unit picked, else the two squads
        std::vector<uint32_t> sub;
        uint32_t gameType;
        bool shown;
    };
    const Case cases[] = {
        {"our building", {ours->GetID()}, {}, 0, true},
        {"an enemy's building", {theirs->GetID()}, {}, 0, false},
        {"a team mate's team builder", {mates->GetID()}, {}, 0, true},
        {"a team mate's other building", {matesOther->GetID()}, {}, 0, false},
        {"our building without a queue", {noQueue->GetID()}, {}, 0, false},
        {"two squads, none sub-selected", {}, {}, 0, false},
        {"two squads sub-selected", {}, {firstMember, secondMember}, 0, false},
        {"one of the two sub-selected", {}, {secondMember}, 0, true},
        {"our building in a Bastion game", {ours->GetID()}, {}, 32, false},
        {"our building in a campaign", {ours->GetID()}, {}, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set for each case, because the cases share one scene and the Bastion value would
        // otherwise carry over into the next one.
        scene.sim.rules.gameType = c.gameType;
        if (c.building.empty())
        {
            scene.SelectSquads({first, second});
            for (const uint32_t id : c.sub)
            {
                // Added after the squads are selected. The case with one sub-selected squad
                // follows the one with two, and it relies on those two being gone by then.
                scene.subSelected.Add(scene.mirror.world.GetLookup().FindUIEntity(id));
            }
        }
        else
        {
            scene.Select({c.building[0]});
        }
        // The binding takes up a new selection in its frame step; checks made before it would
        // still see the case before.
        scene.Frame();
        EXPECT_EQ(scene.binding->IsBound(), c.shown);
        SFWidget* shell = scene.binding->GetShell();
        SFButton* button = scene.binding->GetButton(0);
        if (c.shown)
        {
            ASSERT_NE(shell, nullptr);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(shell->IsVisible());
            EXPECT_TRUE(button->IsVisible());
            EXPECT_TRUE(button->IsEnabled());
            // Each queue was given a single item, so exactly one of the buttons may be visible.
            EXPECT_EQ(ShownIds().size(), 1u);
        }
        else
        {
            EXPECT_EQ(shell, nullptr) << "released when unbound";
            EXPECT_EQ(button, nullptr);
        }
    }
    // Unbinding gives the widgets back hidden.
    scene.sim.rules.gameType = 0;
    scene.Select({ours->GetID()});
    scene.Frame();
    // The pointer is kept from before the unbinding, since GetButton returns null afterwards and
    // the widget could no longer be checked for having no owner and being hidden.
    SFButton* button = scene.binding->GetButton(0);
    ASSERT_NE(button, nullptr);
    scene.Select({});
    scene.Frame();
    EXPECT_FALSE(scene.binding->IsBound());
    EXPECT_EQ(button->GetOwner(), nullptr);
    EXPECT_FALSE(button->IsVisible());
}

// Each kind shows its icon and texts, the costs with the personnel it takes in third place and
// the energy as the tooltip's number.
TEST_F(BindingBuildQueueTest, EachItemKindShowsItsIconTextsAndCosts)
{
    Entity* workshop = scene.Building(scene.workshop, kLocal, 0.0f);
    Squad* squad = scene.MakeSquad(kLocal, {scene.trooper}, 10.0f);
    ProductionQueue& entityQueue = scene.GiveQueue(workshop);
    ProductionQueue& squadQueue = scene.GiveQueue(squad);
    // The order of these calls decides the buttons: in each queue the upgrade comes first and
    // lands on button 0, the squad item second on button 1. The table below counts on that.
    ASSERT_TRUE(scene.Enqueue(entityQueue, ProductionItem::PITEM_Upgrade));
    ASSERT_TRUE(scene.Enqueue(entityQueue, ProductionItem::PITEM_Spawn));
    ASSERT_TRUE(scene.Enqueue(squadQueue, ProductionItem::PITEM_SquadUpgrade));
    ASSERT_TRUE(scene.Enqueue(squadQueue, ProductionItem::PITEM_SquadReinforce));

    const std::string upgradeIcon = "img://icons/upgrades/tempered_plates";
    const std::string squadIcon = "img://DATA:UI/textures/vendrake/icon_squads/wardens";
    struct Case
    {
        const char* name;
        bool squadOwner;
        size_t button;
        std::string icon;
        std::u16string title;
        std::u16string text;
        int32_t energy;
    };
    const Case cases[] = {
        {"an entity upgrade", false, 0, upgradeIcon, u"Tempered plates", u"Harder armour", 25},
        {"a squad spawn", false, 1, squadIcon, u"Wardens", u"Line infantry", 25},
        {"a squad upgrade", true, 0, upgradeIcon, u"Tempered plates", u"Harder armour", 0},
        {"a reinforcement", true, 1, squadIcon, u"Wardens", u"Line infantry", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.squadOwner)
        {
            scene.SelectSquads({squad});
        }
        else
        {
            scene.Select({workshop->GetID()});
        }
        scene.Frame();
        const ProductionQueue& queue = c.squadOwner ? squadQueue : entityQueue;
        // Checked before any single button, so that the button index in the table is known to
        // stand for the item meant.
        EXPECT_EQ(ShownIds(), QueuedIds(queue));
        const SFButton* button = scene.binding->GetButton(c.button);
        ASSERT_NE(button, nullptr);
        // The picture is a child clip of the button's "up" state, so the path has to go down to
        // it; the button's own path would find no such call.
        const auto* image = LastCall("Receive_LoadMovie", ButtonPath(c.button) + "/up/image");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ((*image)[1].GetString(), c.icon);

        const SFTooltipInfo& tooltip = button->GetTooltip();
        EXPECT_EQ(tooltip.GetText1().GetText(), c.title);
        EXPECT_EQ(tooltip.GetText2().GetText(), c.text);
        EXPECT_FLOAT_EQ(tooltip.GetCost(0), 120.0f);
        EXPECT_FLOAT_EQ(tooltip.GetCost(1), 30.0f);
        EXPECT_FLOAT_EQ(tooltip.GetCost(2), 3.0f) << "the personnel it takes, not its popcap";
        EXPECT_EQ(tooltip.GetNumber(), c.energy);
        // The tooltip is checked on both sides: what the button stores, and what was sent to the
        // movie, where the kind comes first after the clip and the title next.
        const auto* sent = LastCall("Receive_SetTooltipInfo", ButtonPath(c.button));
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ((*sent)[1].GetNumber(), BindingBuildQueue::kTooltipKind);
        EXPECT_EQ((*sent)[2].GetStringW(), c.title);
    }
}

// The shell's look: a building's "common" (a headquarters' "hq" needs its unit type), a squad
// led by a hero "commander" outside campaigns, any other squad "common".
TEST_F(BindingBuildQueueTest, TheShellsLookFollowsTheOwner)
{
    Entity* workshop = scene.Building(scene.workshop, kLocal, 0.0f);
    Squad* line = scene.MakeSquad(kLocal, {scene.trooper}, 10.0f);
    // The hero is given as the second member, so a look chosen from the first member alone would
    // come out as "common" and fail the case.
    Squad* led = scene.MakeSquad(kLocal, {scene.trooper, scene.heroMember}, 20.0f);
    for (Squad* squad : {line, led})
    {
        // The queues are left empty. That is enough to bind, and it shows that the look is set
        // even while the shell stays hidden.
        scene.GiveQueue(squad);
    }
    scene.GiveQueue(workshop);
    struct Case
    {
        const char* name;
        const Squad* squad;  // null: the building
        uint32_t gameType;
        const char* label;
    };
    const Case cases[] = {
        {"a building", nullptr, 0, "common"},
        {"a squad led by a hero", led, 0, "commander"},
        {"a squad of the line", line, 0, "common"},
        {"a squad led by a hero in a campaign", led, 2, "common"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene.sim.rules.gameType = c.gameType;
        if (c.squad != nullptr)
        {
            scene.SelectSquads({c.squad});
        }
        else
        {
            scene.Select({workshop->GetID()});
        }
        scene.Frame();
        ASSERT_TRUE(scene.binding->IsBound());
        EXPECT_EQ(ShellLabel(), c.label);
        const auto* args = LastCall("Receive_SetFrame", kShell);
        ASSERT_NE(args, nullptr);
        EXPECT_FALSE((*args)[2].GetBool()) << "parked on the label";
        EXPECT_FALSE(scene.binding->GetShell()->IsVisible()) << "an empty queue hides the shell";
        // Selecting nothing and running a frame unbinds, so the next case binds anew and has to
        // set its look again.
        scene.Select({});
        scene.Frame();
    }
}

// A headquarters (of the "hq" unit type of the unit classes) has its own look while it stands.
TEST_F(BindingBuildQueueTest, AHeadquartersHasItsOwnLook)
{
    testsupport::BlueprintFolder folder;
    // The file has to be written before the manager is created, because the unit types, "hq" among
    // them, come from it.
    folder.Write("attributes.attr", "type_unit_class = { \"line\", \"hq\", \"hero\" }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    const int32_t hq = FindFamilyTypeIndex(FamilyManager::kTypeUnitClass, "hq");
    ASSERT_GE(hq, 0);
    const PropertyBagGroup* keep = scene.sim.blueprints.Make("ebps\\keep", {"type_ext"});
    auto type = std::make_unique<TypeExtInfo>();
    // The type is added before the bag is moved into the blueprint; after the move the local
    // pointer is empty.
    type->unitTypes.push_back(hq);
    BuildQueueScene::Mutable(keep)->AddBag(TypeExtInfo::kKey, std::move(type));
    Entity* building = scene.Building(keep, kLocal, 0.0f);
    scene.GiveQueue(building);
    scene.Select({building->GetID()});
    scene.Frame();
    EXPECT_EQ(ShellLabel(), "hq");
    // The manager is reached through static calls and not through the scene, so the fixture does
    // not take it down; it has to be destroyed here to keep these unit types out of later tests.
    FamilyManager::Destroy();
}

// Five buttons show the first five items; the sixth (an order not yet run) comes in when one
// before it goes.
TEST_F(BindingBuildQueueTest, TheSixthItemWaitsForAButton)
{
    Entity* workshop = scene.Building(scene.workshop, kLocal, 0.0f);
    ProductionQueue& queue = scene.GiveQueue(workshop);
    // These five go straight into the simulation's queue, while the sixth is only issued through
    // the proxy and exists just as a prediction: 5 queued and 1 ordered make the 6 checked below.
    ASSERT_TRUE(scene.Enqueue(queue, ProductionItem::PITEM_Spawn, 5));
    ASSERT_EQ(
        scene.proxy->IssueBuildSquad(*workshop, ProductionItem::PITEM_Spawn, scene.squadBlueprint),
        0);
    CommandIssueProxy::PredictedQueue predicted;
    scene.proxy->GetPredictedProductionQueue(ConstOwnerPointer(workshop), predicted);
    ASSERT_EQ(predicted.size(), 6u);
    const int32_t sixth = predicted[5].itemId;

    scene.Select({workshop->GetID()});
    scene.Frame();
    const std::vector<int32_t> queued = QueuedIds(queue);
    EXPECT_EQ(ShownIds(), queued);

    // The cancel is issued but never run, so the simulation's queue still holds all five. The
    // buttons move up because they follow the predicted queue, which drops the cancelled item at
    // once.
    ASSERT_EQ(scene.proxy->IssueCancelEntityProduction(*workshop, queued[0]), 0);
    scene.Frame();
    EXPECT_EQ(ShownIds(),
              (std::vector<int32_t>{queued[1], queued[2], queued[3], queued[4], sixth}));
}

// The dial on the first button shows the head's progress; an order whose total time is still 0
// shows none.
TEST_F(BindingBuildQueueTest, TheDialShowsTheHeadsProgress)
{
    Entity* workshop = scene.Building(scene.workshop, kLocal, 0.0f);
    ProductionQueue& queue = scene.GiveQueue(workshop);
    scene.Select({workshop->GetID()});
    ASSERT_EQ(
        scene.proxy->IssueBuildSquad(*workshop, ProductionItem::PITEM_Spawn, scene.squadBlueprint),
        0);
    scene.Frame();
    const SFProgressDial* dial = scene.binding->GetProducingDial();
    ASSERT_NE(dial, nullptr);
    EXPECT_TRUE(dial->IsVisible());
    EXPECT_EQ(dial->GetProgress(), 0.0f) << "total time 0";
    const auto* first = LastCall("Receive_SetFrame", kDial);
    // A dial that stays at 0 need not have sent a frame, so no call is accepted too; if there was
    // one, it must be frame 1.
    if (first != nullptr)
    {
        EXPECT_EQ((*first)[1].GetNumber(), 1.0) << "its first frame";
    }

    // Once the order has run, the queued item's time counts.
    scene.sim.world.NotifyCommandExecuted(*scene.submitted.commands.back());
    ASSERT_TRUE(scene.Enqueue(queue, ProductionItem::PITEM_Spawn));
    for (int step = 0; step < 5; ++step)
    {
        queue.Update();
    }
    const float expected = queue.GetQueued()[0].GetProgress();
    // Guards the comparison below: with a head still at 0, a dial that never moves would pass as
    // well.
    ASSERT_GT(expected, 0.0f);
    scene.Frame();
    EXPECT_FLOAT_EQ(dial->GetProgress(), expected);
    const auto* frame = LastCall("Receive_SetFrame", kDial);
    ASSERT_NE(frame, nullptr);
    // Frames count from 1 and the percentage is cut off, not rounded: a progress of 0.259 gives 25
    // + 1, frame 26, and 0 gives frame 1.
    EXPECT_EQ((*frame)[1].GetNumber(), static_cast<int32_t>(expected * 100.0f) + 1);
}

// A release while another binding targets ends that targeting at once; the cancel goes out at
// the next frame step, as the owner's kind of cancel, with the item's id.
TEST_F(BindingBuildQueueTest, AReleaseEndsTargetingAndCancelsItsItemNextFrame)
{
    int ends = 0;
    auto* targeter = new Targeter(&scene.host, ends);
    scene.host.AddBinding(targeter);
    Entity* workshop = scene.Building(scene.workshop, kLocal, 0.0f);
    Squad* squad = scene.MakeSquad(kLocal, {scene.trooper}, 10.0f);
    ProductionQueue& entityQueue = scene.GiveQueue(workshop);
    ProductionQueue& squadQueue = scene.GiveQueue(squad);
    // Two items in each queue let the test tell which one was cancelled: releasing the second
    // button must remove queued[1] and leave queued[0].
    ASSERT_TRUE(scene.Enqueue(entityQueue, ProductionItem::PITEM_Spawn, 2));
    ASSERT_TRUE(scene.Enqueue(squadQueue, ProductionItem::PITEM_SquadUpgrade, 2));
    struct Case
    {
        const char* name;
        bool squadOwner;
        uint32_t command;
    };
    const Case cases[] = {
        {"a building's item", false, CMD_CancelProduction},
        {"a squad's item", true, SCMD_CancelProduction},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.squadOwner)
        {
            scene.SelectSquads({squad});
        }
        else
        {
            scene.Select({workshop->GetID()});
        }
        scene.Frame();
        const std::vector<int32_t> queued = QueuedIds(c.squadOwner ? squadQueue : entityQueue);
        ASSERT_EQ(ShownIds(), queued);
        // Targeting, counter and command list are set up again for each case, because the release
        // in the case before ended the targeting, raised the counter and left a cancel in the
        // list.
        scene.host.SetTargetingBinding(targeter);
        ends = 0;
        scene.submitted.commands.clear();
        SFButton* second = scene.binding->GetButton(1);
        ASSERT_NE(second, nullptr);

        // A release that carries an argument is not taken as a cancel: the targeting goes on and
        // no call is left waiting for the next frame.
        second->OnRelease("7");  // a release with an argument of its own
        EXPECT_EQ(scene.host.GetTargetingBinding(), targeter);
        EXPECT_EQ(scene.host.GetPendingCallCount(), 0u);

        second->OnRelease("");
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(scene.host.GetTargetingBinding(), nullptr);
        EXPECT_TRUE(scene.submitted.commands.empty()) << "nothing before the next frame step";
        scene.Frame();
        ASSERT_EQ(scene.submitted.commands.size(), 1u);
        const WorldCommand& cancel = *scene.submitted.commands[0];
        EXPECT_EQ(cancel.GetCommandID(), c.command);
        uint32_t id = 0;
        // The command carries the id as an unsigned number, so it is cast back to the signed type
        // of the queue's ids before comparing.
        ASSERT_TRUE(GetCommandFlagData(cancel, id));
        EXPECT_EQ(static_cast<int32_t>(id), queued[1]);
        EXPECT_EQ(ShownIds(), (std::vector<int32_t>{queued[0]})) << "gone before it ran";
        // Still 1: the frame step sends the cancel but does not end the targeting a second time.
        EXPECT_EQ(ends, 1);
    }

    // An order not yet run has no queue id to cancel: nothing is sent.
    scene.Select({workshop->GetID()});
    ASSERT_EQ(
        scene.proxy->IssueBuildSquad(*workshop, ProductionItem::PITEM_Spawn, scene.squadBlueprint),
        0);
    scene.Frame();
    // The cancel of the building's second item has not run either, so the prediction holds 2
    // queued less 1 cancelled plus 1 new order. That order sits on button 1 and has a negative id,
    // unlike an item really in the queue.
    ASSERT_EQ(ShownIds().size(), 2u);
    ASSERT_LT(scene.binding->GetButtonItemId(1), 0);
    // Issuing the build order submitted a command of its own; it is cleared so that an empty list
    // means no cancel was sent.
    scene.submitted.commands.clear();
    scene.binding->GetButton(1)->OnRelease("");
    scene.Frame();
    EXPECT_TRUE(scene.submitted.commands.empty());
}

// The clips the binding takes are in the selection panel's description, and the shell has the
// three looks as frame labels; the game's creators make the binding on the selection panel.
TEST_F(BindingBuildQueueTest, TheMovieHasTheQueueAndTheFactoryMakesIt)
{
    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    // Has to stop the test here, since building a std::string from a null pointer is undefined.
    // The variable must name the source tree, as the description is read from there.
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/selection_panel.uid", movie,
        error))
        << error;
    // The binding must be bound before its buttons can be asked for their paths. A building with
    // an empty queue is enough, since the buttons are held even while the shell is hidden.
    Entity* workshop = scene.Building(scene.workshop, kLocal, 0.0f);
    scene.GiveQueue(workshop);
    scene.Select({workshop->GetID()});
    scene.Frame();
    UIContract contract;
    contract.widgetPaths = {kShell, kDial};
    for (size_t i = 0; i < BindingBuildQueue::kButtonCount; ++i)
    {
        const SFButton* button = scene.binding->GetButton(i);
        ASSERT_NE(button, nullptr);
        // The paths come from the live buttons and are not written out again, so the check covers
        // the clips the binding really uses: each button, and the image inside each of its states.
        contract.widgetPaths.push_back(button->GetClipPath());
        for (int32_t state = 0; state < SFButton::State_Count; ++state)
        {
            contract.widgetPaths.push_back(button->GetStatePath(state) + "/image");
        }
    }
    contract.events = {"OnRelease"};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    const int32_t shell = movie.FindClip(kShell);
    ASSERT_GE(shell, 0);
    for (const char* label : {"hq", "common", "commander"})
    {
        // A result of 0 means there is no such label, as frames count from 1.
        EXPECT_NE(movie.clips[static_cast<size_t>(shell)].FindLabel(label), 0u) << label;
    }

    // The row supplies the class name under which the creator is registered, so a wrong name in
    // the table or a missing registration ends in a null creator below.
    const BindingRow* row = FindBindingRow(53);
    ASSERT_NE(row, nullptr);
    const BindingCreatorRegistry::Creator* creator =
        BindingCreatorRegistry::Default().Find(row->className);
    ASSERT_NE(creator, nullptr);
    // This is a second binding, made by the registered creator and owned here, apart from the
    // scene's own. The cast shows it has the right class, the slot that it belongs to the
    // selection panel.
    const std::unique_ptr<Binding> made = (*creator)(scene.host, *row);
    EXPECT_NE(dynamic_cast<BindingBuildQueue*>(made.get()), nullptr);
    EXPECT_EQ(made->GetPanelSlot(), SelectionPanel::kPanelSlot);
}
}  // namespace

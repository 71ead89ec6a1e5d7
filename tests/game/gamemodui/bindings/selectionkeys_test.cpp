// The retreat, selection and facing-arc bindings: which squads the retreat keys send back and
// whether the order queues, the hero retreat's choice, the retreat-point button, select all,
// select hero with its double tap, stepping the sub-selection, the defend ping's hand-over to
// the minimap, and the facing arc on the ground.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commandcardfixture.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/platform/input.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/rangedweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindings/bindingdefendpingbutton.h"
#include "game/gamemodui/bindings/bindingfacingupdate.h"
#include "game/gamemodui/bindings/bindingfactory.h"
#include "game/gamemodui/bindings/bindingnextsubselection.h"
#include "game/gamemodui/bindings/bindingprevioussubselection.h"
#include "game/gamemodui/bindings/bindingretreatall.h"
#include "game/gamemodui/bindings/bindingretreatbutton.h"
#include "game/gamemodui/bindings/bindingretreathero.h"
#include "game/gamemodui/bindings/bindingretreattogglebutton.h"
#include "game/gamemodui/bindings/bindingselectall.h"
#include "game/gamemodui/bindings/bindingselecthero.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uikeys.h"
#include "game/gamemodui/uiplayer.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
using commandcardtest::CommandCardFixture;
using commandcardtest::kEnemy;
using commandcardtest::kLocal;

// Answers the core-action queries from plain fields. SetUp installs one instance for the bindings
// to ask, and each getter reads its field at the moment of the call, so a test can flip a field
// between two frames and the next query sees it. The world and player passed to the hero lookup
// are ignored.
class CoreTable final : public CoreActionQueries
{
public:
    bool IsSurvivalGame() const override { return survival; }
    bool IsAdvancedSubSelection() const override { return advanced; }
    const Squad* FindLocalHeroSquad(const World*, const Player*) const override { return hero; }

    bool survival = false;
    bool advanced = false;
    const Squad* hero = nullptr;
};

// The game's answers as each test sets them; by default every squad may retreat and nothing
// is a hero, a retreat target or moving.
class KeyTable final : public SelectionKeyQueries
{
public:
    bool CanRetreat(const Squad& squad) const override
    {
        return !cannotRetreat.count(squad.GetID());
    }
    bool IsRetreating(const Squad& squad) const override
    {
        return retreating.count(squad.GetID()) != 0;
    }
    bool IsHero(const Entity& entity) const override { return heroes.count(entity.GetID()) != 0; }
    bool IsRetreatTarget(const Entity& entity) const override
    {
        return retreatTargets.count(entity.GetID()) != 0;
    }
    bool IsUnderConstruction(const Entity& entity) const override
    {
        return building.count(entity.GetID()) != 0;
    }
    bool IsWatchingReplay() const override { return replay; }
    bool IsCampaignGame() const override { return campaign; }
    const Entity* FindHQ(const World*, const Player*) const override { return hq; }
    // Judged from the owner alone: kLocal gets 2 and any other ID gets 1, whoever is asking. The
    // retreat-point test rests on this difference, since its beacon and the enemy's depot are both
    // retreat targets and differ in owner.
    int32_t GetRelationship(const World*, uint32_t owner, const Player*) const override
    {
        return owner == kLocal ? 2 : 1;
    }
    bool IsMoving(const Entity& entity) const override { return moving.count(entity.GetID()) != 0; }
    bool HasHunkeringUnconsciousMember(const Squad& squad) const override
    {
        return hunkering.count(squad.GetID()) != 0;
    }
    // A unit without an entry returns false and leaves `out` as it was, so a caller must look at
    // the result before it reads the arc.
    bool GetFacingArc(const Entity& entity, FacingArc& out) const override
    {
        const auto found = arcs.find(entity.GetID());
        if (found == arcs.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }
    const PropertyBagGroup* GetFacingArcBlueprint() const override { return &arrow; }
    NewSelectionCL* GetSelection() const override { return selection; }
    std::vector<const Visual*> GetOnScreenVisuals(NewSelectionCL&) const override
    {
        return onScreen;
    }
    void MoveCamera(const Math::Vector3f& position) const override
    {
        cameraMoves.push_back(position);
    }

    // The keys are of two kinds. cannotRetreat, retreating and hunkering hold squad IDs, while
    // heroes, retreatTargets, building and moving hold entity IDs. A hero squad is therefore
    // marked through its member, as in heroes.insert(First(squad)), and not through the squad's
    // own ID.
    std::set<uint32_t> cannotRetreat, retreating, heroes, retreatTargets, building, moving,
        hunkering;
    std::map<uint32_t, FacingArc> arcs;
    bool campaign = false;
    bool replay = false;
    const Entity* hq = nullptr;
    NewSelectionCL* selection = nullptr;
    // Mutable because the interface declares MoveCamera const, and the recording still has to grow
    // on each call.
    mutable std::vector<Math::Vector3f> cameraMoves;
    // Handed back as it stands, whichever selection asks; a test lists here the visuals that count
    // as seen by the camera.
    std::vector<const Visual*> onScreen;
    PropertyBagGroup arrow{"arrow", "", BGT_AreaOutlineArrow, 1};
};

// A copy of the parts of a recorded command that the tests compare. It holds values and no
// pointers, so it stays usable after TakeSent has destroyed the command itself.
struct Sent
{
    uint32_t code = 0;
    bool queued = false;
    std::vector<uint32_t> receivers;
};

// Adds to the command card fixture the two answer tables, a selection of its own and a fixed set
// of hotkeys. Tests either call a binding's Execute directly and read the selection or the
// recorded commands, or give a key to the host and run a Frame.
class SelectionKeysTest : public CommandCardFixture
{
protected:
    void SetUp() override
    {
        CommandCardFixture::SetUp();
        // The input state is shared by the whole process, and a test may end with a key still
        // down: the queue-modifier test finishes with Shift held. Shutting input down here and
        // again in TearDown keeps such a key from reaching the next test.
        Plat::Input::Shutdown();
        SetCoreActionQueries(&core);
        SetSelectionKeyQueries(&keys);
        keys.selection = &selection;
        // The clock moves on by 1.0 at each reading, giving 1.0, 2.0, 3.0 and so on. No two
        // readings are equal and none depends on how fast the test runs.
        selection.SetClock([this] { return clock += 1.0; });
        // Loaded before a test builds its bindings: several tests assert right after construction
        // that the first hotkey is set, which needs these names to be known by then.
        ASSERT_TRUE(binder.LoadKeyText(R"(bindings = { retreat = "R", retreat_queue = "Shift+R",
            retreat_hero = "Ctrl+R", retreat_all = "Ctrl+Shift+R", retreat_beacon = "B",
            defend = "D", select_all = "Ctrl+A", select_hero = "Backspace",
            next_primary_selection = "Tab", prev_primary_selection = "Shift+Tab" })",
                                       "keys"));
    }
    void TearDown() override
    {
        // The tables are members of this fixture, so the global pointers to them have to be
        // withdrawn before the fixture is destroyed, or later queries would go through dangling
        // pointers.
        SetCoreActionQueries(nullptr);
        SetSelectionKeyQueries(nullptr);
        Plat::Input::Shutdown();
        CommandCardFixture::TearDown();
    }
    // Takes the commands recorded since the last call and empties the recording, so a second call
    // returns just what was sent in between. Commands keep the order in which they were sent, and
    // receivers the order they have in the command.
    std::vector<Sent> TakeSent()
    {
        std::vector<Sent> out;
        for (const std::unique_ptr<WorldCommand>& command : recorded.commands)
        {
            Sent sent;
            sent.code = command->GetCommandID();
            sent.queued = command->GetProcessType() == WorldCommand::PT_Queued;
            for (const WorldCommand::Receiver& receiver : command->GetReceivers())
            {
                sent.receivers.push_back(receiver.id);
            }
            out.push_back(sent);
        }
        recorded.commands.clear();
        return out;
    }
    // Sends a key change through the real input queue so that the platform layer knows the key as
    // held or released. Used for modifiers, whose held state is asked for when an order is given.
    static void Feed(Plat::InputKey key, bool down)
    {
        Plat::InputEvent event;
        event.type = down ? Plat::InputEvent_KeyPress : Plat::InputEvent_KeyRelease;
        event.device = Plat::InputDevice_Keyboard;
        event.key = key;
        Plat::Input::PushEvent(event);
        Plat::Input::Poll();
        Plat::InputEvent polled;
        // The popped events are dropped on purpose: the host gets its key presses from the test
        // through OnInput, and an event left here would still be in the queue at the next Feed.
        while (Plat::Input::PopEvent(polled))
        {
        }
    }
    // Builds a press for host.OnInput without touching the platform's input state. The event
    // carries no modifier, so a test that wants Shift held has to Feed it first.
    static Plat::InputEvent Press(Plat::InputKey key)
    {
        Plat::InputEvent event;
        event.type = Plat::InputEvent_KeyPress;
        event.device = Plat::InputDevice_Keyboard;
        event.key = key;
        return event;
    }
    // Pending work runs before the bindings refresh. A press given to host.OnInput is therefore
    // checked after the next Frame, not straight after the call.
    void Frame()
    {
        host.ProcessPending(*context);
        host.Update(*context);
    }
    // The slot is set before the host receives the binding. The test keeps a plain pointer for its
    // checks and does not delete it. A binding that belongs to no panel passes Binding::kNoPanel.
    template <class T>
    T* Add(int32_t slot)
    {
        auto* binding = new T(&host);
        binding->SetPanelSlot(slot);
        host.AddBinding(binding);
        return binding;
    }
    // Sorted by ID, so a comparison does not depend on the order of selection. The expected list
    // must be sorted as well; Members does that, and a list extended by hand has to be sorted
    // again.
    std::vector<uint32_t> Selected() const
    {
        std::vector<uint32_t> ids = selection.GetSelectedEntityIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<uint32_t> SubSelected() const
    {
        std::vector<uint32_t> ids;
        for (const Visual* visual : selection.GetSubSelection())
        {
            // A visual without a UI entity is skipped, so the result can be shorter than the
            // sub-selection itself.
            if (const UIEntity* entity = GetUIEntityOfVisual(visual))
            {
                ids.push_back(entity->GetID());
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<uint32_t> Members(std::initializer_list<const Squad*> squads)
    {
        std::vector<uint32_t> ids;
        for (const Squad* squad : squads)
        {
            ids.insert(ids.end(), squad->GetMemberIDs().begin(), squad->GetMemberIDs().end());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The squads selected as whole squads (the context reads them while no single unit is),
    // `sub` sub-selected.
    void SelectSquads(std::initializer_list<const Squad*> chosen,
                      std::initializer_list<const Squad*> sub)
    {
        UIEntityGroupTemp none;
        UIEntityGroupTemp subSelected;
        UISquadGroupTemp squads;
        for (const Squad* squad : chosen)
        {
            squads.Add(UI(squad));
        }
        for (const Squad* squad : sub)
        {
            // The first member alone stands for its squad here. A binding that acts on the
            // sub-selected squads has to get from that one unit to the whole squad.
            subSelected.Add(mirror.world.GetLookup().FindUIEntity(First(squad)));
        }
        context->Update(none, squads, subSelected);
    }
    UISquad* UI(const Squad* squad) const
    {
        return mirror.world.GetLookup().FindUISquad(squad->GetID());
    }

    CoreTable core;
    KeyTable keys;
    double clock = 0.0;
    ControlGroups groups;
    // Declared last because it is built from the mirror's world and from `groups`, and members are
    // constructed in the order of their declaration.
    NewSelectionCL selection{nullptr, nullptr, nullptr, &mirror.world, groups};
};

// Which squads the retreat goes to: the whole selection unless the advanced sub-selection is
// on; squads that may not retreat (by their own state, by the script's command lock, or
// because they run already) stay out, and with none left nothing is sent.
TEST_F(SelectionKeysTest, RetreatGoesToTheActingSquadsThatMayRetreat)
{
    Squad* a = MakeSquad(0.0f, 2);
    Squad* b = MakeSquad(10.0f, 2);
    struct Case
    {
        const char* name;
        bool advanced;
        bool bLocked;       // b may not retreat by its own state
        bool aRetreating;   // a runs already
        int32_t available;  // the owner's availability of the retreat
        std::vector<const Squad*> expected;
        bool enabled;
    };
    // In each case both squads are selected and a is the sub-selected one. In "all left out" the
    // advanced mode narrows the choice to a, and a is already running, so nothing remains: b could
    // retreat but is not considered, and the button goes inactive.
    const Case cases[] = {
        {"advanced off: the whole selection", false, false, false, 0, {a, b}, true},
        {"advanced on: the sub-selected squad", true, false, false, 0, {a}, true},
        {"a squad that may not retreat stays out", false, true, false, 0, {a}, true},
        {"a retreating squad stays out", false, false, true, 0, {b}, true},
        {"all left out: nothing", true, false, true, 0, {}, false},
        {"retreat locked by the script", false, false, false, 2, {}, false},
        {"the blueprint kept from retreating", false, false, false, -1, {}, false},
    };
    BindingRetreatButton* retreat = Add<BindingRetreatButton>(0);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        core.advanced = test.advanced;
        // One binding and one pair of squads serve all the cases, so what the previous case marked
        // has to be cleared first.
        keys.cannotRetreat.clear();
        keys.retreating.clear();
        if (test.bLocked)
        {
            keys.cannotRetreat.insert(b->GetID());
        }
        if (test.aRetreating)
        {
            keys.retreating.insert(a->GetID());
        }
        // -1: the owner forbids the squads' blueprint to retreat.
        if (test.available < 0)
        {
            // Nothing in this loop lifts the ban again, so the case that sets it has to stay last
            // in the table; a case added after it would find the blueprint still forbidden.
            me->DisableRetreat(squadBlueprint->GetID());
        }
        // Written in every case so that the lock of an earlier one does not linger. The
        // forbidden-blueprint case writes 0, which leaves the ban as the one thing that can hold
        // the squads back.
        me->SetCommandAvailability(static_cast<int32_t>(SelectionKeys::kRetreat),
                                   test.available < 0 ? 0 : test.available);
        SelectSquads({a, b}, {a});
        EXPECT_EQ(retreat->IsActive(*context), test.enabled);
        retreat->Execute(*context);
        const std::vector<Sent> sent = TakeSent();
        if (test.expected.empty())
        {
            // With no squad left, Execute must send no command at all, rather than a command with
            // an empty receiver list.
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].code, SelectionKeys::kRetreat);
        std::vector<uint32_t> ids;
        for (const Squad* squad : test.expected)
        {
            ids.push_back(squad->GetID());
        }
        // Compared without sorting, so the order counts too: receivers follow the order of
        // selection, a before b.
        EXPECT_EQ(sent[0].receivers, ids);
    }
}

// The button's look follows the same test; a single building or a survival game hides it.
TEST_F(SelectionKeysTest, TheRetreatButtonShowsForSquadsOnly)
{
    // The bindings are made through the registry here, not with Add, because the test looks up
    // both by their host fields: the retreat binding itself, and the core actions that own the
    // button it draws.
    BindingCreatorRegistry creators;
    creators.Register<BindingCoreActions>("BindingCoreActions");
    creators.Register<BindingRetreatButton>("BindingRetreatButton");
    CreateBindingsFrom(host, creators);
    Squad* a = MakeSquad(0.0f, 2);
    Entity* bunker = MakeEntity(sim.blueprints.Make("bunker", {}), 20.0f);
    auto* retreat =
        dynamic_cast<BindingRetreatButton*>(host.GetFieldBinding(BindingHostField::RetreatButton));
    ASSERT_NE(retreat, nullptr);
    Select({First(a)});
    Frame();
    const SFButton* button =
        dynamic_cast<BindingCoreActions*>(host.GetFieldBinding(BindingHostField::CoreActions))
            ->GetButton(CoreActions::Button_Retreat);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsVisible());
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_TRUE(retreat->IsBound());
    // Two hotkeys on one binding: the first is the plain retreat key and the second, at index 1,
    // the queueing one.
    ASSERT_EQ(retreat->GetHotkeys().size(), 2u);
    EXPECT_TRUE(retreat->GetHotkeys()[1].IsSet()) << "retreat_queue";

    // A squad that may not retreat greys the button out but keeps it on show, unlike the building
    // and the survival game below, which remove it.
    keys.cannotRetreat.insert(a->GetID());
    Frame();
    EXPECT_TRUE(button->IsVisible());
    EXPECT_FALSE(button->IsEnabled());

    Select({bunker->GetID()});
    Frame();
    EXPECT_FALSE(button->IsVisible());
    core.survival = true;
    // The squad still may not retreat at this point. That alone would leave the button visible and
    // disabled, as seen above, so a hidden button can be put down to the survival game.
    Select({First(a)});
    Frame();
    EXPECT_FALSE(button->IsVisible());
}

// Both keys retreat; the queue modifier held at that moment queues the order, whichever key
// matched.
TEST_F(SelectionKeysTest, TheQueueModifierQueuesEitherRetreatKey)
{
    Squad* a = MakeSquad(0.0f, 2);
    Add<BindingRetreatButton>(0);
    Select({First(a)});
    Frame();
    struct Case
    {
        const char* name;
        bool shift;
        bool queued;
    };
    for (const Case& test : {Case{"plain R", false, false}, Case{"Shift+R", true, true}})
    {
        SCOPED_TRACE(test.name);
        // Fed in both cases, as a release in the first and a press in the second. The R event is
        // the same each time, so the difference in `queued` comes from the held state of Shift.
        Feed(Plat::Key_Shift, test.shift);
        const Plat::InputEvent key = Press(Plat::Key_R);
        host.OnInput(&key);
        Frame();
        const std::vector<Sent> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].queued, test.queued);
        EXPECT_EQ(sent[0].receivers, std::vector<uint32_t>{a->GetID()});
    }
}

// The hero retreat takes the first hero squad that may retreat, passing over one that may
// not; the all-retreat sends every squad that may in one order; both stop in a survival game.
TEST_F(SelectionKeysTest, HeroRetreatFallsBackToTheNextHeroSquad)
{
    Squad* line = MakeSquad(0.0f, 2);
    Squad* firstHero = MakeSquad(10.0f, 1);
    Squad* secondHero = MakeSquad(20.0f, 1);
    // Marked as a hero like the other two, so its owner is the one thing that keeps it out of the
    // orders below.
    Squad* enemyHero = MakeSquad(30.0f, 1, kEnemy);
    for (const Squad* squad : {firstHero, secondHero, enemyHero})
    {
        keys.heroes.insert(First(squad));
    }
    // Neither binding is added to the host; the test calls Execute and IsActive on them directly,
    // and no Frame is needed for the orders to be recorded.
    BindingRetreatHero hero(&host);
    BindingRetreatAll all(&host);
    ASSERT_TRUE(hero.GetHotkeys().front().IsSet());
    ASSERT_TRUE(all.GetHotkeys().front().IsSet());

    // Three presses, two orders. The first goes to firstHero. With that squad barred the second
    // goes to secondHero, and with both barred the third sends nothing.
    hero.Execute(*context);
    keys.cannotRetreat.insert(firstHero->GetID());
    hero.Execute(*context);
    keys.cannotRetreat.insert(secondHero->GetID());
    hero.Execute(*context);
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u) << "no hero squad left that may retreat";
    EXPECT_EQ(sent[0].receivers, std::vector<uint32_t>{firstHero->GetID()});
    EXPECT_EQ(sent[1].receivers, std::vector<uint32_t>{secondHero->GetID()});
    EXPECT_FALSE(sent[0].queued);

    // Both hero squads are still barred from the steps above, so of the player's three squads the
    // line squad alone is left to receive the order.
    all.Execute(*context);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, SelectionKeys::kRetreat);
    EXPECT_EQ(sent[0].receivers, std::vector<uint32_t>{line->GetID()});

    // The hero key stays active although no hero squad may retreat by now: being active says that
    // the key applies in this game, and Execute decides whether there is anyone to send.
    EXPECT_TRUE(hero.IsActive(*context));
    core.survival = true;
    EXPECT_FALSE(hero.IsActive(*context));
    EXPECT_FALSE(all.IsActive(*context));
}

// Select hero selects the player's hero squads; a second press within 0.3 seconds also moves
// the camera onto them, a slower one only selects again.
TEST_F(SelectionKeysTest, SelectHeroTwiceQuicklyCentresTheCamera)
{
    // Replaces the time measurement with prepared gaps, so the double tap is tested without
    // waiting. Each Execute uses up one gap from the front; the list must hold at least as many as
    // there are presses, since front() on an empty vector is undefined.
    class TimedSelectHero final : public BindingSelectHero
    {
    public:
        using BindingSelectHero::BindingSelectHero;
        std::vector<float> gaps;

    protected:
        float TakeSecondsSinceLastPress() override
        {
            const float gap = gaps.front();
            gaps.erase(gaps.begin());
            return gap;
        }
    };
    Squad* line = MakeSquad(0.0f, 2);
    Squad* hero = MakeSquad(40.0f, 1);
    keys.heroes.insert(First(hero));
    TimedSelectHero select(&host);
    // One gap per press: 5.0 counts as a first press, 0.2 lies within the 0.3 second limit and
    // moves the camera, and 0.5 lies outside it.
    select.gaps = {5.0f, 0.2f, 0.5f};
    // Something else is selected beforehand, so the check shows that the key replaces the
    // selection and does not merely add the hero. The same is done again before the third press.
    selection.AddSquad(UI(line));

    select.Execute(*context);
    EXPECT_EQ(Selected(), Members({hero}));
    EXPECT_TRUE(keys.cameraMoves.empty()) << "a first press only selects";
    select.Execute(*context);
    ASSERT_EQ(keys.cameraMoves.size(), 1u);
    // The hero squad has a single unit, spawned at x = 40, so the camera target is that unit's
    // position.
    EXPECT_FLOAT_EQ(keys.cameraMoves[0].x, 40.0f);
    selection.AddSquad(UI(line));
    select.Execute(*context);
    EXPECT_EQ(Selected(), Members({hero}));
    EXPECT_EQ(keys.cameraMoves.size(), 1u) << "half a second is too slow";
}

// The retreat-point button shows on a finished retreat target of the player or an ally; on
// the current retreat point it shows the disabled picture and its press gives the point back
// to the headquarters.
TEST_F(SelectionKeysTest, TheRetreatPointButtonOnTheCurrentPointResetsToTheHQ)
{
    // All three buildings share one blueprint. What sets the headquarters apart is that it is
    // missing from retreatTargets, so the activity table tests the query and not the kind of
    // building.
    const PropertyBagGroup* depot = sim.blueprints.Make("depot", {});
    Entity* beacon = MakeEntity(depot, 0.0f);
    Entity* hq = MakeEntity(depot, 30.0f);
    Entity* theirs = MakeEntity(depot, 60.0f, kEnemy);
    keys.hq = hq;
    for (const Entity* entity : {beacon, theirs})
    {
        keys.retreatTargets.insert(entity->GetID());
    }
    BindingRetreatToggleButton* toggle = Add<BindingRetreatToggleButton>(0);

    struct Activity
    {
        const char* name;
        const Entity* selected;
        bool underConstruction;
        bool campaign;
        bool replay;
        bool active;
    };
    // The first row is the one that passes. Each other row changes a single condition from it, so
    // a failure names the condition that was missed.
    const Activity activity[] = {
        {"our retreat target", beacon, false, false, false, true},
        {"an enemy's", theirs, false, false, false, false},
        {"not a retreat target", hq, false, false, false, false},
        {"under construction", beacon, true, false, false, false},
        {"a campaign game", beacon, false, true, false, false},
        {"a replay", beacon, false, false, true, false},
    };
    for (const Activity& test : activity)
    {
        SCOPED_TRACE(test.name);
        keys.building.clear();
        if (test.underConstruction)
        {
            keys.building.insert(beacon->GetID());
        }
        keys.campaign = test.campaign;
        keys.replay = test.replay;
        Select({test.selected->GetID()});
        EXPECT_EQ(toggle->IsActive(*context), test.active);
    }

    // The last row leaves the replay flag set, which would keep the button inactive for the steps
    // that follow.
    keys.building.clear();
    keys.campaign = false;
    keys.replay = false;
    Select({beacon->GetID()});
    Frame();
    ASSERT_TRUE(toggle->IsBound());
    ASSERT_NE(toggle->GetButton(), nullptr);
    EXPECT_FALSE(toggle->IsPreferredTargetSet());

    // The press queues; the next frame sends the beacon as the point.
    struct Step
    {
        const char* name;
        bool current;
        uint32_t expected;
    };
    // In the first step the player has no retreat point and the press sends the beacon's ID. In
    // the second the beacon is already the point, so the same key on the same selection sends the
    // headquarters' ID.
    for (const Step& test : {Step{"a new point", false, beacon->GetID()},
                             Step{"the current point", true, hq->GetID()}})
    {
        SCOPED_TRACE(test.name);
        if (test.current)
        {
            // The order of the first step was read from the recording and cleared, so the test
            // makes the beacon the player's current point by hand.
            me->GetRetreatTarget().SetEntity(*beacon);
        }
        // Lets the binding see the changed retreat point before the key arrives.
        Frame();
        EXPECT_EQ(toggle->IsPreferredTargetSet(), test.current);
        const Plat::InputEvent key = Press(Plat::Key_B);
        host.OnInput(&key);
        Frame();
        ASSERT_EQ(recorded.commands.size(), 1u);
        const WorldCommand& command = *recorded.commands[0];
        EXPECT_EQ(command.GetCommandID(), SelectionKeys::kSetPreferredRetreatTarget);
        RetreatTargetData data;
        ASSERT_TRUE(UnpackCustomData(command, data));
        EXPECT_EQ(data.target.GetID(), test.expected);
        // The size check above expects exactly one command per step, so this step's order must not
        // remain for the next.
        recorded.commands.clear();
    }
}

// Select all takes the player's units the camera sees, a squad whole when one of its units is
// seen, loose units alone, nobody else's; with the advanced sub-selection on all of it is
// sub-selected.
TEST_F(SelectionKeysTest, SelectAllTakesOurUnitsOnScreen)
{
    Squad* seen = MakeSquad(0.0f, 2);
    Squad* elsewhere = MakeSquad(100.0f, 2);
    Squad* theirs = MakeSquad(10.0f, 1, kEnemy);
    Entity* loose = MakeEntity(trooper, 20.0f);
    UIPlayer ourRecord(kLocal, nullptr, false);
    UIPlayer theirRecord(kEnemy, nullptr, false);
    // The squad that is off screen gets our owner record as well, so that being out of view is
    // what leaves it out, while the enemy squad is in view and is left out by its owner.
    for (const Squad* squad : {seen, elsewhere, theirs})
    {
        for (const uint32_t id : squad->GetMemberIDs())
        {
            mirror.world.GetLookup().FindUIEntity(id)->SetOwner(squad == theirs ? &theirRecord
                                                                                : &ourRecord);
        }
    }
    UIEntity* looseUI = mirror.world.GetLookup().FindUIEntity(loose->GetID());
    looseUI->SetOwner(&ourRecord);
    // One unit of the seen squad is listed, yet both of its members are expected: the second comes
    // in through its squad. The loose unit has no squad to bring along.
    keys.onScreen = {mirror.VisualOf(mirror.world.GetLookup().FindUIEntity(First(seen))),
                     mirror.VisualOf(mirror.world.GetLookup().FindUIEntity(First(theirs))),
                     mirror.VisualOf(looseUI)};
    // Selected first so that the test also shows the old selection being dropped.
    selection.AddSquad(UI(elsewhere));
    BindingSelectAll all(&host);
    ASSERT_TRUE(all.GetHotkeys().front().IsSet());

    std::vector<uint32_t> expected = Members({seen});
    expected.push_back(loose->GetID());
    std::sort(expected.begin(), expected.end());
    for (const bool advanced : {false, true})
    {
        SCOPED_TRACE(advanced);
        selection.SetAdvancedSubSelection(advanced);
        // Emptied before the key is pressed, so whatever is sub-selected afterwards was put there
        // by Execute.
        selection.SubSelect(NewSelectionCL::Visuals());
        all.Execute(*context);
        EXPECT_EQ(Selected(), expected);
        if (advanced)
        {
            EXPECT_EQ(SubSelected(), expected);
        }
    }
    // A context without a local player, as an observer has. There is then nobody whose units could
    // be gathered, and the selection has to stay as it was.
    BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, proxy.get());
    selection.ClearSelection();
    selection.AddSquad(UI(elsewhere));
    all.Execute(observer);
    EXPECT_EQ(Selected(), Members({elsewhere})) << "an observer's key changes nothing";
}

// The sub-selection keys step through the squads and round again, with the whole selection as
// one more step when advanced.
TEST_F(SelectionKeysTest, SubselectionKeysStepThroughTheGroups)
{
    Squad* a = MakeSquad(0.0f, 2);
    Squad* b = MakeSquad(10.0f, 1);
    Squad* c = MakeSquad(20.0f, 2);
    BindingNextSubselection next(&host);
    BindingPreviousSubselection previous(&host);
    for (const Squad* squad : {a, b, c})
    {
        selection.AddSquad(UI(squad));
    }
    struct Case
    {
        bool advanced;
        bool forward;
        std::vector<std::vector<uint32_t>> steps;
    };
    const std::vector<uint32_t> all = Members({a, b, c});
    // Each list gives the sub-selection after one press after another, starting from none. Forward
    // with the advanced mode on runs a, b, c, the whole selection, then a again. Backward starts
    // at the far end of that ring, so the first press already gives the whole selection.
    const Case cases[] = {
        {false, true, {Members({a}), Members({b}), Members({c}), Members({a})}},
        {true, true, {Members({a}), Members({b}), Members({c}), all, Members({a})}},
        {false, false, {Members({c}), Members({b}), Members({a}), Members({c})}},
        {true, false, {all, Members({c}), Members({b}), Members({a}), all}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "advanced " << test.advanced << " forward " << test.forward);
        selection.SetAdvancedSubSelection(test.advanced);
        // Every case starts from an empty sub-selection; otherwise the first step would go on from
        // where the previous case ended.
        selection.SubSelect(NewSelectionCL::Visuals());
        for (size_t i = 0; i < test.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            (test.forward ? static_cast<Binding&>(next) : previous).Execute(*context);
            EXPECT_EQ(SubSelected(), test.steps[i]);
        }
    }
}

// The arc shows for a still unit of ours with a limited arc, its angles kept inside a right
// angle; it goes while the unit moves and comes back when it stops, and goes for an enemy,
// a unit without a limited arc, a hunkering squad and an empty selection.
TEST_F(SelectionKeysTest, TheFacingArcHidesWhileTheUnitMoves)
{
    const PropertyBagGroup* gun = sim.blueprints.Make("gun_emplacement", {});
    Entity* ours = MakeEntity(gun, 0.0f);
    Entity* theirs = MakeEntity(gun, 20.0f, kEnemy);
    Entity* plain = MakeEntity(gun, 40.0f);
    Squad* team = MakeSquad(60.0f, 2);
    // The values are range, left and right. The left limit of -120 lies beyond a right angle and
    // is expected back as -89, while 30 is within it and stays. The team's right limit of 95
    // becomes 89 in the same way.
    keys.arcs[ours->GetID()] = {35.0f, -120.0f, 30.0f};
    // The enemy gun has a limited arc of its own, so its case fails on ownership and not on a
    // missing arc.
    keys.arcs[theirs->GetID()] = {35.0f, -30.0f, 30.0f};
    keys.arcs[First(team)] = {20.0f, -45.0f, 95.0f};
    BindingFacingUpdate* facing = Add<BindingFacingUpdate>(Binding::kNoPanel);

    struct Case
    {
        const char* name;
        std::vector<uint32_t> selected;
        std::vector<uint32_t> sub;
        bool moving;
        bool hunkering;
        uint32_t owner;  // 0: no arc
        float left;
        float right;
    };
    // The order of the rows matters, since one binding lives through all of them: the arc must
    // appear, vanish while the gun moves, return when it stops, and later pass to another unit.
    const Case cases[] = {
        {"our still gun", {ours->GetID()}, {}, false, false, ours->GetID(), -89.0f, 30.0f},
        {"while it moves", {ours->GetID()}, {}, true, false, 0, 0, 0},
        {"stopped again", {ours->GetID()}, {}, false, false, ours->GetID(), -89.0f, 30.0f},
        {"an enemy gun", {theirs->GetID()}, {}, false, false, 0, 0, 0},
        {"no limited arc", {plain->GetID()}, {}, false, false, 0, 0, 0},
        {"a sub-selected team",
         Members({team}),
         {First(team)},
         false,
         false,
         First(team),
         -45.0f,
         89.0f},
        {"the team hunkers", Members({team}), {First(team)}, false, true, 0, 0, 0},
        {"nothing selected", {}, {}, false, false, 0, 0, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        keys.moving.clear();
        keys.hunkering.clear();
        if (test.moving)
        {
            keys.moving.insert(ours->GetID());
        }
        if (test.hunkering)
        {
            keys.hunkering.insert(team->GetID());
        }
        // Two frames: a unit that takes the arc over from another gets it in the second.
        for (int frame = 0; frame < 2; ++frame)
        {
            UIEntityGroupTemp selected;
            UIEntityGroupTemp subSelected;
            UISquadGroupTemp squads;
            for (const uint32_t id : test.selected)
            {
                selected.Add(mirror.world.GetLookup().FindUIEntity(id));
            }
            for (const uint32_t id : test.sub)
            {
                subSelected.Add(mirror.world.GetLookup().FindUIEntity(id));
            }
            context->Update(selected, squads, subSelected);
            Frame();
        }
        const AreaOutlineArrow* arc = facing->GetArcOutline();
        if (test.owner == 0)
        {
            EXPECT_EQ(arc, nullptr);
            // Besides giving up its pointer, the binding must have taken the outline off the list,
            // or the arc would stay on the ground with nobody looking after it.
            EXPECT_TRUE(outlines.empty());
            continue;
        }
        ASSERT_NE(arc, nullptr);
        // Exactly one, so an arc taken over by another unit leaves no outline of the previous one
        // behind.
        EXPECT_EQ(outlines.size(), 1u);
        EXPECT_EQ(facing->GetArcOwnerId(), test.owner);
        EXPECT_EQ(arc->GetArcFlag(), 1);
        EXPECT_FLOAT_EQ(arc->GetLeftAngle(), test.left);
        EXPECT_FLOAT_EQ(arc->GetRightAngle(), test.right);
        EXPECT_FLOAT_EQ(arc->GetOrigin().x, sim.world.GetEntityFromID(test.owner)->GetPosition().x);
    }
}

// The defend key puts the minimap binding into its defend ping and hands it the targeting
// with the ability cursor; without a minimap binding it does nothing.
TEST_F(SelectionKeysTest, TheDefendKeyHandsTheMinimapItsDefendPing)
{
    // Stands in for the minimap binding. It is both a binding, which the host can make the
    // targeting one, and a ping mode target, which just remembers the mode it was given.
    class Minimap final : public Binding, public BindingPingModeTarget
    {
    public:
        using Binding::Binding;
        void SetPingMode(int32_t mode) override { pingMode = mode; }
        int32_t pingMode = 0;
    };
    BindingDefendPingButton defend(&host);
    ASSERT_TRUE(defend.GetHotkeys().front().IsSet());
    // Pressed while the host's minimap field is still empty: the key must cope with that and leave
    // the host without a targeting binding.
    defend.Execute(*context);
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);

    Minimap* minimap = Add<Minimap>(5);
    host.SetFieldBinding(BindingHostField::MiniMap, minimap);
    defend.Execute(*context);
    EXPECT_EQ(minimap->pingMode, BindingPingModeTarget::kPingDefend);
    EXPECT_EQ(host.GetTargetingBinding(), minimap);
    EXPECT_EQ(minimap->GetCursorKey(), GetUIKeys().cursorAbility);
}
}  // namespace

namespace
{
// Every clip the retreat button and the retreat-point button find is in the selection panel's
// description.
TEST(SelectionKeysMovieTest, TheSelectionPanelHasTheRetreatClips)
{
    GFxMovieData movie;
    std::string error;
    // The movie description is read from the source tree, so the variable has to point at its
    // root. Without it the test fails rather than being skipped.
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/selection_panel.uid", movie,
        error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/core_actions/core_btn03/hotkey",
                            "/core_actions/core_btn03/hotkey/hotkey_text", "/ability_btn06",
                            "/ability_btn06/hotkey", "/ability_btn06/hotkey/hotkey_text"};
    // The check returns its complaints as a list of strings, so comparing with an empty list makes
    // a failure print which clip paths are wrong.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace

namespace
{
// A ranged weapon whose state the test sets.
class StatedWeapon final : public RangedWeapon
{
public:
    using RangedWeapon::RangedWeapon;
    using Weapon::SetWeaponState;
};

// The game's own facing arc and retreat test, against a small simulation: a deployed set-up weapon
// with limited tracking gives its range and its limits widened by half the fire cone; a weapon that
// turns all round, one that is torn down and an unarmed unit give none.
TEST(SelectionKeyGameQueries, TheFacingArcOfADeployedSetUpWeapon)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* gunner = sim.blueprints.Make("gunner", {"combat_ext"});
    // These lists own what the entities and weapon entries refer to by plain pointer. The elements
    // are unique_ptrs, so a growing vector moves the pointers while the objects keep their
    // addresses.
    std::vector<std::unique_ptr<PropertyBagGroup>> groups;
    std::vector<std::unique_ptr<StatedWeapon>> weapons;
    const auto arm = [&](Entity& member, float left, float right, int32_t state)
    {
        // The count of groups so far makes name and ID unique: the first weapon is hmg0 with ID
        // 900, the second hmg1 with ID 901.
        const std::string name = "weapon\\hmg" + std::to_string(groups.size());
        groups.push_back(
            std::make_unique<PropertyBagGroup>(name.c_str(), name.c_str(), 9, 900 + groups.size()));
        auto bag = std::make_unique<WeaponBag>();
        bag->setupTime = 8;
        bag->rangeMax = 35.0f;
        bag->tracking.maxLeft = left;
        bag->tracking.maxRight = right;
        bag->fireConeHalfAngle = 2.0f;
        // The bag is moved into the group here, so all its values have to be set before this line.
        groups.back()->AddBag(WeaponBag::kKey, std::move(bag));
        groups.back()->SetLoadComplete();
        CombatExtInfo::WeaponEntry entry;
        entry.weapon = groups.back().get();
        CombatExtInfo::HardpointInfo info;
        info.index = 0;
        weapons.push_back(std::make_unique<StatedWeapon>(*member.GetController(), entry, info));
        weapons.back()->SetEnabled(true);
        // The state is forced through the test's own weapon class, so no simulation time has to
        // pass for the weapon to count as deployed or torn down.
        weapons.back()->SetWeaponState(state);
        CombatExt::Of(member)->SetActiveWeapons({weapons.back().get()});
    };
    // The query class itself and not the KeyTable used above, so the answers below come from the
    // simulation's state.
    const SelectionKeyQueries game;
    struct Case
    {
        const char* name;
        bool armed;
        float left;
        float right;
        int32_t state;
        bool shown;
    };
    // In the first row the limits of -40 and 40 are each widened by the half angle of 2, which
    // gives the -42 and 42 checked below. The third row has the same limits and differs in the
    // weapon's state alone.
    const Case cases[] = {
        {"deployed, limited", true, -40.0f, 40.0f, WeaponRecord::WS_Idle, true},
        {"deployed, all round", true, -180.0f, 180.0f, WeaponRecord::WS_Idle, false},
        {"torn down", true, -40.0f, 40.0f, WeaponRecord::WS_TornDown, false},
        {"unarmed", false, 0.0f, 0.0f, 0, false},
    };
    float x = 0.0f;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Entity* entity = sim.Spawn(gunner, kLocal, x += 10.0f, 0.0f);
        if (test.armed)
        {
            arm(*entity, test.left, test.right, test.state);
        }
        FacingArc arc;
        ASSERT_EQ(game.GetFacingArc(*entity, arc), test.shown);
        // The arc is read just when the query said there is one; in the other rows it holds
        // nothing to compare.
        if (test.shown)
        {
            EXPECT_FLOAT_EQ(arc.range, weapons.back()->GetMaxRange());
            EXPECT_FLOAT_EQ(arc.left, -42.0f);
            EXPECT_FLOAT_EQ(arc.right, 42.0f);
        }
    }

    // A squad with a live spawned member may retreat; one whose members are all dead may not.
    Squad* squad =
        sim.SpawnSquad(sim.SquadBlueprint("squad\\line"), gunner, kLocal, 2, 90.0f, 0.0f);
    EXPECT_TRUE(game.CanRetreat(*squad));
    EXPECT_FALSE(game.IsRetreating(*squad));
    for (const uint32_t id : squad->GetMemberIDs())
    {
        // Clears the alive flag but leaves the members in the world and in the squad's list, so
        // the refusal that follows comes from their state and not from an empty squad.
        sim.world.GetEntityFromID(id)->ClearEntityFlag(Entity::EF_Alive);
    }
    EXPECT_FALSE(game.CanRetreat(*squad));

    const FacingArc wide = BindingFacingUpdate::ClampArc({10.0f, -90.0f, 90.0f});
    EXPECT_FLOAT_EQ(wide.left, -89.0f);
    EXPECT_FLOAT_EQ(wide.right, 89.0f);
    // Shows that the limit is no plain clamp to 89: -90 above became -89, yet -89.5 is still
    // inside the right angle and is kept as it is.
    const FacingArc narrow = BindingFacingUpdate::ClampArc({10.0f, -89.5f, 60.0f});
    EXPECT_FLOAT_EQ(narrow.left, -89.5f);
    EXPECT_FLOAT_EQ(narrow.right, 60.0f);
}
}  // namespace

// The world's orders wait in the request queue until the interface flushes them, and the
// automatic orders keep reinforcing and producing: requests hold ids, so whatever died in
// between drops out; marks go with their squad or building.

#include "game/gamemodui/commandrequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/platform/input.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/walkablesurfaceextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/automaticorders.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uiplayer.h"
#include "uitargetfixture.h"

namespace
{
// This id joins the simulation and the interface: the ModPlayer, each spawned entity and the
// UIPlayer named local use it, and kLocal + 1 stands for somebody else.
constexpr uint32_t kLocal = 1003;

// CommandProxy needs a CommandInterface to construct. The Issue overrides below write to a log and
// submit nothing, so this one can drop what it is given.
class NoSubmitter final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand>) override {}
};

// The proxy's answers the tests choose, and a log of what was ordered.
class RecordingProxy final : public CommandProxy
{
public:
    // The base keeps its usual constructor arguments; the answers the tests vary are in the public
    // fields at the end of the class.
    RecordingProxy(const Player* player, CommandInterface& submitter)
        : CommandProxy(player, submitter)
    {
    }
    // Ids are written in the order they arrive, so comparing log lines checks the order of the
    // entities as well as which ones were passed. Entities 4 and 5 with the modifier held give
    // "move 4 5 queued".
    std::string Describe(const char* what, const std::vector<const Entity*>& entities,
                         bool queue) const
    {
        std::string text = what;
        for (const Entity* entity : entities)
        {
            text += " " + std::to_string(entity->GetID());
        }
        return text + (queue ? " queued" : "");
    }
    // The prefix keeps the kinds apart: "@" is a position, "e" an entity, "s" a squad, and "-"
    // everything else. Positions show x alone, cut to a whole number, so a test must use targets
    // whose whole x values differ.
    static std::string Of(const Target& target)
    {
        switch (target.GetKind())
        {
            case Target::TK_Position:
                return " @" + std::to_string(static_cast<int>(target.GetPosition().x));
            case Target::TK_Entity:
                return " e" + std::to_string(target.GetObjectID());
            case Target::TK_Squad:
                return " s" + std::to_string(target.GetObjectID());
            default:
                return " -";
        }
    }
    int32_t IssueDefaultAction(const std::vector<const Entity*>& entities, const Target& target,
                               const Player*, bool queue) override
    {
        log.push_back(Describe("default", entities, queue) + Of(target));
        return 0;
    }
    // The third vector and the first flag are left out of the log, so no expectation here covers
    // them.
    int32_t IssueMove(const std::vector<const Entity*>& entities, const Math::Vector3f& to,
                      const Math::Vector3f&, const Player*, bool, bool queue) override
    {
        log.push_back(Describe("move", entities, queue) + " @" +
                      std::to_string(static_cast<int>(to.x)));
        return 0;
    }
    // Both targets are logged, the point first and the entity second, as in "aim 4 5 @9 e7".
    int32_t IssueDirectControlAim(const std::vector<const Entity*>& entities, const Target& point,
                                  const Target& entity, bool queue) override
    {
        log.push_back(Describe("aim", entities, queue) + Of(point) + Of(entity));
        return 0;
    }
    int32_t IssueDirectControlShoot(const std::vector<const Entity*>& entities, bool value,
                                    bool queue) override
    {
        log.push_back(Describe("shoot", entities, queue) + (value ? " 1" : " 0"));
        return 0;
    }
    int32_t IssueReinforce(const Squad& squad, const PropertyBagGroup*) override
    {
        log.push_back("reinforce " + std::to_string(squad.GetID()));
        // Marks the squad as having something queued, so GetPredictedProductionQueue reports an
        // item for it from now on. That is how a second update can see the order the first one
        // gave.
        busy.push_back(ConstOwnerPointer(&squad));
        return 0;
    }
    // Unlike IssueReinforce this leaves busy alone, so a building stays free after its order
    // unless the test adds it by hand.
    int32_t IssueBuildSquad(const Entity& entity, int32_t,
                            const PropertyBagGroup* blueprint) override
    {
        log.push_back("build " + std::to_string(entity.GetID()) + " " + blueprint->GetFilename());
        return 0;
    }
    // Adds one default item for each entry of busy that matches the owner. The items carry no
    // content, so a test can rely on how many there are but not on what they hold.
    void GetPredictedProductionQueue(const ConstOwnerPointer& owner,
                                     PredictedQueue& items) const override
    {
        for (const ConstOwnerPointer& queued : busy)
        {
            if (queued == owner)
            {
                items.emplace_back();
            }
        }
    }
    // The same reasons are given for every owner and blueprint. The return value is true just when
    // there are none, so a caller that tolerates some reasons has to read the list and not the
    // result.
    bool CanProduce(const ConstOwnerPointer&, int32_t, const PropertyBagGroup*,
                    ProductionReasonList& out) const override
    {
        for (const int32_t reason : reasons)
        {
            out.push_back(reason);
        }
        return reasons.empty();
    }

    std::vector<std::string> log;
    std::vector<ConstOwnerPointer> busy;
    std::vector<int32_t> reasons;
};

class CommandRequestsTest : public ::testing::Test
{
protected:
    // By the time this body runs, the field initialisers below have made both blueprints, which is
    // why it can still add to them.
    CommandRequestsTest()
    {
        auto player = std::make_unique<ModPlayer>(kLocal);
        // Taken before the move, because the world owns the player afterwards and this pointer is
        // how the tests reach it.
        me = player.get();
        sim.world.AddPlayer(std::move(player));
        proxy = std::make_unique<RecordingProxy>(me, submitter);
        // Make returns a const blueprint, so the cast is needed to put a bag on it. It has to
        // happen before a test spawns squads from that blueprint.
        auto reinforce = std::make_unique<SquadReinforceExtInfo>();
        const_cast<PropertyBagGroup*>(squadBlueprint)
            ->AddBag(SquadReinforceExtInfo::kKey, std::move(reinforce));
        sim.blueprints.SetSquadLoadout(squadBlueprint, {{2, 2, member}});
    }
    // Input state is reached through static functions and is not part of the fixture, so a key
    // pushed by one test is cleared here before the next one starts.
    ~CommandRequestsTest() override { Plat::Input::Shutdown(); }
    // Gives a squad of two members owned by kLocal. The tests rely on that count when they index
    // ids[0] and ids[1].
    Squad* MakeSquad(float x)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, member, kLocal, 2, x, 0.0f);
        squad->GetController()->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
        return squad;
    }
    // Returns a copy, so the ids stay usable after the members have left the squad or been
    // deleted.
    static std::vector<uint32_t> Ids(const Squad* squad)
    {
        return {squad->GetMemberIDs().begin(), squad->GetMemberIDs().end()};
    }
    // Removes from the back until the count reaches zero, reading the list afresh on each turn
    // because every removal shortens it. Each member must still be in the world, since the lookup
    // result is dereferenced. The squad object itself is not deleted here.
    static void Empty(Squad& squad)
    {
        while (squad.GetMemberCount() != 0)
        {
            squad.RemoveEntity(*g_World->GetEntityFromID(squad.GetMemberIDs().back()));
        }
    }
    void Flush() { context.GetQueue().Flush(&sim.world, me, *proxy); }

    // Order matters from here on: the player, blueprints and squads come from sim, so it is built
    // first and destroyed last. In the same way submitter precedes the proxy that is given a
    // reference to it.
    simtest::SimWorld sim;
    ModPlayer* me = nullptr;
    NoSubmitter submitter;
    std::unique_ptr<RecordingProxy> proxy;
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {"moving_ext"});
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "squad\\line",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_reinforce_ext"}, 1);
    // Starts at 1 so that a post can be seen to set it to 0. It is declared before context, which
    // is handed its address.
    std::atomic<uint32_t> previewReady{1};
    CommandRequestContext context{&previewReady};
    uitargettest::Mirror mirror;
};

TEST_F(CommandRequestsTest, TargetsGoFirstInPostingOrderAndTheModifierQueues)
{
    Squad* squad = MakeSquad(0.0f);
    const std::vector<uint32_t> ids = Ids(squad);
    // Owned by kLocal despite its name; this test does not depend on the owner, as the proxy just
    // records what it is told.
    Entity* enemy = sim.Spawn(member, kLocal, 30.0f, 0.0f);
    // Interface targets point at mirrored entities. The mirror takes the simulation's id, and that
    // id is what leads back to the real entity at the flush.
    UIEntity* enemyMirror = mirror.AddEntity(enemy->GetID(), {30.0f, 0.0f, 0.0f});
    UITarget onEnemy;
    onEnemy.SetEntity(enemyMirror);

    // Posted first, yet expected third in the log, because both target requests go ahead of it.
    ASSERT_TRUE(context.PostMoveCommand(ids, {5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, false));
    EXPECT_EQ(previewReady.load(), 0u) << "the preview looks again after each post";
    // The press counts once Poll has run, so each PushEvent is followed by a Poll before the next
    // post.
    Plat::Input::PushEvent(
        {Plat::InputEvent_KeyPress, Plat::InputDevice_Keyboard, Plat::Key_Shift});
    Plat::Input::Poll();
    ASSERT_TRUE(context.PostTargetCommand(ids, UITarget(Math::Vector3f{7.0f, 0.0f, 0.0f})));
    Plat::Input::PushEvent(
        {Plat::InputEvent_KeyRelease, Plat::InputDevice_Keyboard, Plat::Key_Shift});
    Plat::Input::Poll();
    // Posted after the release, so it must not be queued, while the request before it keeps its
    // flag although the key is up again by the time of the flush. The modifier is therefore read
    // when posting.
    ASSERT_TRUE(context.PostTargetCommand(ids, onEnemy));
    // Shoot is posted before aim but logged after it: the flush goes by kind of request, and
    // posting order counts within a kind, as the two target requests show.
    ASSERT_TRUE(context.PostShootCommand(ids, 1));
    ASSERT_TRUE(context.PostAimCommand(ids, UITarget(Math::Vector3f{9.0f, 0.0f, 0.0f}), onEnemy));
    EXPECT_EQ(context.GetQueue().GetCount(), 5u);

    Flush();
    const std::string who = " " + std::to_string(ids[0]) + " " + std::to_string(ids[1]);
    const std::string enemyId = std::to_string(enemy->GetID());
    // The five posts were move, target at 7, target on the entity, shoot and aim. They come out as
    // target at 7, target on the entity, move, aim and shoot.
    EXPECT_EQ(proxy->log, (std::vector<std::string>{
                              "default" + who + " queued @7",
                              "default" + who + " e" + enemyId,
                              "move" + who + " @5",
                              "aim" + who + " @9 e" + enemyId,
                              "shoot" + who + " 1",
                          }));
    EXPECT_EQ(context.GetQueue().GetCount(), 0u);
    Flush();
    EXPECT_EQ(proxy->log.size(), 5u) << "a flush issues each request once";
}

TEST_F(CommandRequestsTest, WhatDiesBeforeTheFlushDropsOut)
{
    Squad* ours = MakeSquad(0.0f);
    // The second squad serves as the target; its members are mirrored below, so the interface goes
    // on seeing a full squad after the simulation's one is emptied.
    Squad* theirs = MakeSquad(20.0f);
    const std::vector<uint32_t> ids = Ids(ours);
    std::vector<UIEntity*> members;
    for (const uint32_t id : Ids(theirs))
    {
        members.push_back(mirror.AddEntity(id, {20.0f, 0.0f, 0.0f}));
    }
    UITarget onSquad;
    onSquad.SetSquad(mirror.AddSquad(theirs->GetID(), members));
    UITarget none;

    EXPECT_FALSE(context.PostTargetCommand(ids, none)) << "no target, no request";
    EXPECT_FALSE(context.PostMoveCommand({}, {}, {}, false)) << "no entities, no request";
    ASSERT_TRUE(context.PostTargetCommand(ids, onSquad));
    // The post has already succeeded, so it is the flush that must notice the change. It has to
    // look at the simulation's squad, since the mirror still lists both members.
    Empty(*theirs);
    Flush();
    EXPECT_TRUE(proxy->log.empty()) << "a squad target gone empty issues nothing";

    ASSERT_TRUE(context.PostMoveCommand(ids, {1.0f, 0.0f, 0.0f}, {}, false));
    // Now the receivers vanish instead of the target. The request holds their ids, none of which
    // resolves any more, so there is nobody left to move.
    for (const uint32_t id : ids)
    {
        ASSERT_TRUE(sim.world.DeleteEntity(id));
    }
    Flush();
    EXPECT_TRUE(proxy->log.empty()) << "entities all gone issue nothing";
}

TEST_F(CommandRequestsTest, ReinforcementWaitsForAnEmptyQueueAndTransientRefusals)
{
    Squad* squad = MakeSquad(0.0f);
    AutomaticOrders orders;
    orders.ToggleSquad(squad->GetID());
    const std::string reinforced = "reinforce " + std::to_string(squad->GetID());

    // The reasons are what CanProduce reports for the case, and ordered tells whether a
    // reinforcement must follow in spite of them.
    struct Case
    {
        const char* name;
        std::vector<int32_t> reasons;
        bool ordered;
    };
    // With reason 4 or 15 CanProduce returns false and the order is still expected, so the
    // decision rests on the reasons listed and not on the returned value. In the last case a list
    // of two holds back the order.
    const Case cases[] = {
        {"no reason", {}, true},
        {"reason 0", {0}, false},
        {"reason 3", {3}, false},
        {"reason 8", {8}, false},
        {"reason 14", {14}, false},
        {"reason 4 does not block", {4}, true},
        {"reason 15 does not block", {15}, true},
        {"one blocking among others", {5, 11}, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        proxy->log.clear();
        // Without this the order from the first case would still count as queued and hide the
        // result of each later one.
        proxy->busy.clear();
        proxy->reasons = test.reasons;
        orders.UpdateReinforcement(&sim.world, *proxy);
        // The first call may give an order, which makes the squad busy; the second must then find
        // the queue occupied and stay silent. One log entry is thus the most a case can have.
        orders.UpdateReinforcement(&sim.world, *proxy);
        EXPECT_EQ(proxy->log,
                  test.ordered ? std::vector<std::string>{reinforced} : std::vector<std::string>{})
            << "never a second order while one is queued";
    }

    // Queue empty and no reasons: the same conditions under which the first case gave an order.
    // The retreat state is then the one thing that can hold it back.
    proxy->log.clear();
    proxy->busy.clear();
    proxy->reasons.clear();
    auto* retreat = new simtest::RunningState(kSquadStateRetreat);
    squad->GetController()->AddState(retreat, true);
    squad->GetController()->SetActiveState(retreat);
    orders.UpdateReinforcement(&sim.world, *proxy);
    EXPECT_TRUE(proxy->log.empty()) << "a retreating squad waits";
    // Waiting does not cost the squad its mark, so it can be served by a later update.
    EXPECT_TRUE(orders.IsSquadMarked(squad->GetID()));
}

TEST_F(CommandRequestsTest, SquadsGoneTogetherAreAllUnmarkedAndTheRestStillServed)
{
    std::vector<Squad*> squads;
    AutomaticOrders orders;
    for (int i = 0; i < 4; ++i)
    {
        squads.push_back(MakeSquad(10.0f * static_cast<float>(i)));
        orders.ToggleSquad(squads.back()->GetID());
    }
    // Off and on again leaves the squad marked, so all four are marked when two of them are
    // emptied.
    orders.ToggleSquad(squads[3]->GetID());
    EXPECT_FALSE(orders.IsSquadMarked(squads[3]->GetID())) << "a second toggle unmarks";
    orders.ToggleSquad(squads[3]->GetID());
    // Squads 0 and 2 go before the same update, with survivors in between and after them. A loop
    // that removed marks while walking the list and skipped a neighbour would show up here as a
    // missing order or a leftover mark.
    Empty(*squads[0]);
    Empty(*squads[2]);
    orders.UpdateReinforcement(&sim.world, *proxy);
    EXPECT_EQ(orders.GetMarkedSquads(),
              (std::vector<uint32_t>{squads[1]->GetID(), squads[3]->GetID()}));
    EXPECT_EQ(proxy->log, (std::vector<std::string>{
                              "reinforce " + std::to_string(squads[1]->GetID()),
                              "reinforce " + std::to_string(squads[3]->GetID()),
                          }));
}

TEST_F(CommandRequestsTest, RepeatProductionTogglesAndFollowsItsBuilding)
{
    const PropertyBagGroup* rifles = sim.blueprints.Make("rifles", {}, 1);
    const PropertyBagGroup* mortars = sim.blueprints.Make("mortars", {}, 1);
    Entity* barracks = sim.Spawn(sim.blueprints.Make("barracks", {}), kLocal, 0.0f, 0.0f);
    Entity* depot = sim.Spawn(sim.blueprints.Make("depot", {}), kLocal, 9.0f, 0.0f);
    AutomaticOrders orders;
    // Rifles, then mortars, then mortars again: set, replaced, removed. No other building is
    // marked yet, so HasRepeatProduction must end up false.
    orders.ToggleRepeatProduction(barracks->GetID(), rifles);
    orders.ToggleRepeatProduction(barracks->GetID(), mortars);
    EXPECT_EQ(orders.GetRepeatProduction(barracks->GetID()), mortars)
        << "another blueprint replaces";
    orders.ToggleRepeatProduction(barracks->GetID(), mortars);
    EXPECT_FALSE(orders.HasRepeatProduction()) << "the same blueprint twice turns it off";

    orders.ToggleRepeatProduction(barracks->GetID(), rifles);
    orders.ToggleRepeatProduction(depot->GetID(), mortars);
    // The depot is made busy by hand, so of two marked buildings just the barracks gets an order.
    proxy->busy.push_back(ConstOwnerPointer(depot));
    orders.UpdateRepeatProduction(&sim.world, *proxy);
    EXPECT_EQ(proxy->log,
              (std::vector<std::string>{"build " + std::to_string(barracks->GetID()) + " rifles"}))
        << "a building with a queue waits";
    // The barracks still has an empty queue, because IssueBuildSquad does not fill busy. The
    // refusal alone explains the silence that follows.
    proxy->reasons = {PR_CannotAfford};
    proxy->log.clear();
    orders.UpdateRepeatProduction(&sim.world, *proxy);
    EXPECT_TRUE(proxy->log.empty()) << "what cannot be produced is not ordered";
    // The entity stays in the world and just loses its alive flag, which must be enough to drop
    // the mark. The refusal is still in force, so unmarking cannot depend on an order going
    // through.
    barracks->ClearEntityFlag(Entity::EF_Alive);
    orders.UpdateRepeatProduction(&sim.world, *proxy);
    EXPECT_EQ(orders.GetRepeatProduction(barracks->GetID()), nullptr)
        << "a dead building is unmarked";
    EXPECT_EQ(orders.GetRepeatProduction(depot->GetID()), mortars);
}
TEST_F(CommandRequestsTest, OrdersGoToWhatThePlayerOwnsAndControls)
{
    // These are separate objects from the fixture's ModPlayer; what local shares with it is the
    // id.
    UIPlayer local(kLocal, nullptr, false);
    UIPlayer stranger(kLocal + 1, nullptr, false);
    struct Made
    {
        UIPlayer* owner;
        bool controllable;
    };
    // 1 and 2 ours in the first squad, 3 ours in the hero squad, 4 uncontrollable, 5 not ours.
    const Made made[] = {
        {&local, true}, {&local, true}, {&local, true}, {&local, false}, {&stranger, true}};
    std::vector<UIEntity*> entities;
    for (uint32_t i = 0; i < 5; ++i)
    {
        // Entity ids are the array index plus one, so made[3] describes entity 4.
        UIEntity* entity = mirror.AddEntity(i + 1, {});
        UIEntityState state = entity->GetState();
        state.controllable = made[i].controllable ? 1 : 0;
        // The same state goes into all three slots, so the controllable flag reads the same
        // whichever slot is consulted.
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            entity->SetStateAt(slot, state);
        }
        entity->SetOwner(made[i].owner);
        entities.push_back(entity);
    }
    UISquad* squad = mirror.AddSquad(20, {entities[0], entities[1]});
    UISquad* hero = mirror.AddSquad(21, {entities[2]});
    UIEntityGroupTemp selected;
    for (UIEntity* entity : entities)
    {
        selected.Add(entity);
    }
    UISquadGroupTemp subSelected;
    subSelected.Add(squad);

    struct Case
    {
        const char* name;
        const UISquadGroupTemp* sub;
        bool heroOnly;
        const UISquad* hero;
        std::vector<uint32_t> ids;
    };
    // Entities 4 and 5 are in the selection yet appear in no result. In survival the hero squad
    // replaces both the selection and the sub-selection, so the third case gives 3 although squad
    // 20 is sub-selected, and without a hero nothing is left to command.
    const Case cases[] = {
        {"the selection", nullptr, false, nullptr, {1, 2, 3}},
        {"the sub-selected squads", &subSelected, false, nullptr, {1, 2}},
        {"survival: the hero squad only", &subSelected, true, hero, {3}},
        {"survival without a hero", nullptr, true, nullptr, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CommandRequestContext::CollectCommandEntities(me, selected, test.sub,
                                                                test.heroOnly, test.hero),
                  test.ids);
    }
    EXPECT_TRUE(
        CommandRequestContext::CollectCommandEntities(nullptr, selected, nullptr, false, nullptr)
            .empty())
        << "an observer orders nothing";
    // Both UIPlayer objects end with this function, while the mirror belongs to the fixture and
    // outlives them, so the entities must let go of their owners first.
    for (UIEntity* entity : entities)
    {
        entity->SetOwner(nullptr);
    }
}
TEST_F(CommandRequestsTest, TheCursorTargetsWhatLiesUnderIt)
{
    // A blueprint with the given bags, and a spawned entity of it with its mirror.
    const auto make = [&](const char* name, bool walkable, bool hold, int32_t selectionType,
                          float x, uint32_t shownFlags)
    {
        // Bags go on before Spawn, so the entity is made from the finished blueprint. A negative
        // selectionType would leave out the interface bag.
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}));
        if (walkable)
        {
            blueprint->AddBag(WalkableSurfaceExtInfo::kKey,
                              std::make_unique<WalkableSurfaceExtInfo>());
        }
        if (hold)
        {
            blueprint->AddBag(HoldExtInfo::kKey, std::make_unique<HoldExtInfo>());
        }
        if (selectionType >= 0)
        {
            auto ui = std::make_unique<UIExtInfo>();
            ui->selectionType = selectionType;
            blueprint->AddBag(UIExtInfo::kKey, std::move(ui));
        }
        Entity* entity = sim.Spawn(blueprint, kLocal, x, 0.0f);
        UIEntityState state;
        state.flags = shownFlags;
        auto mirrored =
            std::make_unique<UIEntity>(entity->GetID(), blueprint, false, state, nullptr, 0u, 0);
        // Kept because the lookup takes over the object on the next line; Commit then turns the
        // pending entity into a listed one.
        UIEntity* ui = mirrored.get();
        mirror.world.GetLookup().AddPendingEntity(std::move(mirrored));
        mirror.world.GetLookup().Commit();
        return ui;
    };
    // Each entity varies what the cursor rules look at. Bridge and bunker are both walkable and
    // differ in the hold, rock has selection type 0, and hidden has the same type as tank but
    // lacks the 0x10 bit in its flags.
    UIEntity* bridge = make("bridge", true, false, 5, 10.0f, 0x18);
    UIEntity* bunker = make("bunker", true, true, 1, 20.0f, 0x18);
    UIEntity* tank = make("tank", false, false, 5, 30.0f, 0x18);
    UIEntity* rock = make("rock", false, false, 0, 40.0f, 0x18);
    UIEntity* hidden = make("hidden", false, false, 5, 50.0f, 0x08);
    Squad* squad = MakeSquad(60.0f);
    // Mirrors a real member of the squad under its own id, and one member is enough for the hover
    // to lead to the squad.
    UIEntity* member = mirror.AddEntity(squad->GetMemberIDs()[0], {60.0f, 0.0f, 0.0f});
    UISquad* uiSquad = mirror.AddSquad(squad->GetID(), {member});
    // Its x of 3 differs from every spawn position above, which lets the bridge check tell the
    // ground point from the bridge's own place at 10.
    const Math::Vector3f ground{3.0f, 0.0f, 4.0f};

    struct Case
    {
        const char* name;
        UIEntity* hovered;
        bool groundHit;
        ConstUITarget::Kind kind;
    };
    const Case cases[] = {
        {"nothing: the ground", nullptr, true, ConstUITarget::kPosition},
        {"nothing and no ground", nullptr, false, ConstUITarget::kNone},
        {"a bridge: the ground under it", bridge, true, ConstUITarget::kPosition},
        {"a hold one walks on: itself", bunker, true, ConstUITarget::kEntity},
        {"a targettable entity", tank, true, ConstUITarget::kEntity},
        {"an unselectable entity: its position", rock, true, ConstUITarget::kPosition},
        {"an entity not shown: unchanged", hidden, true, ConstUITarget::kNone},
        {"a squad member: the squad", member, true, ConstUITarget::kSquad},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        UITarget target;
        const bool valid = CommandRequestContext::BuildCursorTarget(
            test.hovered, &sim.world, test.groundHit ? &ground : nullptr, target);
        EXPECT_EQ(target.GetKind(), test.kind);
        // Counts on kNone coming before kPosition in the enum, with the entity and squad kinds
        // after it. The result is true exactly when a target was filled in.
        EXPECT_EQ(valid, test.kind >= ConstUITarget::kPosition);
        if (test.hovered == bridge)
        {
            EXPECT_EQ(target.GetPosition().x, ground.x);
        }
        if (test.kind == ConstUITarget::kEntity)
        {
            EXPECT_EQ(target.GetUIEntity(), test.hovered);
        }
        if (test.kind == ConstUITarget::kSquad)
        {
            EXPECT_EQ(target.GetUISquad(), uiSquad);
        }
    }
}
}  // namespace

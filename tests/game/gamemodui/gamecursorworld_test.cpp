// The cursor classification's questions answered over a small game world: ids that are gone,
// who controls what, the squads' default commands on open ground and on an enemy, the world's
// bounds, and the classifier's answer through it.

#include "game/gamemodui/gamecursorworld.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
constexpr uint32_t kLocal = 1003;  // on the side of player 1000
constexpr uint32_t kEnemy = simtest::kEnemy;
constexpr uint32_t kGone = 4242;  // never issued

// One field shared by the tests: two riflemen of the local player around the origin, two of the
// enemy ten units along x, and an immobile emplacement ten units the other way. GameCursorWorld is
// built over this world with the player whose view it takes.
class GameCursorWorldTest : public ::testing::Test
{
protected:
    GameCursorWorldTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        auto player = std::make_unique<ModPlayer>(kLocal);
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // world owns the player from then on, and local stays usable for as long as sim does.
        local = player.get();
        sim.world.AddPlayer(std::move(player));
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 20.0f);
        rifleman = simtest::MakeCombatUnit(sim.blueprints, "rifleman", 60.0f,
                                           {{simtest::TestWeaponBlueprints::Entry(rifle)}}, nullptr,
                                           {"moving_ext"});
        // Speed is what sets the riflemen apart from the gun below, which has no moving_ext at
        // all: one squad gets a move command on open ground, the other none.
        sim.blueprints.SetValue(rifleman, "moving_ext", "speed_max", 4.0f);
        // A range of 20 covers the ten units to the enemy squad, so attacking it needs no
        // approach.
        sim.blueprints.SetValue(rifleman, "combat_ext", "max_range", 20.0f);
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"});
        ours = sim.SpawnSquad(squadBlueprint, rifleman, kLocal, 2, 0.0f, 0.0f, 2.0f);
        theirs = sim.SpawnSquad(squadBlueprint, rifleman, kEnemy, 2, 10.0f, 0.0f, 2.0f);
        // A gun that cannot walk: no default command anywhere.
        const PropertyBagGroup* gun = sim.blueprints.Make("gun", {"health_ext"});
        fixed = sim.SpawnSquad(sim.SquadBlueprint("emplacement"), gun, kLocal, 1, -10.0f, 0.0f);
        // This is an entity id, not a squad id: what the cursor hovers over is passed as an
        // entity.
        enemy = theirs->GetMemberIDs()[0];
    }

    // The squads and blueprints below are plain pointers to things the world and its blueprint
    // store hold, so they must not be used once sim is gone.
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    ModPlayer* local = nullptr;
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
    Squad* ours = nullptr;
    Squad* theirs = nullptr;
    Squad* fixed = nullptr;
    uint32_t enemy = 0;
};

TEST_F(GameCursorWorldTest, IdsThatAreGoneAnswerNo)
{
    // Only the second member is deleted, so the squad itself lives on with its first one and can
    // still be asked about at the end of the test.
    const uint32_t dead = ours->GetMemberIDs()[1];
    ASSERT_TRUE(sim.world.DeleteEntity(dead));
    const GameCursorWorld world(sim.world, local);
    const Math::Vector3f ground{5.0f, 0.0f, 5.0f};
    // The control and command questions take a list of ids, so the missing id is wrapped in an
    // array of one.
    const uint32_t gone[] = {kGone};
    struct Case
    {
        const char* name;
        std::function<bool()> answer;
    };
    // Every answer is phrased so that false is the right one: lists through empty(), commands
    // compared with 0, optionals through has_value(). The two-sided questions pair the missing id
    // with a live squad or entity, so a check on one side alone does not pass.
    const Case cases[] = {
        {"entity", [&] { return world.EntityExists(kGone) || world.EntityExists(dead); }},
        {"squad", [&] { return world.SquadExists(kGone); }},
        {"members", [&] { return !world.SquadMembers(kGone).empty(); }},
        {"squad control", [&] { return world.LocalPlayerControlsAllSquads(gone); }},
        {"entity control", [&] { return world.LocalPlayerControlsAllEntities(gone); }},
        {"squad command", [&] { return world.SquadDefaultCommand(gone, 0, &ground) != 0; }},
        {"entity command", [&] { return world.EntityDefaultCommand(gone, 0, &ground) != 0; }},
        {"melee stance", [&] { return world.IsSquadInMeleeStance(kGone); }},
        {"direct fire", [&] { return world.IsSquadInDirectFireMode(kGone); }},
        {"strategic point", [&] { return world.HasStrategicPoint(kGone); }},
        {"hold", [&] { return world.HasHold(kGone); }},
        {"drop", [&] { return world.HasWargearDrop(kGone); }},
        {"capture", [&] { return world.CanSquadCapture(kGone); }},
        {"capture point", [&] { return world.CanSquadCapturePoint(ours->GetID(), kGone); }},
        {"enter hold",
         [&] {
             return world.CanSquadEnterHold(kGone, enemy) ||
                    world.CanSquadEnterHold(ours->GetID(), kGone);
         }},
        {"ability target", [&] { return world.IsValidAbilityTarget(kGone); }},
        {"ability", [&] { return world.SquadTargetAbility(kGone, 0, ground).has_value(); }},
        {"conscious", [&] { return world.IsAnyEntityConscious(kGone); }},
        {"direct-fire cursor", [&] { return world.DirectFireCursor(kGone).has_value(); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(test.answer());
    }
    EXPECT_EQ(world.SquadMembers(ours->GetID()), ours->GetMemberIDs()) << "the dead one left";
}

TEST_F(GameCursorWorldTest, ControlAndDefaultCommandsFollowTheSimulation)
{
    const GameCursorWorld world(sim.world, local);
    // Same simulation, no player: any difference in the answers comes from the viewer alone.
    const GameCursorWorld observer(sim.world, nullptr);
    const uint32_t own[] = {ours->GetID()};
    const uint32_t mixed[] = {ours->GetID(), theirs->GetID()};
    const uint32_t immobile[] = {fixed->GetID()};
    // The emplacement comes first on purpose. If the answer were taken from the first squad, the
    // mixed selection would get no command instead of the move.
    const uint32_t withImmobile[] = {fixed->GetID(), ours->GetID()};
    const uint32_t ownMember[] = {ours->GetMemberIDs()[0]};
    const uint32_t enemyMember[] = {enemy};
    EXPECT_TRUE(world.LocalPlayerControlsAllSquads(own));
    EXPECT_FALSE(world.LocalPlayerControlsAllSquads(mixed));
    // No squads means none that is foreign, so the answer for an empty selection is yes; a caller
    // that needs a selection has to check for one itself.
    EXPECT_TRUE(world.LocalPlayerControlsAllSquads({}));
    EXPECT_FALSE(observer.LocalPlayerControlsAllSquads(own)) << "an observer controls nothing";
    EXPECT_TRUE(world.LocalPlayerControlsAllEntities(ownMember));
    EXPECT_FALSE(world.LocalPlayerControlsAllEntities(enemyMember));

    const Math::Vector3f ground{30.0f, 0.0f, 30.0f};
    struct Case
    {
        const char* name;
        std::span<const uint32_t> squads;
        // 0 stands for no entity under the cursor.
        uint32_t hovered;
        // Null means the cursor has no ground point. A hovered enemy is enough for an attack
        // without one.
        const Math::Vector3f* ground;
        int32_t command;
    };
    const Case cases[] = {
        {"open ground", own, 0, &ground, kCursorCmdSquadMove},
        {"an enemy", own, enemy, &ground, kCursorCmdSquadAttack},
        {"an enemy without ground", own, enemy, nullptr, kCursorCmdSquadAttack},
        {"a squad that cannot move", immobile, 0, &ground, kCursorCmdNone},
        {"the mover's command wins", withImmobile, 0, &ground, kCursorCmdSquadMove},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(world.SquadDefaultCommand(test.squads, test.hovered, test.ground), test.command);
    }
    // The play area of 256 is centred on the origin and half open: -128 still belongs to it, 128
    // no longer does. The third point shows that z is checked as well as x.
    EXPECT_TRUE(world.IsPointInsideWorld({127.0f, 0.0f, -128.0f}));
    EXPECT_FALSE(world.IsPointInsideWorld({128.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(world.IsPointInsideWorld({0.0f, 0.0f, 300.0f}));
}

// What the cursor promises, a right click sends: the squads' default command comes from their
// states, and the proxy groups the squads by it.
TEST_F(GameCursorWorldTest, ARightClickSendsWhatTheCursorShows)
{
    class Submitted final : public CommandInterface
    {
    public:
        void DoCommand(std::unique_ptr<WorldCommand> command) override
        {
            commands.push_back(std::move(command));
        }
        // Keeps the orders in the sequence the proxy sent them, so the test can inspect count and
        // receivers.
        std::vector<std::unique_ptr<WorldCommand>> commands;
    };
    Submitted submitted;
    CommandProxy proxy(local, submitted);
    // The controller is asked directly here, without the cursor in between, and has to give the
    // same code the cursor world reports for this squad on open ground.
    EXPECT_EQ(GetSquadDefaultCommand(*ours->GetController(), nullptr, {30.0f, 0.0f, 30.0f}),
              uint32_t{kCursorCmdSquadMove});
    EXPECT_EQ(GetSquadDefaultCommand(*fixed->GetController(), nullptr, {30.0f, 0.0f, 30.0f}), 0u);
    // A selection is made of entities, one from each squad; the proxy goes from these to their
    // squads, and so the receiver checked below is a squad id.
    const std::vector<const Entity*> selection = {
        sim.world.GetEntityFromID(ours->GetMemberIDs()[0]),
        sim.world.GetEntityFromID(fixed->GetMemberIDs()[0])};
    Target ground;
    ground.SetPosition({30.0f, 0.0f, 30.0f});
    EXPECT_EQ(proxy.IssueDefaultAction(selection, ground, local, false), 0);
    ASSERT_EQ(submitted.commands.size(), 1u) << "the squad that cannot move gets nothing";
    ASSERT_EQ(submitted.commands[0]->GetReceiverCount(), 1u);
    EXPECT_EQ(submitted.commands[0]->GetReceivers()[0].id, ours->GetID());
}

TEST_F(GameCursorWorldTest, TheClassifierAsksTheGameWorld)
{
    const GameCursorWorld world(sim.world, local);
    struct Case
    {
        const char* name;
        Squad* squad;
        // The hovered entity's id (0 for none), a flag and the ground position, in that order.
        CursorTarget target;
        int32_t cursorClass;
        int32_t command;
    };
    // The rows vary one thing at a time where they can. The first and last share the ground point
    // and differ in the owner, which costs the enemy squad its command; the third lies at x = 200,
    // beyond the edge at 128, with a squad that has no command to offer.
    const Case cases[] = {
        {"ground inside the world",
         ours,
         {0, true, {30.0f, 0.0f, 30.0f}},
         kCursorNothing,
         kCursorCmdSquadMove},
        {"an enemy",
         ours,
         {enemy, true, {10.0f, 0.0f, 0.0f}},
         kCursorAttack,
         kCursorCmdSquadAttack},
        {"outside, with no command",
         fixed,
         {0, true, {200.0f, 0.0f, 0.0f}},
         kCursorMoveOutside,
         kCursorCmdNone},
        {"an enemy squad is not ours",
         theirs,
         {0, true, {30.0f, 0.0f, 30.0f}},
         kCursorNothing,
         kCursorCmdNone},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new classifier per row, because Submit returns what was computed earlier and a
        // left-over answer would hide the expected kCursorUnknown.
        CursorClassifier classifier;
        const std::vector<uint32_t> selected = test.squad->GetMemberIDs();
        const uint32_t squads[] = {test.squad->GetID()};
        // Submit hands in the question and returns the answer so far. Nothing has been computed
        // yet, hence unknown; Compute then asks the world, and the same question submitted again
        // below returns the finished class.
        EXPECT_EQ(classifier.Submit(test.target, selected, squads, {}), kCursorUnknown);
        classifier.Compute(world);
        EXPECT_EQ(classifier.GetClass(), test.cursorClass);
        EXPECT_EQ(classifier.GetCommandCode(), test.command);
        EXPECT_EQ(classifier.Submit(test.target, selected, squads, {}), test.cursorClass);
    }
}
}  // namespace

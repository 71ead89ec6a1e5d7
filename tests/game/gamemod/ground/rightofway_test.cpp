// The right of way on open ground: a big mover sends the units on its route ahead beside its line
// and those where it stands out of a circle, slows down for an enemy, leaves alone a unit already
// evacuating for a higher priority, and clears its way while it runs out of control; and the
// pathfinding plane action that moves units between planes while it runs.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/outofcontrolaction.h"
#include "game/gamemod/simulation/actions/setpathfindingplaneactioninfo.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/rightofway.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/states/stateevacuate.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/states/stateoutofcontrol.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;
using simtest::kEnemy;
using simtest::kPlayerA;

// Fixture for the right of way on a map without obstacles. gtest builds a new one for every test,
// so units, evacuations and recorded events never carry over. Most tests call RightOfWay directly
// and look at the evacuation state of the units in the way, often without a step in between, so
// that those units are still where they were spawned.
class RightOfWayTest : public ::testing::Test
{
protected:
    // The 128 x 128 cells of 1 m lie around the origin, world -64..64, so a coordinate ending in
    // .5 is the centre of a cell. The tests place their units on such centres.
    RightOfWayTest() : ground(128, 128)
    {
        ground.Generate();
        // The tests call the right of way from outside a step, so the world's random numbers have
        // to be unlocked here as they would be inside one.
        ground.sim.world.UnLockRandom();
        // The first argument is the footprint in cells: 5 makes the truck a big mover with
        // right-of-way priority 3, 1 makes the soldier one that gives way. The second is the top
        // speed in m/s.
        truck = ground.Mover(5, 4.0f, 50.0f, 50.0f);
        soldier = ground.Mover(1, 3.0f);
    }
    // The big mover at (x, z) heading +x, on its way to (x + 40, z) for a couple of ticks.
    Entity* MovingTruck(float x, float z)
    {
        Entity* mover = ground.Unit(truck, x, z);
        mover->SetHeading({1.0f, 0.0f, 0.0f});
        EXPECT_TRUE(GroundWorld::Ground(*mover).RequestMoveFull(
            GroundWorld::At(x + 40.0f, z), 0.0f, 1, 1.0f, 0, {0.0f, 0.0f}, -1, false));
        // The steps let the request turn into a route that can be sampled. The mover has already
        // left x by then, so callers measure from its GetPosition() and not from the x they passed
        // in.
        ground.Step(2);
        return mover;
    }
    // Spawns through the simulation so that the owner can be chosen, friend or enemy. The unit
    // then has to be added to pathfinding by hand.
    Entity* Soldier(float x, float z, uint32_t owner = kPlayerA)
    {
        Entity* unit = ground.sim.Spawn(soldier, owner, x, z);
        unit->GetController()->OnAddToPathfinding();
        return unit;
    }
    // The evacuation under way, or null both when the unit has no such state and when the state is
    // there but not active. Null therefore reads as "was not asked to step aside" in the tests.
    static StateEvacuate* EvacuationOf(const Entity& entity)
    {
        auto* state = dynamic_cast<StateEvacuate*>(entity.GetController()->QIState(ESID_Evacuate));
        return state != nullptr && state->IsActive() ? state : nullptr;
    }
    // The entity must carry the moving extension, because the result of the cast is dereferenced
    // directly.
    static const MovingExt& Moving(const Entity& entity)
    {
        return *dynamic_cast<const MovingExt*>(entity.GetController()->QI(EXTID_Moving));
    }

    GroundWorld ground;
    // Both blueprints are borrowed pointers, filled in by the constructor and not released here.
    const PropertyBagGroup* truck = nullptr;
    const PropertyBagGroup* soldier = nullptr;
};

// Checks the pure geometry with exact numbers; nobody is pushed and no step runs.
TEST_F(RightOfWayTest, TheDestinationsBesideTheLineAndOutsideTheCircle)
{
    Entity* unit = Soldier(10.5f, 0.5f);
    const Math::Vector3f& half = unit->GetSize();
    // Half the diagonal of the unit's box: at this distance from a line the box stays off it
    // whichever way the unit is turned.
    const float r = std::sqrt(half.x * half.x + half.z * half.z);
    struct Case
    {
        const char* what;
        Math::Vector2f start;
        Math::Vector2f direction;
        float x;
        float z;
    };
    // On the line (g = 0 keeps the normal's sign): r + extra to the normal's side, 2 forward;
    // 1 m off the line to -z: the rest of the way to that side; no direction: straight away.
    const Case cases[] = {
        {"on the line", {0.5f, 0.5f}, {1.0f, 0.0f}, 12.5f, 0.5f + r + 2.0f},
        {"off the line", {0.5f, 1.5f}, {1.0f, 0.0f}, 12.5f, 0.5f - (r + 2.0f - 1.0f)},
        {"no direction", {0.5f, 0.5f}, {0.0f, 0.0f}, 10.5f + r + 2.0f, 0.5f},
    };
    // With extra = 2, the second case has its line at z = 1.5 and the unit at 0.5, so 1 m of the r
    // + 2 is already covered and z ends at 1.5 - (r + 2). In the third the way from the start to
    // the unit is +x, so the unit goes r + 2 further along x and keeps its z.
    for (const Case& c : cases)
    {
        const Math::Vector3f to = RightOfWay::PointBesideLine(c.start, *unit, c.direction, 2.0f);
        EXPECT_NEAR(to.x, c.x, 1e-4f) << c.what;
        EXPECT_NEAR(to.z, c.z, 1e-4f) << c.what;
    }
    // The circle's centre is the unit's own position, which gives no direction to leave in; the
    // fallback is +z, by the radius 4 plus r.
    const Math::Vector3f out = RightOfWay::PointOutsideCircle(*unit, {10.5f, 0.5f}, 4.0f);
    EXPECT_NEAR(out.x, 10.5f, 1e-4f) << "standing on the centre: (0, 1)";
    EXPECT_NEAR(out.z, 0.5f + r + 4.0f, 1e-4f);
    EXPECT_EQ(RightOfWay::EntityFootprintCells(*unit), 2) << "at least 2";
}

TEST_F(RightOfWayTest, ABigMoverSendsTheUnitOnItsRouteBesideItsLineAndSlowsForAnEnemy)
{
    Entity* mover = MovingTruck(-20.5f, 0.5f);
    ASSERT_EQ(RightOfWay::GetRightOfWayPriority(*mover), 3) << "a footprint of 5";
    RightOfWay::RouteAhead ahead;
    ASSERT_TRUE(RightOfWay::SampleRouteAhead(*mover, ahead));
    ASSERT_GE(ahead.route.size(), 2u);
    const float lookAhead = RightOfWay::LookAheadDistance(*mover);
    EXPECT_GE(lookAhead, 8.0f) << "2 s at 4 m/s";
    float length = 0.0f;
    for (size_t i = 1; i < ahead.route.size(); ++i)
    {
        const Math::Vector2f leg = ahead.route[i] - ahead.route[i - 1];
        length += std::sqrt(Math::Dot(leg, leg));
    }
    // The ordered move is 40 m long, so the sampled route ends because of the look-ahead distance
    // and not because the goal was reached.
    EXPECT_NEAR(length, lookAhead, 1e-3f) << "the route is cut at the look-ahead distance";

    // Measured from where the mover is now, after its two ticks. The friend stands exactly on the
    // line, 4 m ahead and so inside the look-ahead of at least 8 m.
    const float ahead4 = mover->GetPosition().x + 4.0f;
    Entity* friendUnit = Soldier(ahead4, 0.5f);
    Entity* far = Soldier(mover->GetPosition().x + 30.0f, 0.5f);
    const size_t pushes = ground.sim.events.Count(RightOfWay::kGameEventEntityPushed);
    RightOfWay::DoRightOfWay(*mover);
    const StateEvacuate* evacuation = EvacuationOf(*friendUnit);
    ASSERT_NE(evacuation, nullptr) << "asked to step aside";
    EXPECT_EQ(evacuation->GetPriority(), 3);
    // 2.5 m is half of the footprint of 5 cells, so the target lies outside the strip the truck
    // drives through.
    EXPECT_GT(std::fabs(evacuation->GetTarget().GetPosition().z - 0.5f), 2.5f) << "beside the line";
    EXPECT_EQ(EvacuationOf(*far), nullptr) << "beyond the look-ahead distance";
    // Exactly one event more: the friend is reported once and the far unit not at all.
    EXPECT_EQ(ground.sim.events.Count(RightOfWay::kGameEventEntityPushed), pushes + 1);
    EXPECT_EQ(Moving(*mover).GetRowSlowTicks(), 0u) << "a friend does not slow it down";

    // No step has run since the first call, so the friend is still on the route. The enemy is the
    // one thing added, and the slow-down going from 0 to 8 ticks is due to it.
    Entity* enemy = Soldier(ahead4 + 2.0f, 0.5f, kEnemy);
    RightOfWay::DoRightOfWay(*mover);
    EXPECT_NE(EvacuationOf(*enemy), nullptr);
    EXPECT_EQ(Moving(*mover).GetRowSlowTicks(), 8u) << "an enemy in the way slows it for 8 ticks";
}

// The units on the route are asked to step aside in the order the route meets them, whatever
// their ids.
TEST_F(RightOfWayTest, UnitsOnTheRouteArePushedInTheOrderTheRouteMeetsThem)
{
    // Both soldiers stand within the look-ahead of at least 8 m, at 7 m and 3 m, so one call has
    // to push the two of them.
    Entity* mover = MovingTruck(-20.5f, 0.5f);
    const float x = mover->GetPosition().x;
    Entity* farther = Soldier(x + 7.0f, 0.5f);
    Entity* nearer = Soldier(x + 3.0f, 0.5f);
    // The farther unit is spawned first to get the lower id. An order by id would then give the
    // reverse of the order by distance, and the final comparison can tell the two apart.
    ASSERT_LT(farther->GetID(), nearer->GetID());
    const size_t before = ground.sim.events.events.size();
    RightOfWay::DoRightOfWay(*mover);
    std::vector<uint32_t> pushed;
    // Other events may be recorded as well, so the list is filtered by id. The value of a push
    // event is the id of the unit that was pushed.
    for (size_t i = before; i < ground.sim.events.events.size(); ++i)
    {
        if (ground.sim.events.events[i].id == RightOfWay::kGameEventEntityPushed)
        {
            pushed.push_back(ground.sim.events.events[i].value);
        }
    }
    EXPECT_EQ(pushed, (std::vector<uint32_t>{nearer->GetID(), farther->GetID()}));
}

TEST_F(RightOfWayTest, AStandingMoverClearsItsFootprintAndAHigherEvacuationIsKept)
{
    // This truck gets no order, so there is no route ahead of it and its own position is what has
    // to be cleared.
    Entity* mover = ground.Unit(truck, 0.5f, 0.5f);
    Entity* under = Soldier(1.5f, 0.5f);
    RightOfWay::DoRightOfWay(*mover);
    const StateEvacuate* evacuation = EvacuationOf(*under);
    ASSERT_NE(evacuation, nullptr) << "its own position is a stop point";
    const Math::Vector3f to = evacuation->GetTarget().GetPosition();
    EXPECT_GT(std::hypot(to.x - 0.5f, to.z - 0.5f), 3.0f) << "out of a circle around it";

    // An evacuation of a higher priority is neither redirected nor replaced.
    Entity* busy = Soldier(0.5f, 1.5f);
    // Priority 50 against the truck's 3. The unit stands 1 m from the truck's centre, where it
    // would otherwise be asked to leave just as the soldier before it was.
    RightOfWay::IssueMoveAside({30.5f, 0.0f, 30.5f}, *busy, 50, nullptr);
    ASSERT_NE(EvacuationOf(*busy), nullptr);
    RightOfWay::DoRightOfWay(*mover);
    EXPECT_EQ(EvacuationOf(*busy)->GetPriority(), 50);
    // The target is still the point given above, to within 1 m; a redirected unit would have one
    // close to the truck.
    EXPECT_NEAR(EvacuationOf(*busy)->GetTarget().GetPosition().x, 30.5f, 1.0f);
}

TEST_F(RightOfWayTest, ABuildingSiteIsClearedOfFriendsAndAnEnemyOnItBlocksIt)
{
    // A building of 5 cells across at (20.5, 20.5); the circle its site is cleared out of has
    // the half diagonal of its footprint box + 3.
    const PropertyBagGroup* building = truck;
    // The site is described by a blueprint and a transform alone. No building is spawned, and the
    // truck's blueprint serves for its footprint of 5.
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation({20.5f, 0.0f, 20.5f});
    const Player* owner = ground.sim.world.GetPlayerFromID(kPlayerA);
    // With nobody on the site the answer is kSiteClear; kSiteCleared below means that units were
    // there and have been asked to go.
    EXPECT_EQ(RightOfWay::ClearBuildingSite(*building, transform, owner), RightOfWay::kSiteClear);

    Entity* friendOn = Soldier(20.5f, 21.5f);
    Entity* friendBeside = Soldier(19.5f, 20.5f);
    // 10 m from the centre, beyond the circle of about 7.1 m, so this unit has to be left alone.
    Entity* outside = Soldier(30.5f, 20.5f);
    EXPECT_EQ(RightOfWay::ClearBuildingSite(*building, transform, owner), RightOfWay::kSiteCleared);
    for (const Entity* pushed : {friendOn, friendBeside})
    {
        const StateEvacuate* evacuation = EvacuationOf(*pushed);
        ASSERT_NE(evacuation, nullptr);
        EXPECT_EQ(evacuation->GetPriority(), RightOfWay::kBuildingSitePriority);
        const Math::Vector3f to = evacuation->GetTarget().GetPosition();
        // 3 + 2.9 * sqrt(2) is about 7.10 m, the radius of the circle, so the targets have to lie
        // outside it.
        EXPECT_GT(std::hypot(to.x - 20.5f, to.z - 20.5f), 3.0f + 2.9f * std::sqrt(2.0f));
    }
    EXPECT_EQ(EvacuationOf(*outside), nullptr);

    // An enemy on the site will not leave for this player: nobody is asked.
    Entity* enemy = Soldier(21.5f, 19.5f, kEnemy);
    // A friend 1.4 m from the centre, who would be asked to leave if the enemy did not block the
    // site.
    Entity* late = Soldier(21.5f, 21.5f);
    EXPECT_EQ(RightOfWay::ClearBuildingSite(*building, transform, owner), RightOfWay::kSiteBlocked);
    EXPECT_EQ(EvacuationOf(*enemy), nullptr);
    EXPECT_EQ(EvacuationOf(*late), nullptr);
}

// Here the push comes from the out-of-control state during a step, not from a direct call. The
// blueprint is built by hand because the vehicle needs health and extreme death data besides its
// movement.
TEST_F(RightOfWayTest, AVehicleOutOfControlPushesTheUnitsOnItsRun)
{
    // A vehicle of footprint 5 (right-of-way priority 3) at 5 m/s turning 1 rad/s.
    const PropertyBagGroup* runner = ground.sim.blueprints.Make(
        "ebps\\big_runner", {"moving_ext", "health_ext", "extreme_death_ext"});
    ground.sim.blueprints.SetValue(runner, "moving_ext", "speed_max", 5.0f);
    ground.sim.blueprints.SetValue(runner, "moving_ext", "rotation_rate", 1.0f);
    // At 50 m/s² the top speed of 5 m/s takes 0.1 s to reach, and 5 m/s with 1 rad/s gives an arc
    // of 5 m radius.
    ground.sim.blueprints.SetValue(runner, "moving_ext", "acceleration", 50.0f);
    // Make returns a const group, while the typed bags below have to be added to it before the
    // vehicle is spawned.
    auto& group = const_cast<PropertyBagGroup&>(*runner);
    auto box = std::make_unique<EntityExtInfo>();
    // Half extents: 2.4 gives a box 4.8 m across, which takes up 5 cells.
    box->simBoxX = 2.4f;
    box->simBoxZ = 2.4f;
    group.AddBag(EntityExtInfo::kKey, std::move(box));
    auto health = std::make_unique<HealthExtInfo>();
    health->hitpoints = 100.0f;
    // The maximum hit points are read through the blueprint access: both carry them.
    ground.sim.blueprints.SetValue(runner, "health_ext", "hitpoints", health->hitpoints);
    group.AddBag(HealthExtInfo::kKey, std::move(health));
    auto death = std::make_unique<ExtremeDeathExtInfo>();
    death->hasCustomOOCInfo = true;
    group.AddBag(ExtremeDeathExtInfo::kKey, std::move(death));
    Entity* vehicle = ground.Unit(runner, -30.5f, 0.5f);
    vehicle->SetHeading({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(GroundWorld::Ground(*vehicle).RequestMoveFull(GroundWorld::At(10.0f, 0.5f), 0.0f, 1,
                                                              1.0f, 0, {0.0f, 0.0f}, -1, false));
    // The vehicle has to be under way before it loses control, so that it has a run on which to
    // push somebody.
    ground.Step(3);
    Target self;
    self.SetEntity(*vehicle);
    // The vehicle is both owner and target of the action. The state is expected to be active at
    // once, before another step.
    OutOfControlAction().Execute(ConstOwnerPointer(vehicle), self, DefaultActionExecuteContext());
    auto* state = dynamic_cast<StateOutOfControl*>(
        vehicle->GetController()->QIState(StateOutOfControl::kStateID));
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->IsActive());
    ASSERT_FALSE(state->IsForceDeath());
    // A unit ahead of it on its arc, within the look-ahead distance.
    RightOfWay::RouteAhead ahead;
    // Sampled after control was lost, so the points follow the run of the vehicle and no longer
    // the ordered move.
    ASSERT_TRUE(RightOfWay::SampleRouteAhead(*vehicle, ahead));
    ASSERT_GE(ahead.route.size(), 2u);
    const Math::Vector2f& next = ahead.route.back();
    // Snaps the last sampled point to the centre of its cell: -24.3 becomes floor(-24.3) + 0.5 =
    // -24.5. The y of the 2D point is the world's z.
    Entity* inTheWay = Soldier(std::floor(next.x) + 0.5f, std::floor(next.y) + 0.5f);
    ground.Step();
    EXPECT_NE(EvacuationOf(*inTheWay), nullptr) << "the out-of-control update clears the way";
}

// Goes the whole way from a packed move command through the world to the unit's states, with no
// direct call to RightOfWay.
TEST_F(RightOfWayTest, AnOrderedMoveClearsTheWayOnlyForAUnitThatDoesNotGiveWay)
{
    // A truck (footprint 5: movement class 3) and a soldier (class 1), each ordered east past
    // a soldier standing two metres ahead of its front.
    struct Case
    {
        const char* what;
        const PropertyBagGroup* blueprint;
        bool pushes;
    };
    const Case cases[] = {{"truck", truck, true}, {"soldier", soldier, false}};
    // The two cases run in lanes 20 m apart, z = -40.5 and -20.5, so the truck of the first cannot
    // disturb the soldiers of the second.
    float z = -40.5f;
    for (const Case& c : cases)
    {
        Entity* mover = ground.Unit(c.blueprint, -20.5f, z);
        mover->SetHeading({1.0f, 0.0f, 0.0f});
        // GetSize() holds half extents, so adding its x puts the soldier's centre 2 m past the
        // mover's front whatever the mover's size.
        Entity* inTheWay = Soldier(-20.5f + mover->GetSize().x + 2.0f, z);
        WorldCommand order(CMD_Move, WorldCommand::PT_Immediate, kPlayerA);
        order.AddReceiver(WorldCommandReceiver::RT_Entity, mover->GetID());
        ASSERT_TRUE(PackMoveTarget(order, InitMoveTarget(GroundWorld::At(20.5f, z))));
        ground.sim.world.DoCommand(order);
        ground.Step(3);
        EXPECT_EQ(EvacuationOf(*inTheWay) != nullptr, c.pushes) << c.what;
        z += 20.0f;
    }
}

TEST_F(RightOfWayTest, ThePathfindingPlaneActionMovesUnitsBetweenPlanesWhileItRuns)
{
    // Builds the action's info the way game data does: the keys are placed in a small attribute
    // text, parsed, and loaded from the table "plane".
    auto read = [](const std::string& keys)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse(
            "attrib 1\nplane = <actions\\ability\\set_pathfinding_plane_action> {" + keys + "}\n",
            tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\planes");
        attributes.EnterTable("plane");
        auto info = std::make_unique<SetPathfindingPlaneActionInfo>();
        info->Load(attributes);
        return info;
    };
    // The layer mask expected while the action runs and after it has stopped. The planes are bits:
    // underground 1, above ground 2, flying 4. Starting from 2, "set" to flying gives 4, "add"
    // underground gives 2 | 1 = 3, and "remove" above ground leaves 0. Unknown names change
    // nothing, and stopping brings back 2.
    struct Case
    {
        const char* keys;
        uint32_t running;
        uint32_t stopped;
    };
    // Starting on the above-ground plane (2).
    const Case cases[] = {
        {"plane = \"Flying\", behavior = \"set\"", 4u, 2u},
        {"plane = \"underground\", behavior = \"add\"", 3u, 2u},
        {"plane = \"aboveground\", behavior = \"remove\"", 0u, 2u},
        {"plane = \"nowhere\", behavior = \"sideways\"", 2u, 2u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        Entity* unit = Soldier(0.5f, 0.5f);
        const GroundDynamics& dynamics = GroundWorld::Ground(*unit);
        ASSERT_EQ(dynamics.GetLayer(0).GetEntry(0).layerMask, 2u);
        Target target;
        target.SetEntity(*unit);
        // The info is a temporary that is destroyed at the end of this statement, so the action
        // runs and stops after its info is gone.
        std::unique_ptr<Action> running =
            read(c.keys)->Execute(ConstOwnerPointer(unit), target, DefaultActionExecuteContext());
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(dynamics.GetLayer(0).GetEntry(0).layerMask, c.running);
        EXPECT_TRUE(running->Update());
        running->Stop();
        EXPECT_EQ(dynamics.GetLayer(0).GetEntry(0).layerMask, c.stopped);
        // Frees the cell for the unit of the next case, which is spawned at the same place. The
        // dynamics reference must not be used after this.
        ground.sim.world.DeleteEntity(unit->GetID());
    }
}
}  // namespace

// Fidget moves: who may fidget, the chance draw ('SFGT') and the side search ('GFGT') with the
// exact draws each case makes (the control log of the synchronised stream against a table of
// tags), the side order, and the cover comparison.
#include "game/gamemod/simulation/states/fidgetmoves.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statecreatorregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

namespace
{
// The id under which Activate asks an entity's controller for its idle state.
constexpr int32_t kEntityStateIdle = 2;
// Cover ranks count downwards in strength, so the largest integer ranks behind any listed cover.
constexpr int32_t kUnlisted = std::numeric_limits<int32_t>::max();

// Its one internal state never asks for a transition, so once activated it stays current until
// something else changes the state.
class PlainState : public BaseState
{
public:
    explicit PlainState(int32_t id) : BaseState(id, "Plain")
    {
        AddInternalState(
            0, 0, IK_Plain, [](const Event&) { return NO_TRANSITION; }, "Run");
    }
};

// A weapon that is on cooldown. Only setup and teardown can be set, because a value above zero in
// either has to rule out the fidget before the chance is drawn.
class Weapon : public WeaponRecord
{
public:
    int32_t GetWeaponState() const override { return WS_Cooldown; }
    bool IsEnabled() const override { return true; }
    int32_t GetSetupDuration() const override { return setup; }
    int32_t GetTeardownDuration() const override { return teardown; }
    float GetSetupRotationRate() const override { return 0.0f; }
    bool IsMelee() const override { return false; }
    bool CanMeleeBuildings() const override { return false; }
    float GetDamageHp() const override { return 1.0f; }
    bool IgnoresRelationship() const override { return false; }
    int32_t TestAttack(const Target&) const override { return AT_CanAttack; }
    bool IsPositionInArc(const Math::Vector3f&) const override { return true; }
    bool AcceptsTarget(const Entity&) const override { return true; }
    int32_t setup = 0;
    int32_t teardown = 0;
};

// The control log a stream shows after drawing these tags, in order.
std::pair<uint32_t, uint32_t> Logged(const std::vector<const char*>& tags)
{
    // A separate manager logs the expected tags, so the comparison needs no CRC constants written
    // into the tests. The CRC covers which tags were drawn and the count covers how many; an empty
    // list gives the pair of an untouched log.
    SimManager expected;
    expected.EnableControlLogging();
    for (const char* tag : tags)
    {
        FourLetterID id;
        // EXPECT and not ASSERT, because the asserting macros can only be used in functions that
        // return void.
        EXPECT_TRUE(FourLetterID::FromString(tag, id)) << tag;
        expected.LogControl(id);
    }
    return {expected.GetControlCRC(), expected.GetControlCount()};
}

// Sets up two blueprints that differ only in can_fidget, so a different answer for them comes down
// to that value. A test spawns its units with Member, brings them into a state with Activate,
// calls StartLog once the setup is done, and then compares Log with Logged to prove exactly which
// draws were made.
class FidgetMovesTest : public ::testing::Test
{
protected:
    // The combat creator has to be gone before a squad is spawned. Activate adds a plain state
    // only where the controller has none of that id, and would otherwise start the real fight.
    void SetUp() override
    {
        // A plain state stands in for the squad's fight (Activate).
        StateCreatorRegistry::UnregisterStateCreator(GetSquadStateCreator(SSID_Combat));
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 32.0f);
        soldier = sim.blueprints.Make("soldier", {"posture_ext", "moving_ext"});
        sim.blueprints.SetValue(soldier, "posture_ext", "can_fidget", 1.0f);
        sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 4.0f);
        stiff = sim.blueprints.Make("stiff", {"posture_ext", "moving_ext"});
        sim.blueprints.SetValue(stiff, "moving_ext", "speed_max", 4.0f);
        // This distance fixes the two spots in the search test: from x 0.5 they lie at 0.5 + 2 =
        // 2.5 and 0.5 - 2 = -1.5.
        sim.blueprints.SetTuning("sim_animator_info", "fidget_distance_stand", 2.0f);
        line = sim.SquadBlueprint("line");
        sim.world.UnLockRandom();
    }
    Entity& Member(const PropertyBagGroup* blueprint, float x, float z)
    {
        // A squad of one, so the front member is the entity that was asked for. The heading is set
        // to +Z because the search for a spot goes to the right and left of it, and the expected
        // positions rely on that direction.
        Squad* squad = sim.SpawnSquad(line, blueprint, simtest::kPlayerA, 1, x, z);
        Entity& entity = *GetSquadMembers(squad, true).front();
        entity.SetHeading({0.0f, 0.0f, 1.0f});
        return entity;
    }
    // Runs the controller's state of that id (StateIdle for the entity idle id), or a plain
    // one added for it.
    static void Activate(ControllerBase& controller, int32_t id)
    {
        // Looked up first so that no second state is added under an id the controller already has,
        // including a plain one from an earlier call.
        BaseState* state = controller.QIState(id);
        if (state == nullptr)
        {
            state = new PlainState(id);
            controller.AddState(state, true);
        }
        controller.GetStateProcessor().ChangeStateNow(state, nullptr);
    }
    // Draws from here on are logged.
    void StartLog()
    {
        sim.world.EnableControlLogging();
        // Resetting to zero discards what spawning may have logged, so that the log compares equal
        // to that of a fresh manager. Call this after the units are placed.
        sim.world.RestoreControlLog(0, 0);
    }
    std::pair<uint32_t, uint32_t> Log() const
    {
        return {sim.world.GetControlCRC(), sim.world.GetControlCount()};
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* stiff = nullptr;
    const PropertyBagGroup* line = nullptr;
};

TEST_F(FidgetMovesTest, OnlyAMobileSquadMemberWithPostureDataThatMayFidget)
{
    EXPECT_TRUE(CanEntityFidget(Member(soldier, 0.5f, 0.5f)));
    EXPECT_FALSE(CanEntityFidget(Member(stiff, 4.5f, 0.5f)));  // no "can_fidget"
    EXPECT_FALSE(CanEntityFidget(*sim.Spawn(soldier, simtest::kPlayerA, 8.5f, 0.5f)));  // no squad
    Entity& held = Member(soldier, 12.5f, 0.5f);
    // This member is built like the first one, which may fidget, so the hold capability alone
    // turns the answer. The cast relies on the blueprint having moving_ext.
    static_cast<MovingExt*>(held.GetController()->QI(EXTID_Moving))
        ->SetCapability(MovingExt::CAP_InHold);
    EXPECT_FALSE(CanEntityFidget(held));
}

// The conditions are met one after another and the weapon is put right last, so each refusal has a
// single cause. The order matters: a later condition could not be told apart if an earlier one
// still failed.
TEST_F(FidgetMovesTest, TheChanceIsDrawnOnlyForAnIdleMemberOfASquadInCombat)
{
    Entity& entity = Member(soldier, 0.5f, 0.5f);
    Weapon weapon;
    StartLog();
    EXPECT_FALSE(ShouldFidgetNow(entity, weapon));  // not idle: no draw
    Activate(*entity.GetController(), kEntityStateIdle);
    EXPECT_FALSE(ShouldFidgetNow(entity, weapon));  // the squad not in combat: no draw
    Activate(*GetEntitySquad(entity)->GetController(), kSquadStateCombat);
    weapon.setup = 1;
    EXPECT_FALSE(ShouldFidgetNow(entity, weapon));  // a set-up weapon: no draw
    weapon.setup = 0;
    weapon.teardown = 2;
    EXPECT_FALSE(ShouldFidgetNow(entity, weapon));
    weapon.teardown = 0;
    // Checked after the four refusals together. A draw made before any of the conditions was
    // tested would show up here and would shift the synchronised stream.
    EXPECT_EQ(Log(), Logged({}));
    EXPECT_FALSE(ShouldFidgetNow(entity, weapon));  // chance 0: drawn, never fidgets
    sim.blueprints.SetTuning("pathfinding", "chance_to_fidget_on_cooldown", 1.0f);
    EXPECT_TRUE(ShouldFidgetNow(entity, weapon));
    // Two tags for two calls: the draw is made at chance 0 as well as at chance 1, so the tuning
    // value does not change how many draws are used.
    EXPECT_EQ(Log(), Logged({"SFGT", "SFGT"}));
}

TEST_F(FidgetMovesTest, TheDrawnSideIsTriedFirstThenTheOther)
{
    Entity& entity = Member(soldier, 0.5f, 0.5f);
    StartLog();
    std::vector<std::pair<bool, float>> found;
    // Eight calls so that both sides turn up. The check at the end depends on the sequence of the
    // stream, so a change to its seed or to earlier draws could leave one side out.
    for (int i = 0; i < 8; ++i)
    {
        bool right = false;
        Math::Vector2f at;
        ASSERT_TRUE(FindFidgetPosition(entity, right, at));
        // Facing +Z, the right-hand spot lies 2 along +X.
        EXPECT_FLOAT_EQ(at.x, right ? 2.5f : -1.5f);
        // The position is flat: its y holds the world's z, which stays at 0.5 because the step
        // goes sideways.
        EXPECT_FLOAT_EQ(at.y, 0.5f);
        found.emplace_back(right, at.x);
    }
    // One tag for each of the eight calls; trying the second side must not cost another draw. Keep
    // the list as long as the loop.
    EXPECT_EQ(Log(), Logged({"GFGT", "GFGT", "GFGT", "GFGT", "GFGT", "GFGT", "GFGT", "GFGT"}));
    bool sawRight = false;
    bool sawLeft = false;
    for (const auto& [right, x] : found)
    {
        (right ? sawRight : sawLeft) = true;
    }
    EXPECT_TRUE(sawRight && sawLeft);

    // A wall of units on the left: every draw ends on the right.
    for (int z = -3; z <= 3; ++z)
    {
        sim.Spawn(stiff, simtest::kPlayerA, -1.5f, static_cast<float>(z) + 0.5f);
    }
    for (int i = 0; i < 6; ++i)
    {
        bool right = false;
        Math::Vector2f at;
        ASSERT_TRUE(FindFidgetPosition(entity, right, at));
        // The flag reports the side that was found, not the one drawn, so it is true even when the
        // draw said left and the search had to move on.
        EXPECT_TRUE(right);
        EXPECT_FLOAT_EQ(at.x, 2.5f);
    }
}

TEST_F(FidgetMovesTest, NoPostureOrNoHeadingGivesNoSpotAndDrawsNothing)
{
    Entity& facing = Member(soldier, 0.5f, 0.5f);
    // Without a direction there is no right or left to search.
    facing.SetHeading({0.0f, 0.0f, 0.0f});
    Entity& unsure = Member(soldier, 6.5f, 0.5f);
    auto* posture = static_cast<PostureExt*>(unsure.GetController()->QI(EXTID_Posture));
    posture->SetOverride(PostureExt::Stopped, PostureExt::NoPosture, 0.0f, PostureExt::NoPace);
    // Makes sure the override took effect; otherwise the refusal below could have some other
    // cause.
    ASSERT_EQ(posture->GetPosture(), PostureExt::NoPosture);
    StartLog();
    for (const Entity* entity : {&facing, &unsure})
    {
        // Start values that a search would be likely to change. Finding them intact shows that a
        // failed search leaves its outputs alone.
        bool right = true;
        Math::Vector2f at{7.0f, 7.0f};
        EXPECT_FALSE(FindFidgetPosition(*entity, right, at));
        EXPECT_EQ(at.x, 7.0f);
        EXPECT_TRUE(right);
    }
    // Both refusals come before the draw, so units that cannot fidget do not move the synchronised
    // stream.
    EXPECT_EQ(Log(), Logged({}));
}

TEST(FidgetCover, TheCandidateMustBeNoWeaker)
{
    // A lower rank is stronger, and a candidate passes when its rank is not above the current one.
    // From 1 to 0 is a gain and passes, 1 to 1 is a tie and passes, 0 to 1 is a loss and fails.
    // Unlisted cover gives way to rank 3 but does not replace it, and two unlisted ranks tie.
    const struct
    {
        int32_t current;
        int32_t candidate;
        bool accepted;
    } kCases[] = {
        {1, 0, true},         {1, 1, true},          {0, 1, false},
        {kUnlisted, 3, true}, {3, kUnlisted, false}, {kUnlisted, kUnlisted, true},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(IsCoverAtLeastAsStrong(c.current, c.candidate), c.accepted)
            << c.current << " " << c.candidate;
    }
}
}  // namespace

/*
 * Checks how a description of the pointer and the selection becomes a cursor class, and how that
 * class becomes a cursor key. The description is stored by RefreshQuery or by Submit, Compute then
 * asks the world about it and sets the class, and Submit answers with that class while the
 * description stays the same. A fake world gives the answers from plain sets and maps that each
 * test fills in, and notes some of the questions. Tables cover the single rules, and the other
 * tests walk through the order of calls.
 */
#include "game/gamemodui/cursorclassifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/gamemodui/uikeys.h"

namespace
{
// Squad and entity ids lie in separate ranges, so one passed in place of the other finds nothing
// in the fake world. Zero is used for no squad or no entity.
constexpr uint32_t kSquadA = 100;
constexpr uint32_t kSquadB = 101;
constexpr uint32_t kMemberA = 1;
constexpr uint32_t kMemberB = 2;
constexpr uint32_t kHovered = 50;

// Equal text gives an equal key, so tests can compare a stored cursor with a fresh Key("ab_good").
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// A small world: two squads of one member each, one hoverable entity.
struct FakeWorld : CursorWorld
{
    // Erasing an id here, or a squad from the map below, is how a test makes something vanish
    // after it has been described.
    std::set<uint32_t> entities{kMemberA, kMemberB, kHovered};
    std::map<uint32_t, std::vector<uint32_t>> members{{kSquadA, {kMemberA}}, {kSquadB, {kMemberB}}};
    bool survival = false;
    uint32_t hero = 0;
    bool canTakeDrop = true;
    bool controls = true;
    // The two commands are fixed answers. What is hovered or selected does not change them, so a
    // test picks the command itself and checks what the classifier makes of it.
    int32_t squadCommand = kCursorCmdNone;
    int32_t entityCommand = kCursorCmdNone;
    bool inside = true;
    // Being in a set means yes, with one exception: holdRefused lists the squads that may not
    // enter a hold, so an empty set lets everyone in. Capturing takes two sets, capturers for the
    // ability and captureAllowed for the point in question.
    std::set<uint32_t> melee, directFire, strategic, holds, drops, capturers, captureAllowed,
        holdRefused, validTargets, conscious;
    CursorCover cover = CursorCover::None;
    bool coverByEntity = false;
    std::map<uint32_t, CursorAbility> abilities;
    std::map<uint32_t, Dictionary::Key> directCursors;
    // Mutable because the const queries below write to them, which lets a test see what was asked.
    mutable std::vector<uint32_t> lastSquads;
    // The start value is no id used here and differs from 0, so a question asked with 0 can be
    // told from one never asked.
    mutable uint32_t lastAbilityTarget = ~0u;

    bool EntityExists(uint32_t id) const override { return entities.count(id) != 0; }
    bool SquadExists(uint32_t id) const override { return members.count(id) != 0; }
    // An unknown squad gives an empty list, the same answer as a known squad without members.
    std::vector<uint32_t> SquadMembers(uint32_t squad) const override
    {
        const auto it = members.find(squad);
        return it != members.end() ? it->second : std::vector<uint32_t>{};
    }
    bool IsSurvivalGame() const override { return survival; }
    uint32_t LocalHeroSquad() const override { return hero; }
    bool CanLocalPlayerTakeDrop(uint32_t) const override { return canTakeDrop; }
    // One flag answers for any list, including an empty one, so control of single squads cannot be
    // mixed in these tests.
    bool LocalPlayerControlsAllSquads(std::span<const uint32_t>) const override { return controls; }
    bool LocalPlayerControlsAllEntities(std::span<const uint32_t>) const override
    {
        return controls;
    }
    int32_t SquadDefaultCommand(std::span<const uint32_t> squads, uint32_t,
                                const Math::Vector3f*) const override
    {
        // The span belongs to the caller, so its ids are copied for the test to read after the
        // call.
        lastSquads.assign(squads.begin(), squads.end());
        return squadCommand;
    }
    int32_t EntityDefaultCommand(std::span<const uint32_t>, uint32_t,
                                 const Math::Vector3f*) const override
    {
        return entityCommand;
    }
    // The flag decides and not the coordinates; Ground(-5) counts as inside until a test clears
    // it.
    bool IsPointInsideWorld(const Math::Vector3f&) const override { return inside; }
    bool IsSquadInMeleeStance(uint32_t s) const override { return melee.count(s) != 0; }
    bool IsSquadInDirectFireMode(uint32_t s) const override { return directFire.count(s) != 0; }
    bool HasStrategicPoint(uint32_t e) const override { return strategic.count(e) != 0; }
    bool HasHold(uint32_t e) const override { return holds.count(e) != 0; }
    bool HasWargearDrop(uint32_t e) const override { return drops.count(e) != 0; }
    bool CanSquadCapture(uint32_t s) const override { return capturers.count(s) != 0; }
    bool CanSquadCapturePoint(uint32_t s, uint32_t) const override
    {
        return captureAllowed.count(s) != 0;
    }
    bool CanSquadEnterHold(uint32_t s, uint32_t) const override
    {
        // The inverted set: a squad can enter unless it is listed.
        return holdRefused.count(s) == 0;
    }
    CursorCover CoverAt(const Math::Vector3f&, bool& byEntity) const override
    {
        // Written on every call, with or without cover, so the caller's flag is never left as it
        // was.
        byEntity = coverByEntity;
        return cover;
    }
    bool IsValidAbilityTarget(uint32_t e) const override { return validTargets.count(e) != 0; }
    std::optional<CursorAbility> SquadTargetAbility(uint32_t squad, uint32_t target,
                                                    const Math::Vector3f&) const override
    {
        // Recorded before the lookup, so the target is known even for a squad without an ability.
        lastAbilityTarget = target;
        const auto it = abilities.find(squad);
        return it != abilities.end() ? std::optional<CursorAbility>(it->second) : std::nullopt;
    }
    bool IsAnyEntityConscious(uint32_t s) const override { return conscious.count(s) != 0; }
    std::optional<Dictionary::Key> DirectFireCursor(uint32_t e) const override
    {
        const auto it = directCursors.find(e);
        return it != directCursors.end() ? std::optional<Dictionary::Key>(it->second)
                                         : std::nullopt;
    }
};

// A pointer over bare ground; hoveredEntity keeps its default.
CursorTarget Ground(float x, float y = 0.0f, float z = 0.0f)
{
    CursorTarget t;
    t.hasGround = true;
    t.ground = Math::Vector3f{x, y, z};
    return t;
}

// Hovering an entity still carries a ground point, as the cover cases need one even with something
// under the pointer.
CursorTarget Over(uint32_t entity, float x = 1.0f)
{
    CursorTarget t = Ground(x);
    t.hoveredEntity = entity;
    return t;
}

// Stores the description, computes it and returns the class that Submit then answers.
int32_t Classify(CursorClassifier& c, const FakeWorld& world, const CursorTarget& target,
                 std::vector<uint32_t> squads, std::vector<uint32_t> loose = {})
{
    // Storing first lets the later Submit meet the description already there. It then hands back
    // what Compute found instead of taking it for a new one and answering unknown.
    c.RefreshQuery(target, {}, squads, loose);
    c.Compute(world);
    return c.Submit(target, {}, squads, loose);
}

TEST(CursorClassifierTest, StartsUnknownWithAnEmptyStoredDescription)
{
    CursorClassifier c;
    EXPECT_EQ(c.GetClass(), kCursorUnknown);
    EXPECT_EQ(c.GetCommandCode(), kCursorCmdNone);
    EXPECT_FALSE(c.GetAbilityCursor().IsValid());
    // The empty description is the stored one: submitting it answers the stored class.
    EXPECT_EQ(c.Submit(CursorTarget{}, {}, {}, {}), kCursorUnknown);
    EXPECT_EQ(c.GetQuery().checksum, ComputeCursorQueryChecksum(CursorQuery{}));
}

TEST(CursorClassifierTest, ChecksumIgnoresTheGroundWhileAnEntityIsHovered)
{
    const auto sum = [](const CursorTarget& t, std::vector<uint32_t> squads)
    {
        CursorQuery q;
        q.target = t;
        q.squads = std::move(squads);
        return ComputeCursorQueryChecksum(q);
    };
    // The points 1 and 9 differ but the entity does not, so the sums agree and a pointer sliding
    // across one entity does not start a new question. On bare ground the same two points must
    // give different sums.
    EXPECT_EQ(sum(Over(kHovered, 1.0f), {kSquadA}), sum(Over(kHovered, 9.0f), {kSquadA}));
    EXPECT_NE(sum(Ground(1.0f), {kSquadA}), sum(Ground(9.0f), {kSquadA}));
    // The ghost flag is the sole difference between the two descriptions, so it has to be part of
    // the sum.
    CursorTarget ghost = Over(kHovered);
    ghost.ghost = true;
    EXPECT_NE(sum(ghost, {kSquadA}), sum(Over(kHovered), {kSquadA}));
    EXPECT_NE(sum(Over(kHovered), {kSquadA}), sum(Over(kHovered), {kSquadB}));
    // Lists are folded in order: a squad id is not a selected id.
    CursorQuery selected;
    selected.selected = {kSquadA};
    // The other side is an empty description, which leaves the selected list as the one thing that
    // differs.
    EXPECT_NE(ComputeCursorQueryChecksum(selected), sum(CursorTarget{}, {}));
}

TEST(CursorClassifierTest, SameHoveredEntityKeepsItsClassAndFirstGroundPoint)
{
    FakeWorld world;
    world.squadCommand = kCursorCmdSquadAttack;
    CursorClassifier c;
    // The first Submit of this description stores it and has no class to give yet; Compute on the
    // next line supplies one.
    EXPECT_EQ(c.Submit(Over(kHovered, 1.0f), {}, std::vector<uint32_t>{kSquadA}, {}),
              kCursorUnknown);
    c.Compute(world);
    EXPECT_EQ(c.Submit(Over(kHovered, 7.0f), {}, std::vector<uint32_t>{kSquadA}, {}),
              kCursorAttack);
    // The second Submit came with x = 7 but matched the stored sum, so nothing was replaced.
    // Whatever Compute asks about the ground keeps using x = 1 for as long as the same entity is
    // hovered.
    EXPECT_FLOAT_EQ(c.GetQuery().target.ground.x, 1.0f);
    EXPECT_EQ(c.GetCommandCode(), kCursorCmdSquadAttack);
}

TEST(CursorClassifierTest, NewDescriptionAnswersUnknownUntilComputed)
{
    FakeWorld world;
    world.squadCommand = kCursorCmdSquadAttack;
    CursorClassifier c;
    // Leaves attack as the stored class, which the later steps build on.
    EXPECT_EQ(Classify(c, world, Over(kHovered), {kSquadA}), kCursorAttack);
    // Submit stores the new description itself: unknown.
    EXPECT_EQ(c.Submit(Ground(3.0f), {}, std::vector<uint32_t>{kSquadA}, {}), kCursorUnknown);
    // Stored earlier in the frame by RefreshQuery: the previous class until Compute.
    c.RefreshQuery(Ground(4.0f), {}, std::vector<uint32_t>{kSquadA}, {});
    // The answer is attack although the Submit two calls earlier said unknown. That unknown was
    // just its reply to a new description and did not overwrite the stored class, and RefreshQuery
    // does not touch the class either.
    EXPECT_EQ(c.Submit(Ground(4.0f), {}, std::vector<uint32_t>{kSquadA}, {}), kCursorAttack);
    // Changing the world has no effect on the answer by itself; the move over heavy cover shows
    // after the next Compute.
    world.squadCommand = kCursorCmdSquadMove;
    world.cover = CursorCover::Heavy;
    c.Compute(world);
    EXPECT_EQ(c.Submit(Ground(4.0f), {}, std::vector<uint32_t>{kSquadA}, {}), kCursorHeavyCover);
}

TEST(CursorClassifierTest, UnresolvableDescriptionGivesUnknown)
{
    struct Case
    {
        std::string name;
        std::function<void(FakeWorld&)> change;
    };
    // One way to fail for each kind of id in the description: squad, hovered entity and loose
    // entity. Any one of them is enough to give up the whole description, even the loose entity,
    // though the selected squad is still there.
    const std::vector<Case> cases = {
        {"selected squad died", [](FakeWorld& w) { w.members.erase(kSquadA); }},
        {"hovered entity gone", [](FakeWorld& w) { w.entities.erase(kHovered); }},
        {"loose entity gone", [](FakeWorld& w) { w.entities.erase(kMemberB); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        FakeWorld world;
        world.squadCommand = kCursorCmdSquadAbility;
        world.abilities[kSquadA] = {Key("ab_good"), Key("ab_bad")};
        world.conscious = {kSquadA};
        CursorClassifier c;
        // A full result has to exist first, with a class, a command and an ability cursor, or the
        // checks below could not show that Compute clears them.
        ASSERT_EQ(Classify(c, world, Over(kHovered), {kSquadA}, {kMemberB}), kCursorAbility);
        ASSERT_TRUE(c.GetAbilityCursor().IsValid());
        test.change(world);
        // Compute runs again on the stored description without a new Submit, so the ids must be
        // looked up afresh each time.
        c.Compute(world);
        EXPECT_EQ(c.GetClass(), kCursorUnknown);
        EXPECT_EQ(c.GetCommandCode(), kCursorCmdNone);
        EXPECT_FALSE(c.GetAbilityCursor().IsValid());
        EXPECT_EQ(CursorKeyForClass(c.GetClass(), c), GetUIKeys().cursorDefault);
    }
}

TEST(CursorClassifierTest, SquadRuleTable)
{
    // A setup changes just what its rule needs. Cases that do not set squadCommand run with the
    // attack command from the loop below.
    struct Case
    {
        std::string name;
        std::function<void(FakeWorld&)> setup;
        CursorTarget target;
        std::vector<uint32_t> squads;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"melee stance, one squad",
         [](FakeWorld& w) { w.melee = {kSquadA}; },
         Over(kHovered),
         {kSquadA},
         kCursorMeleeAttack},
        {"melee stance, two squads",
         [](FakeWorld& w) {
             // Both squads are in melee stance and the cursor is still the plain attack: the melee
             // one needs a single squad.
             w.melee = {kSquadA, kSquadB};
         },
         Over(kHovered),
         {kSquadA, kSquadB},
         kCursorAttack},
        {"no command outside the world",
         [](FakeWorld& w)
         {
             // Without a command the place decides: outside the world shows the move-outside
             // class, and inside, as in the next case, shows nothing.
             w.squadCommand = kCursorCmdNone;
             w.inside = false;
         },
         Ground(-5.0f),
         {kSquadA},
         kCursorMoveOutside},
        {"no command inside the world",
         [](FakeWorld& w) { w.squadCommand = kCursorCmdNone; },
         Ground(2.0f),
         {kSquadA},
         kCursorNothing},
        {"build",
         [](FakeWorld& w) { w.squadCommand = kCursorCmdSquadBuild; },
         Over(kHovered),
         {kSquadA},
         kCursorBuild},
        {"capture command",
         [](FakeWorld& w) { w.squadCommand = kCursorCmdSquadCapture; },
         Over(kHovered),
         {kSquadA},
         kCursorCapture},
        {"load",
         [](FakeWorld& w) { w.squadCommand = kCursorCmdSquadLoad; },
         Over(kHovered),
         {kSquadA},
         kCursorGarrison},
        {"unknown command",
         [](FakeWorld& w) { w.squadCommand = 77; },
         Over(kHovered),
         {kSquadA},
         kCursorNothing},
        {"capture refused",
         [](FakeWorld& w)
         {
             // The squad is able to capture but is not allowed this point, and no other squad can
             // step in, so the refusal shows.
             w.squadCommand = kCursorCmdSquadMove;
             w.strategic = {kHovered};
             w.capturers = {kSquadA};
         },
         Over(kHovered),
         {kSquadA},
         kCursorCaptureRefused},
        {"second squad may capture",
         [](FakeWorld& w)
         {
             // Squad A is refused and squad B is allowed, and one allowed squad is enough for the
             // capture cursor.
             w.squadCommand = kCursorCmdSquadMove;
             w.strategic = {kHovered};
             w.capturers = {kSquadA, kSquadB};
             w.captureAllowed = {kSquadB};
         },
         Over(kHovered),
         {kSquadA, kSquadB},
         kCursorCapture},
        {"no squad able to capture falls to cover",
         [](FakeWorld& w)
         {
             // With capturers empty the strategic point plays no part, neither as capture nor as
             // refusal, and the move goes on to the cover rule.
             w.squadCommand = kCursorCmdSquadMove;
             w.strategic = {kHovered};
             w.cover = CursorCover::Light;
             w.coverByEntity = false;
         },
         Over(kHovered),
         {kSquadA},
         kCursorLightCover},
        {"hold refused",
         [](FakeWorld& w)
         {
             // Squad A could enter and squad B could not, and the result is a refusal. This is the
             // reverse of capturing, where one willing squad wins.
             w.squadCommand = kCursorCmdSquadMove;
             w.holds = {kHovered};
             w.holdRefused = {kSquadB};
         },
         Over(kHovered),
         {kSquadA, kSquadB},
         kCursorGarrisonRefused},
        {"drop on move",
         [](FakeWorld& w)
         {
             // A plain move turns into a pickup when the hovered entity is a drop, without the
             // pickup command.
             w.squadCommand = kCursorCmdSquadMove;
             w.drops = {kHovered};
         },
         Over(kHovered),
         {kSquadA},
         kCursorPickup},
        {"pickup refused in survival",
         [](FakeWorld& w)
         {
             // No squad is passed, so the hero squad A acts in its place. The player may not take
             // the drop, and the class for that is shared with a refused capture.
             w.squadCommand = kCursorCmdSquadPickup;
             w.survival = true;
             w.hero = kSquadA;
             w.canTakeDrop = false;
         },
         Over(kHovered),
         {},
         kCursorCaptureRefused},
        {"move over light terrain cover",
         [](FakeWorld& w)
         {
             w.squadCommand = kCursorCmdSquadMove;
             w.cover = CursorCover::Light;
         },
         Ground(2.0f),
         {kSquadA},
         kCursorLightCover},
        {"move over light cover of an entity",
         [](FakeWorld& w)
         {
             // Same light cover as in the case before, but coming from an entity, which has a
             // class of its own.
             w.squadCommand = kCursorCmdSquadMove;
             w.cover = CursorCover::Light;
             w.coverByEntity = true;
         },
         Ground(2.0f),
         {kSquadA},
         kCursorEntityLightCover},
        {"no command over heavy cover",
         [](FakeWorld& w)
         {
             // Cover is shown for no command as well as for a move; the attack in the next case is
             // not replaced by it.
             w.squadCommand = kCursorCmdNone;
             w.cover = CursorCover::Heavy;
         },
         Ground(2.0f),
         {kSquadA},
         kCursorHeavyCover},
        {"attack over cover keeps the attack",
         [](FakeWorld& w) { w.cover = CursorCover::Heavy; },
         Ground(2.0f),
         {kSquadA},
         kCursorAttack},
        {"move without a ground point",
         [](FakeWorld& w)
         {
             // Cover is looked up at a ground point. This target has none, so heavy cover goes
             // unused and nothing is shown.
             w.squadCommand = kCursorCmdSquadMove;
             w.cover = CursorCover::Heavy;
         },
         CursorTarget{},
         {kSquadA},
         kCursorNothing},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // World and classifier are new for each case, because a classifier carries its class and
        // cursors from one description to the next.
        FakeWorld world;
        // Set before setup runs, so that a case can override it.
        world.squadCommand = kCursorCmdSquadAttack;
        test.setup(world);
        CursorClassifier c;
        EXPECT_EQ(Classify(c, world, test.target, test.squads), test.expected);
    }
}

TEST(CursorClassifierTest, WithoutControlledSquadsLooseEntitiesAndDropsDecide)
{
    FakeWorld world;
    // With no squads passed, the loose entities are asked, and the code reported is the entity
    // command.
    world.entityCommand = kCursorCmdEntityAttack;
    CursorClassifier c;
    EXPECT_EQ(Classify(c, world, Over(kHovered), {}, {kMemberA}), kCursorAttack);
    EXPECT_EQ(c.GetCommandCode(), kCursorCmdEntityAttack);

    // A squad command coming from the entity question is not translated: the class is nothing,
    // even though the number would mean a move for squads.
    world.entityCommand = kCursorCmdSquadMove;
    EXPECT_EQ(Classify(c, world, Over(kHovered, 2.0f), {}, {kMemberB}), kCursorNothing);

    // Nothing controlled: a drop under the pointer still shows the pickup.
    world.controls = false;
    // Control is denied, so neither command is used, as the code of none confirms. The drop alone
    // leads to the pickup.
    world.drops = {kHovered};
    EXPECT_EQ(Classify(c, world, Over(kHovered), {kSquadA}), kCursorPickup);
    EXPECT_EQ(c.GetCommandCode(), kCursorCmdNone);
}

TEST(CursorClassifierTest, AbilityCursorFollowsTheFirstSquadWithAnAbility)
{
    FakeWorld world;
    world.squadCommand = kCursorCmdSquadAbility;
    // Squad A comes first in the list but has no ability, so the search must go on to squad B. The
    // pair holds the usable cursor first and the other one second.
    world.abilities[kSquadB] = {Key("ab_good"), Key("ab_bad")};
    world.validTargets = {kHovered};
    CursorClassifier c;
    ASSERT_EQ(Classify(c, world, Over(kHovered), {kSquadA, kSquadB}), kCursorAbility);
    EXPECT_EQ(c.GetAbilityCursor(), Key("ab_bad"));  // nobody conscious
    // The hovered entity is a valid target, so its id is passed on; compare the 0 expected further
    // down.
    EXPECT_EQ(world.lastAbilityTarget, kHovered);
    // Consciousness of the squad that has the ability is what switches from the second key of the
    // pair to the first.
    world.conscious = {kSquadB};
    c.Compute(world);
    EXPECT_EQ(CursorKeyForClass(c.GetClass(), c), Key("ab_good"));

    // No ability, or an invalid target: the generic ability cursor.
    world.abilities.clear();
    // With the target no longer valid the question is asked with 0 in place of the hovered id. The
    // command is still the ability one, so the class stays and the key falls back to the general
    // ability cursor.
    world.validTargets.clear();
    c.Compute(world);
    EXPECT_EQ(world.lastAbilityTarget, 0u);
    EXPECT_EQ(CursorKeyForClass(c.GetClass(), c), GetUIKeys().cursorAbility);
}

TEST(CursorClassifierTest, DirectFireHoldsUntilCompute)
{
    FakeWorld world;
    world.squadCommand = kCursorCmdSquadAttack;
    // Squad B alone is in the mode, and that outweighs both squad A and the attack command. The
    // cursor is registered for kMemberB because it belongs to an entity of the squad, not to the
    // squad.
    world.directFire = {kSquadB};
    world.directCursors[kMemberB] = Key("df_cursor");
    CursorClassifier c;
    const std::vector<uint32_t> both{kSquadA, kSquadB};
    ASSERT_EQ(Classify(c, world, Over(kHovered), both), kCursorDirectFire);
    EXPECT_EQ(CursorKeyForClass(kCursorDirectFire, c), Key("df_cursor"));
    const uint32_t stored = c.GetQuery().checksum;

    // Submit of another description keeps the stored one.
    EXPECT_EQ(c.Submit(Ground(8.0f), {}, both, {}), kCursorDirectFire);
    // In any other class Submit would have stored the new ground target and answered unknown. Here
    // it leaves both the description and the class as they were.
    EXPECT_EQ(c.GetQuery().checksum, stored);
    // RefreshQuery replaces it, and Submit still answers direct fire until Compute.
    c.RefreshQuery(Ground(8.0f), {}, both, {});
    EXPECT_NE(c.GetQuery().checksum, stored);
    EXPECT_EQ(c.Submit(Ground(8.0f), {}, both, {}), kCursorDirectFire);
    // Ending the mode in the world changes nothing until Compute runs; then the attack command
    // shows again.
    world.directFire.clear();
    c.Compute(world);
    EXPECT_EQ(c.Submit(Ground(8.0f), {}, both, {}), kCursorAttack);
    // The direct-fire cursor keeps its last value while unused.
    EXPECT_EQ(c.GetDirectFireCursor(), Key("df_cursor"));
}

TEST(CursorClassifierTest, SurvivalUsesTheHeroSquadWithoutASelection)
{
    FakeWorld world;
    world.squadCommand = kCursorCmdSquadAttack;
    // In survival an empty squad list stands for the local hero squad.
    world.survival = true;
    world.hero = kSquadB;
    CursorClassifier c;
    EXPECT_EQ(Classify(c, world, Over(kHovered), {}), kCursorAttack);
    // Confirms that the command question was asked for the hero squad and not for an empty list.
    EXPECT_EQ(world.lastSquads, std::vector<uint32_t>{kSquadB});

    // The squad still exists here but has no members; below, with hero at 0, there is no squad to
    // use at all. Both leave the description without anyone to act, so the class is unknown.
    world.members[kSquadB].clear();  // an empty hero squad does not resolve
    c.Compute(world);
    EXPECT_EQ(c.GetClass(), kCursorUnknown);
    world.hero = 0;
    c.Compute(world);
    EXPECT_EQ(c.GetClass(), kCursorUnknown);
}

TEST(CursorClassifierTest, KeyForEveryClass)
{
    const UIKeys& k = GetUIKeys();
    // Not every class has a picture of its own. Move shares the default cursor, the two light
    // cover classes share one key, and numbers outside the known classes, here -1 and 99, fall
    // back to the default.
    const std::vector<std::pair<int32_t, Dictionary::Key>> table = {
        {kCursorNothing, k.cursorDefault},
        {kCursorAttack, k.cursorAttack},
        {kCursorMeleeAttack, k.cursorMeleeAttack},
        {kCursorMove, k.cursorDefault},
        {kCursorMoveOutside, k.cursorMoveDisabled},
        {kCursorCapture, k.cursorCapture},
        {kCursorCaptureRefused, k.cursorCaptureDisabled},
        {kCursorBuild, k.cursorModalBuild},
        {kCursorLightCover, k.cursorLightCover},
        {kCursorHeavyCover, k.cursorHeavyCover},
        {kCursorEntityLightCover, k.cursorLightCover},
        {kCursorGarrison, k.cursorGarrison},
        {kCursorGarrisonRefused, k.cursorGarrisonDisabled},
        {kCursorAbility, k.cursorAbility},
        {kCursorPickup, k.cursorPickup},
        {kCursorDirectFire, k.cursorDefault},
        {kCursorUnknown, k.cursorDefault},
        {-1, k.cursorDefault},
        {99, k.cursorDefault},
    };
    // Both stored cursors are empty in a new classifier, so this covers the fallbacks: the ability
    // class gives the general ability key and direct fire gives the default.
    const CursorClassifier c;  // no ability or direct-fire cursor yet
    for (const auto& [cursorClass, key] : table)
    {
        SCOPED_TRACE(cursorClass);
        EXPECT_EQ(CursorKeyForClass(cursorClass, c), key);
    }
    // The table compares keys with keys from the same UIKeys object, so a wrong name would pass
    // there. This pins the text behind one of them.
    EXPECT_EQ(std::string(Dictionary::Instance().GetString(k.cursorLightCover)), "crsr_lc");
}
}  // namespace

// The ability-target services of the computer player: the target kinds it reads from an
// ability blueprint, the adjustment of a target to them, and the two spreads of further targets
// (their draws from the host's own generator, the world's bounds).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/target/target.h"
#include "engine/math/scalar.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/random.h"
#include "game/gamemod/ai/aiabilitytargets.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aitestsupport.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
using aitest::PlanarDistance;

// A function pointer keeps its parameter type, so a braced list such as At({7.0f, 0.0f, 7.0f})
// still converts to the helper's argument.
const auto At = &aitest::PositionTarget;

// Writes and loads one small blueprint per target kind, then gives each test a fresh world and
// computer player. Members are destroyed in reverse order, so the blueprint folder outlives the
// world and the AI.
class AbilityTargetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each row becomes one file. The "timed" row also names a position target, so only its
        // activation sets it apart from "position".
        const struct
        {
            const char* name;
            const char* activation;
            const char* target;
        } abilities[] = {
            {"position", "targeted", "position"},
            {"squad", "targeted", "squad"},
            {"entity", "targeted", "entity"},
            {"squad_entity", "targeted", "squad_entity"},
            {"preferred", "targeted", "preferred_position"},
            {"any", "targeted", "any"},
            {"timed", "timed", "position"},
        };
        for (const auto& ability : abilities)
        {
            m_blueprints.Write(std::string("Ability/") + ability.name + ".attr",
                               std::string("ability_bag = { activation = \"") + ability.activation +
                                   "\", squad_caster = \"squad\", targeted = { target = \"" +
                                   ability.target + "\", range = 30 } }\n");
        }
        // The files must all be written before this load. A failure here is fatal, so the test
        // body does not run with blueprints missing.
        ASSERT_TRUE(m_blueprints.Load());
        // The area is centred on the origin: 256 across gives coordinates from -128 to 128, from
        // which the scatter test derives its limit.
        m_world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    }

    // The path is the file's path without its extension, in lower case and with a backslash:
    // "Ability/squad.attr" is found as "ability\squad".
    static const PropertyBagGroup* Ability(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(std::string("ability\\") + name);
    }

    testsupport::BlueprintFolder m_blueprints;
    ModWorld m_world;
    AIPlayer m_ai;
};

TEST_F(AbilityTargetsTest, FlagsFollowTheTargetKindsOfTargetedAbilities)
{
    const AIAbilityTargetHints both{true, true};
    struct Case
    {
        const char* ability;
        const AIAbilityTargetHints* hints;
        uint8_t flags;
    };
    const Case cases[] = {
        {"position", nullptr, ATF_Position},
        {"squad", nullptr, ATF_EnemySquads},
        {"entity", nullptr, ATF_Entities},
        {"squad_entity", nullptr, ATF_Squads},
        {"preferred", nullptr, ATF_AimAtPosition | ATF_Entities | ATF_Position},
        {"any", nullptr, ATF_EnemySquads | ATF_Squads | ATF_Entities | ATF_Position},
        // The AI's own record adds entities and enemy squads.
        {"position", &both, ATF_Position | ATF_Entities | ATF_EnemySquads},
        // Only targeted abilities have target kinds for the AI.
        {"timed", nullptr, 0},
        {"timed", &both, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(Ability(c.ability), nullptr) << c.ability;
        EXPECT_EQ(GetAbilityTargetFlags(Ability(c.ability), c.hints), c.flags) << c.ability;
    }
    // Hints only add to the flags of a targeted ability; without an ability they yield nothing by
    // themselves.
    EXPECT_EQ(GetAbilityTargetFlags(nullptr, &both), 0);
}

TEST_F(AbilityTargetsTest, TargetsTheAbilityDoesNotTakeBecomePositions)
{
    // The height of 1 is deliberate in effect: the position comparison below would fail if the
    // conversion dropped y.
    Entity* entity = m_world.CreateEntity(nullptr, Player::InvalidID, {5.0f, 1.0f, 6.0f});
    ASSERT_NE(entity, nullptr);
    Target onEntity;
    onEntity.SetEntity(*entity);
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* ability;
        const Target* target;
        uint8_t kind;
    };
    // The expected kind depends on ability and target together. The "timed" row has no target
    // flags at all, yet an entity still becomes its position.
    const Case cases[] = {
        {"entity", &onEntity, Target::TK_Entity},
        {"squad_entity", &onEntity, Target::TK_Entity},
        {"position", &onEntity, Target::TK_Position},
        {"squad", &onEntity, Target::TK_Position},
        // Aimed at positions: even an accepted kind goes as its position.
        {"preferred", &onEntity, Target::TK_Position},
        {"timed", &onEntity, Target::TK_Position},
        // Kinds without a place are kept by an ability that takes them, else emptied.
        {"position", &direction, Target::TK_Direction},
        {"preferred", &direction, Target::TK_None},
    };
    for (const Case& c : cases)
    {
        const Target adjusted = AdjustAbilityTarget(Ability(c.ability), *c.target);
        EXPECT_EQ(adjusted.GetKind(), c.kind) << c.ability;
        if (adjusted.GetKind() == Target::TK_Position)
        {
            EXPECT_EQ(adjusted.GetPosition(), entity->GetPosition()) << c.ability;
        }
    }
}

TEST_F(AbilityTargetsTest, ScatteredTargetsLieInTheBandAroundTheCentreInsideTheWorld)
{
    struct Case
    {
        Math::Vector3f centre;
        float minRadius;
        float maxRadius;
        uint32_t count;
    };
    // In the third row x can reach 125 + 30 = 155 and must be clamped, while z stays within 30 of
    // zero.
    const Case cases[] = {
        {{0.0f, 3.0f, 0.0f}, 10.0f, 10.0f, 5},  // one circle
        {{20.0f, 1.0f, -30.0f}, 4.0f, 12.0f, 3},
        {{125.0f, 2.0f, 0.0f}, 30.0f, 30.0f, 5},  // partly outside: clamped
        {{0.0f, 0.0f, 0.0f}, 5.0f, 5.0f, 1},      // one target: nothing scattered
    };
    // Half the play area less a margin of half a metre: 127.5.
    const float limit = 128.0f - 0.5f;
    for (const Case& c : cases)
    {
        AICommand::TargetList targets{};
        targets[0] = At({7.0f, 0.0f, 7.0f});
        // Copied before the call, so the copy replays the draws the call is about to make. It is
        // taken anew for each case because the host's generator moves on between them.
        Random expected = m_ai.GetRandom();
        ScatterTargetsNearPosition(c.count, targets, c.maxRadius, m_ai, c.centre, c.minRadius);
        EXPECT_EQ(targets[0].GetPosition(), Math::Vector3f(7.0f, 0.0f, 7.0f)) << "first kept";
        for (size_t i = 1; i < targets.size(); ++i)
        {
            // Slots from the count onwards must stay empty and use no draws, so this skips them
            // before the copy is advanced.
            if (i >= c.count)
            {
                EXPECT_EQ(targets[i].GetKind(), Target::TK_None) << i;
                continue;
            }
            ASSERT_EQ(targets[i].GetKind(), Target::TK_Position) << i;
            const Math::Vector3f at = targets[i].GetPosition();
            EXPECT_EQ(at.y, c.centre.y);
            EXPECT_LE(std::fabs(at.x), limit);
            EXPECT_LE(std::fabs(at.z), limit);
            // u1 gives the radius, then u2 the angle, from the host's own generator.
            const float u1 = expected.GetUnitInclusive();
            // Two separate statements fix the order of the draws; inside one expression the
            // compiler could evaluate them either way round.
            const float u2 = expected.GetUnitInclusive();
            // With a band of 4 to 12, u1 = 0.5 gives 4 + 0.5 * 8 = 8. When both radii are equal u1
            // has no effect, but its draw is still consumed.
            const float radius = c.minRadius + u1 * (c.maxRadius - c.minRadius);
            float x = c.centre.x + radius * Numbrel::Cos(u2 * Math::kTwoPi);
            // The sine is subtracted, so a quarter turn (u2 = 0.25) at radius 10 around z = 0
            // lands at z = -10.
            const float z = c.centre.z - radius * Numbrel::Sin(u2 * Math::kTwoPi);
            x = std::fmin(std::fmax(x, -limit), limit);
            EXPECT_FLOAT_EQ(at.x, x) << i;
            EXPECT_FLOAT_EQ(at.z, z) << i;
            // A clamped point lies nearer the centre than the radius, and a wide band has no
            // single distance, so both are left out.
            if (std::fabs(x) < limit && c.minRadius == c.maxRadius)
            {
                EXPECT_NEAR(PlanarDistance(at, c.centre), c.minRadius, 1e-3f) << i;
            }
        }
    }
}

TEST_F(AbilityTargetsTest, JitterMovesEachFurtherTargetOneMetreAndLeavesTheFirst)
{
    Entity* entity = m_world.CreateEntity(nullptr, Player::InvalidID, {-4.0f, 0.0f, 9.0f});
    ASSERT_NE(entity, nullptr);
    AICommand::TargetList targets{};
    targets[0] = At({1.0f, 0.0f, 1.0f});
    targets[1] = At({10.0f, 2.0f, 10.0f});
    targets[2].SetEntity(*entity);
    AICommand::TargetList out{};
    out[0] = At({50.0f, 0.0f, 50.0f});
    Random expected = m_ai.GetRandom();
    // The call changes both lists: entities in the input are replaced by positions, and the moved
    // points go to the output.
    JitterTargets(targets, 3, m_ai, out);
    EXPECT_EQ(out[0].GetPosition(), Math::Vector3f(50.0f, 0.0f, 50.0f)) << "first not written";
    EXPECT_EQ(targets[2].GetKind(), Target::TK_Position) << "an entity becomes its position";
    for (size_t i = 1; i < 3; ++i)
    {
        // One draw per target here, against two in the scatter, because the distance is fixed at
        // one metre.
        const float angle = expected.GetUnitInclusive() * Math::kTwoPi;
        // Read after the call, when slot 2 already holds the entity's position (-4, 0, 9).
        const Math::Vector3f from = targets[i].GetPosition();
        const Math::Vector3f to = out[i].GetPosition();
        EXPECT_FLOAT_EQ(to.x, from.x + Numbrel::Cos(angle)) << i;
        EXPECT_FLOAT_EQ(to.z, from.z - Numbrel::Sin(angle)) << i;
        EXPECT_EQ(to.y, from.y) << i;
    }
    EXPECT_EQ(out[3].GetKind(), Target::TK_None);

    AICommand::TargetList untouched{};
    // The input still holds a target in slot 1, so it is the count of 1 that keeps the output
    // empty.
    JitterTargets(targets, 1, m_ai, untouched);
    EXPECT_EQ(untouched[1].GetKind(), Target::TK_None) << "one target: nothing";
}
}  // namespace

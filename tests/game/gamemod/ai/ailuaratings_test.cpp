// The "AIUtil" rating functions over the sample blueprints: a squad blueprint's tuning values
// (and zeros for one the tuning does not list), the players' sums and comparisons (0 without a
// statistics record, zeros for a team without players), the gain of a purchase (never below
// 1), and a blueprint's rating with a weapon item.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "shared/velloc/binding/luabind.h"
#include "support/sampleblueprints.h"

namespace
{
// With AFL2_SOURCE_DIR set to /src this gives /src/data/GameAssets/Data. Without the variable the
// path is relative, so the tests then have to be run from the source root.
std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// Looks in the global manager, so the sample blueprints have to be loaded before the first call.
const PropertyBagGroup* Blueprint(const char* name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

// No host AI is started here: the fixture registers the library in a Lua state of its own, over a
// world that holds two players and no squads. The players and blueprints reach the scripts as the
// globals me, enemy, line, mortar and keep.
class AIRatingScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_blueprints.IsLoaded());
        ASSERT_TRUE(RegisterAIUtil(m_state));
        // Offset 0 becomes "me" on team 1 and offset 1 "enemy" on team 2; the team numbers in the
        // comparisons below rest on this.
        for (const uint32_t offset : {0u, 1u})
        {
            ASSERT_TRUE(
                m_world.AddPlayer(std::make_unique<ModPlayer>(Player::Base_PlayerID + offset)));
            // The world took over the player through the unique_ptr, so the pointer has to be
            // fetched from it again.
            Player* player = m_world.GetPlayerFromID(Player::Base_PlayerID + offset);
            m_world.GetAlliance().SetPlayerTeam(player, static_cast<int32_t>(offset + 1));
            // Set picks its conversion from the type of the argument, so the cast selects the one
            // for const Player*.
            Set(offset == 0 ? "me" : "enemy", static_cast<const Player*>(player));
        }
        Set("line", Blueprint("sbps\\vendrake\\ember_line"));
        Set("mortar", Blueprint("sbps\\vendrake\\ember_mortar_team"));
        Set("keep", Blueprint("ebps\\vendrake\\ashkeep"));
    }
    // Runs while m_state still exists, since members are destroyed only after TearDown.
    void TearDown() override { m_state.DeRegisterLibrary(AIUtilLibrary::kName); }

    // Push leaves the converted value on top of the Lua stack and lua_setglobal takes it off
    // again, so the stack ends as it began.
    template <class T>
    void Set(const char* name, const T& value)
    {
        LuaBinding::ParmTraits<T>::Push(value, m_state.GetState());
        lua_setglobal(m_state.GetState(), name);
    }
    double Eval(const std::string& expression)
    {
        EXPECT_TRUE(m_state.RunString(("result = " + expression).c_str(), false))
            << expression << ": " << m_state.GetLastError();
        double value = -1.0;
        EXPECT_TRUE(m_state.GetNumber("result", value)) << expression;
        return value;
    }

    // Members are destroyed in reverse order: the Lua state goes first, then the world, and the
    // blueprints that both refer to go last.
    testsupport::SampleBlueprints m_blueprints{SampleData(), true};
    ModWorld m_world;
    Velloc m_state{"AIRatingScriptTest", true};
};

TEST_F(AIRatingScriptTest, SquadBlueprintsGiveTheirTuningValues)
{
    struct Case
    {
        const char* expression;
        double value;
    };
    // ember_line: class ratings 1, 0.5, 0.2, 0.3; anti-class ratings 1.5, 0.75, 0.1, 0.2.
    const Case cases[] = {
        {"SquadStats_GetClass(line)", 0.0},
        {"SquadStats_GetPrimaryClassRating(line)", 1.0},
        {"SquadStats_GetClassRating(line, 1)", 0.5},
        {"SquadStats_GetAntiClassRating(line, 0)", 1.5},
        {"SquadStats_GetClassRating(line, 11)", 0.0},
        {"SquadStats_GetAntiClassRating(line, 4000000000)", 0.0},
        {"SquadStats_GetClass(keep)", 0.0},  // not a squad: the tuning does not list it
        {"SquadStats_GetPrimaryClassRating(keep)", 0.0},
        {"SquadStats_GetPop(me, line, 7)", 0.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(static_cast<float>(Eval(c.expression)), static_cast<float>(c.value))
            << c.expression;
    }
    // Ticks and cost are matters of the content, so they are only required to be above zero.
    EXPECT_GT(Eval("SquadStats_GetBuildTicks(me, line)"), 0.0);
    EXPECT_GT(Eval("SquadStats_GetCost(me, line).requisition"), 0.0);
}

TEST_F(AIRatingScriptTest, PlayersWithoutRecordsGiveZeroAndPurchasesAtLeastOne)
{
    // Has to be asked before the shared statistics are acquired below, because the zeros come from
    // there being no record.
    const char* players[] = {
        "PlayerStats_GetTotalClassRatingSum(me)",
        "PlayerStats_GetTotalSquadAntiClassRatingSum(me)",
        "PlayerStats_GetTotalHistoryClassRatingSum(me)",
        "PlayerStats_ComparePlayerCombatRatingDiff(me, enemy)",
        "PlayerStats_EvaluateSquadPurchaseCombatRatingDiff(line, me, 2)",
    };
    for (const char* expression : players)
    {
        EXPECT_EQ(Eval(expression), 0.0) << expression << ": no statistics";
    }
    // Paired with Unacquire at the end. The checks in between are not fatal, so a failed one still
    // gets there and the statistics do not stay on for the next test.
    AISharedStatistics::Acquire(m_world);
    AISharedStatistics::Get()->Update(true);
    // Two teams without squads: zero ratings, an even ratio.
    EXPECT_EQ(Eval("PlayerStats_CompareTeamCombatRatingDiff(1, 2)"), 0.0);
    // Nobody was put on team 77, so its ratings are zeros. A difference between equals is 0, but a
    // ratio between them is 1, even where both sides are zero.
    EXPECT_EQ(Eval("PlayerStats_CompareTeamCombatRatingPercentageDiff(1, 77)"), 1.0);
    EXPECT_EQ(Eval("PlayerStats_ComparePlayerCombatRatingPercentageDiff(me, enemy)"), 1.0);
    // Against no enemy a line squad gains its strength 2 plus 2.55 x 2 x 0.001; a squad the
    // tuning does not list gains nothing, which counts as 1.
    EXPECT_FLOAT_EQ(
        static_cast<float>(Eval("PlayerStats_EvaluateSquadPurchaseCombatRatingDiff(line, me, 2)")),
        2.0f + 2.55f * 2.0f * 0.001f);
    // The same function gave 0 for a purchase before the statistics existed; with them in place,
    // the lower bound of 1 applies.
    EXPECT_EQ(Eval("PlayerStats_EvaluateSquadPurchaseCombatRatingDiff(keep, me, 2)"), 1.0);
    AISharedStatistics::Unacquire();
}

TEST(AIClassRatingWargear, AWeaponItemAddsItsFirstWeaponsDamage)
{
    const testsupport::SampleBlueprints blueprints(SampleData(), true);
    ASSERT_TRUE(blueprints.IsLoaded());
    const PropertyBagGroup& line = *Blueprint("sbps\\vendrake\\ember_line");
    // The rating from the tuning is the baseline: without wargear the computed rating must have
    // the same ranged damage, for a single member.
    const AIClassRating tuned = AIClassRating::FromSquadBlueprint(line);
    const AIClassRating bare = ComputeWargearClassRating(line, {}, nullptr);
    EXPECT_EQ(bare.rangedDamage, tuned.rangedDamage);
    EXPECT_EQ(bare.members, 1);
    const PropertyBagGroup* blade = Blueprint("wargear\\wargear\\ember_blade");
    ASSERT_NE(blade, nullptr);
    // The weapon is asked for as the line squad carries it, and index 0 is the one weapon whose
    // damage the item adds.
    const PropertyBagGroup* glaive = RequireWargear(*blade)->GetWeapon(&line, 0);
    ASSERT_NE(glaive, nullptr);
    const AIClassRating::Vector damage = ComputeWeaponDamageVector(glaive, 1.0f);
    const AIClassRating armed = ComputeWargearClassRating(line, {blade}, nullptr);
    // The weapon's damage is added to the ranged values whatever its type, and to the melee values
    // only if it is a melee weapon.
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        EXPECT_FLOAT_EQ(armed.rangedDamage[i], tuned.rangedDamage[i] + damage[i]) << i;
        EXPECT_FLOAT_EQ(armed.meleeDamage[i],
                        tuned.meleeDamage[i] + (IsWeaponMelee(glaive) ? damage[i] : 0.0f))
            << i;
    }
    // Without this the loop would prove nothing: with zero damage its sums would hold even if the
    // blade were ignored.
    EXPECT_GT(damage[0], 0.0f);
    EXPECT_EQ(armed.durability, tuned.durability);
}
}  // namespace

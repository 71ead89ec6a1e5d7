// The AI's class rating: sums that never fall below zero, the strength with its inspiration
// bonus capped at a half, and a squad blueprint's fixed rating and primary armour type from the
// AI tuning.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "support/tempfolder.h"

namespace
{
// Ratings hold one value per armour type plus plain counters. Add and Subtract work slot by slot,
// and the strength is computed from the result on demand.
TEST(AIClassRating, SumsFloorAtZeroAndInspirationAddsAtMostHalf)
{
    AIClassRating a;
    a.durability[0] = 10.0f;
    a.durability[3] = 2.0f;
    a.rangedDamage[1] = 4.0f;
    a.members = 1;
    a.melee = 1;
    AIClassRating b;
    b.durability[0] = 15.0f;
    b.rangedDamage[1] = 1.0f;
    b.members = 3;
    b.regeneration = 2.0f;

    // Both operations change the object they are called on, so each works on a copy and a stays
    // intact for the strength cases below.
    AIClassRating sum = a;
    sum.Add(b);
    EXPECT_EQ(sum.durability[0], 25.0f);
    EXPECT_EQ(sum.members, 4);
    EXPECT_EQ(sum.GetTotalRangedDamage(), 5.0f);
    AIClassRating rest = a;
    rest.Subtract(b);
    // Each slot is floored on its own: 10 - 15 gives 0 and the missing 5 is not taken from slot 3,
    // which keeps its 2. The member count is floored the same way, 1 - 3 giving 0.
    EXPECT_EQ(rest.durability[0], 0.0f) << "floored";
    EXPECT_EQ(rest.durability[3], 2.0f);
    EXPECT_EQ(rest.rangedDamage[1], 3.0f);
    EXPECT_EQ(rest.members, 0);
    EXPECT_EQ(rest.regeneration, 0.0f);
    EXPECT_EQ(rest.melee, 1);
    rest.Clear();
    EXPECT_EQ(rest.GetStrength(), 0.0f);

    // Strength: the durability sum times 1 + min(0.025 x inspiration x members, 0.5).
    struct Case
    {
        int32_t inspiration;
        int32_t members;
        float strength;
    };
    // The base is 10 + 2 = 12. Inspiration 2 with 4 members adds 0.025 x 8 = 0.2, so 14.4; 10 with
    // 2 reaches the cap of 0.5 exactly, so 18; 40 with 40 would add 40 and is held at the same 18.
    for (const Case& c :
         {Case{0, 4, 12.0f}, Case{2, 4, 14.4f}, Case{10, 2, 18.0f}, Case{40, 40, 18.0f}})
    {
        AIClassRating rating = a;
        rating.inspiration = c.inspiration;
        rating.members = c.members;
        EXPECT_FLOAT_EQ(rating.GetStrength(), c.strength) << c.inspiration << " x " << c.members;
        EXPECT_EQ(rating.Total(), rating.GetStrength());
    }
}

// Covers a fully rated squad, a tie between two armour types, an entry without ratings and a squad
// the tuning doesn't name.
TEST(AIClassRating, ASquadBlueprintsRatingComesFromTheTuning)
{
    // The order of this list fixes the slots used below: infantry is 0, vehicle 1 and hero 2.
    const simtest::ScopedFamilies families(
        "AIRatingFamilies", "attrib 1\ntype_armour = { \"infantry\", \"vehicle\", \"hero\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    testsupport::BlueprintFolder folder;
    folder.Write("SBPs/line.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("SBPs/tank.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("SBPs/even.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("SBPs/bare.attr", "squad_loadout_ext = { unit_list = {} }");
    // A raw string, so the squad paths keep their single backslash. The class rating fills
    // durability, the anti-class rating the ranged damage and its melee variant the melee damage.
    folder.Write("ai_tuning/ai.attr", R"(ai_tuning_bag = {
    squad_class_ratings = {
        { squad = "sbps\line", class_rating = { infantry = 30, vehicle = 5 },
          anti_class_rating = { vehicle = 2 }, anti_class_rating_melee = { infantry = 1 },
          combat_attributes = { regen_rate = 3, suppresses = true, inspiration = true } },
        { squad = "sbps\tank", class_rating = { vehicle = 80, hero = 80 } },
        { squad = "sbps\even" },
    },
})");
    folder.Load();
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    const AIClassRating line = AIClassRating::FromSquadBlueprint(*groups.GetGroup("sbps\\line"));
    EXPECT_EQ(line.durability[0], 30.0f);
    EXPECT_EQ(line.durability[1], 5.0f);
    EXPECT_EQ(line.rangedDamage[1], 2.0f);
    EXPECT_EQ(line.meleeDamage[0], 1.0f);
    EXPECT_EQ(line.regeneration, 3.0f);
    // The yes/no attributes become counts of 1, so that adding up ratings gives the number of
    // squads with each ability.
    EXPECT_EQ(line.suppressing, 1);
    EXPECT_EQ(line.inspiration, 1);
    EXPECT_EQ(line.melee, 0);
    EXPECT_EQ(line.members, 1);
    const AIClassRating bare = AIClassRating::FromSquadBlueprint(*groups.GetGroup("sbps\\bare"));
    EXPECT_EQ(bare.members, 0) << "not in the tuning: all zero";
    EXPECT_EQ(bare.GetStrength(), 0.0f);

    struct Case
    {
        const char* squad;
        uint32_t primary;
    };
    // The tank has 80 in slots 1 and 2, and the lower one wins. With all slots zero the answer is
    // 0 as well, so a result of 0 doesn't prove that the squad has a rating.
    for (const Case& c : {Case{"sbps\\line", 0}, Case{"sbps\\tank", 1}, Case{"sbps\\even", 0},
                          Case{"sbps\\bare", 0}})
    {
        EXPECT_EQ(GetPrimaryArmourType(*groups.GetGroup(c.squad)), c.primary)
            << c.squad << ": the largest, the lowest index on ties";
    }
}
}  // namespace

namespace
{
// Melee damage is four times the ranged damage, so a squad that switches from shooting to melee
// shows up in the expected numbers.
AIClassRating Side(float durability, float damage, int32_t members)
{
    AIClassRating rating;
    rating.durability[0] = durability;
    rating.rangedDamage[0] = damage;
    rating.meleeDamage[0] = 4.0f * damage;
    rating.members = members;
    return rating;
}

// PrepareCombatSide turns a rating into the damage and durability it brings against one given
// opponent. Each row changes one influence, or the few that act together, against the free row.
TEST(AIClassRating, ASideIsPreparedForSuppressionMeleeRegenerationAndInspiration)
{
    struct Case
    {
        const char* what;
        int32_t suppressing;  // the opponent's
        int32_t disruption;
        int32_t immune;
        int32_t opponentMelee;
        float opponentRegeneration;
        int32_t inspiration;
        float damage;
        float durability;
    };
    // A side of 4 squads, durability 100 and ranged damage 8 (melee 32) on armour type 0.
    const Case cases[] = {
        {"free", 0, 0, 0, 0, 0.0f, 0, 8.0f, 100.0f},
        {"3 suppressors pin 4 squads", 3, 0, 0, 0, 0.0f, 0, 0.0f, 100.0f},
        {"one disruption cancels two", 3, 1, 0, 0, 0.0f, 0, 0.0f, 100.0f},
        {"two cancel four", 3, 2, 0, 0, 0.0f, 0, 8.0f, 100.0f},
        {"2 immune squads keep firing", 3, 0, 2, 0, 0.0f, 0, 4.0f, 100.0f},
        {"one engaged in melee", 0, 0, 0, 1, 0.0f, 0, 6.0f + 8.0f, 100.0f},
        {"the opponent regenerates", 0, 0, 0, 0, 3.0f, 0, 5.0f, 100.0f},
        {"regeneration above the damage", 0, 0, 0, 0, 9.0f, 0, 0.0f, 100.0f},
        {"inspiration 0.025 x 2 x 4", 0, 0, 0, 0, 0.0f, 2, 9.6f, 120.0f},
        {"inspiration capped at 0.5", 0, 0, 0, 0, 0.0f, 10, 12.0f, 150.0f},
    };
    for (const Case& c : cases)
    {
        AIClassRating side = Side(100.0f, 8.0f, 4);
        side.disruption = c.disruption;
        side.suppressionImmune = c.immune;
        side.inspiration = c.inspiration;
        AIClassRating opponent;
        opponent.suppressing = c.suppressing;
        opponent.melee = c.opponentMelee;
        opponent.regeneration = c.opponentRegeneration;
        const AICombatSide prepared = PrepareCombatSide(side, opponent);
        EXPECT_FLOAT_EQ(prepared.damage[0], c.damage) << c.what;
        EXPECT_FLOAT_EQ(prepared.durability[0], c.durability) << c.what;
        // Armour type 1 starts at zero, and neither bonus nor regeneration may move it away from
        // that.
        EXPECT_EQ(prepared.damage[1], 0.0f) << c.what;
    }
    // An empty side is taken as it stands.
    AIClassRating empty;
    // The member count stays 0, so there are no squads to take shares of: neither the inspiration
    // of 10 nor the 5 suppressors may change the values.
    empty.durability[2] = 5.0f;
    empty.rangedDamage[2] = 7.0f;
    empty.inspiration = 10;
    AIClassRating suppressor;
    suppressor.suppressing = 5;
    const AICombatSide prepared = PrepareCombatSide(empty, suppressor);
    EXPECT_EQ(prepared.durability[2], 5.0f);
    EXPECT_EQ(prepared.damage[2], 7.0f);
}

// A kill time is the victim's durability divided by the damage against it. The outcome is the
// durability the winner has left, negative when Y wins, and the ratio is Y's time over X's.
TEST(AIClassRating, FightsGiveTimesOutcomeAndARatioThatIsNeverNaN)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case
    {
        const char* what;
        AIClassRating x;
        AIClassRating y;
        float timeX;  // X kills Y
        float timeY;
        float outcome;
        float ratio;
    };
    // This side still deals 10 to armour type 0, but its own durability sits in slot 3, where the
    // other side's damage is zero.
    AIClassRating armoured = Side(50.0f, 10.0f, 1);
    armoured.durability[0] = 0.0f;
    armoured.durability[3] = 50.0f;  // nothing of the other side hurts armour type 3
    // First row: X needs 50 / 10 = 5 and Y needs 100 / 10 = 10. After 5 X has lost 50 of its 100,
    // so the outcome is 50 and the ratio 10 / 5 = 2. An impossible kill takes the largest float
    // instead of infinity, and two equal times, even 0 and 0, give a ratio of 1.
    const Case cases[] = {
        {"X wins in half the time", Side(100.0f, 10.0f, 1), Side(50.0f, 10.0f, 1), 5.0f, 10.0f,
         50.0f, 2.0f},
        {"two empty ratings", AIClassRating(), AIClassRating(), 0.0f, 0.0f, 0.0f, 1.0f},
        {"Y cannot be killed", Side(100.0f, 10.0f, 1), armoured, kMax, 10.0f, -50.0f, 0.0f},
        {"X cannot be killed", armoured, Side(100.0f, 10.0f, 1), 10.0f, kMax, 50.0f, kMax},
        {"neither can kill", Side(100.0f, 0.0f, 1), Side(100.0f, 0.0f, 1), kMax, kMax, 0.0f, 1.0f},
        {"Y has nothing to destroy", Side(100.0f, 10.0f, 1), Side(0.0f, 10.0f, 1), 0.0f, 10.0f,
         100.0f, kMax},
    };
    for (const Case& c : cases)
    {
        const AICombatResult fight = SimulateCombat(c.x, c.y);
        EXPECT_EQ(fight.timeXKillsY, c.timeX) << c.what;
        EXPECT_EQ(fight.timeYKillsX, c.timeY) << c.what;
        EXPECT_EQ(fight.result, c.outcome) << c.what;
        EXPECT_EQ(GetCombatOutcome(c.x, c.y), c.outcome) << c.what;
        const float ratio = GetCombatRatio(c.x, c.y);
        EXPECT_FALSE(std::isnan(ratio)) << c.what;
        // The comparison is exact, so the extremes can't come from plain division: 10 divided by
        // the largest float is tiny but not 0, and the largest float divided by 10 is not the
        // largest float.
        EXPECT_EQ(ratio, c.ratio) << c.what;
    }
    // With nothing to destroy the time is 0 even though there is no damage either; the zero
    // durability decides before the missing damage does.
    EXPECT_EQ(GetTimeToKill({}, {}), 0.0f);
}

TEST(AIClassRating, RangedDamageScalingAndDebugText)
{
    AIClassRating rating = Side(2.0f, 3.0f, 1);
    AIClassRating::Vector more{};
    more[0] = 1.0f;
    more[4] = 2.0f;
    rating.AddRangedDamage(more);
    rating.SubtractRangedDamage(more);
    // The second subtraction goes beyond what was added: slot 0 runs 3, 4, 3, 2, while slot 4 runs
    // 0, 2, 0 and then stays at 0.
    rating.SubtractRangedDamage(more);
    EXPECT_EQ(rating.rangedDamage[0], 2.0f);
    EXPECT_EQ(rating.rangedDamage[4], 0.0f) << "floored";
    rating.regeneration = 1.5f;
    rating.Scale(2.0f);
    EXPECT_EQ(rating.durability[0], 4.0f);
    EXPECT_EQ(rating.rangedDamage[0], 4.0f);
    // AddRangedDamage left the melee vector alone, so it is still 4 x 3 = 12 before the scaling.
    EXPECT_EQ(rating.meleeDamage[0], 24.0f);
    EXPECT_EQ(rating.regeneration, 1.5f) << "not scaled";
    std::string text = "> ";
    rating.AppendDebugText(text);
    // The text is appended after what the string already held, with two decimals for each of the
    // eleven slots. The melee 24 appears nowhere: AC shows the ranged damage.
    EXPECT_EQ(text,
              "> C(4.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00) \n"
              "AC(4.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00) ");
}
}  // namespace

namespace
{
// The rating has eleven slots, but the names read from the families stop at ten, so slot 10 exists
// and must stay zero.
TEST(AIClassRating, ElevenArmourTypesAreReportedAndOnlyTenRead)
{
    std::string names;
    std::string values;
    // Type i gets the value i + 1, so a shifted or skipped slot would show at once in the checks
    // below.
    for (int i = 0; i < 11; ++i)
    {
        const std::string name = "armour" + std::to_string(i);
        names += (i == 0 ? "\"" : ", \"") + name + "\"";
        values += name + " = " + std::to_string(i + 1) + ", ";
    }
    const simtest::ScopedFamilies families("AIRatingEleven",
                                           "attrib 1\ntype_armour = { " + names + " }\n");
    ASSERT_TRUE(families.IsLoaded());
    testsupport::BlueprintFolder folder;
    folder.Write("SBPs/line.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("ai_tuning/ai.attr",
                 "ai_tuning_bag = { squad_class_ratings = { { squad = "
                 "\"sbps\\line\", class_rating = { " +
                     values + "} } } }");
    const testsupport::TempFolder logs;
    const std::string log = logs.Path() + "/warnings.txt";
    // The log is opened before the load, because the load is what issues the warning, and closed
    // before the file is read back.
    ASSERT_TRUE(dbContent::OpenLog(log));
    folder.Load();
    dbContent::CloseLog();
    std::ifstream file(log);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The limit is exclusive: eleven types are already one too many.
    EXPECT_NE(text.find("Expected less than (11) armour types, found (11) from family manager."),
              std::string::npos)
        << text;
    const AIClassRating line = AIClassRating::FromSquadBlueprint(
        *PropertyBagGroupManager::Instance()->GetGroup("sbps\\line"));
    EXPECT_EQ(line.durability[9], 10.0f);
    // The tuning gives this type 11, so the zero shows that the value was left out and not that it
    // was missing from the data.
    EXPECT_EQ(line.durability[10], 0.0f) << "only the first ten are read";
}
}  // namespace

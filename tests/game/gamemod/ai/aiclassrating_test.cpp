// The AI's class rating: sums that never fall below zero, the strength with its inspiration
// bonus capped at a half, and a squad blueprint's fixed rating and primary armour type from the
// AI tuning.

#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/scopedfamilies.h"

namespace
{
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

    AIClassRating sum = a;
    sum.Add(b);
    EXPECT_EQ(sum.durability[0], 25.0f);
    EXPECT_EQ(sum.members, 4);
    EXPECT_EQ(sum.GetTotalRangedDamage(), 5.0f);
    AIClassRating rest = a;
    rest.Subtract(b);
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

TEST(AIClassRating, ASquadBlueprintsRatingComesFromTheTuning)
{
    const simtest::ScopedFamilies families(
        "AIRatingFamilies", "attrib 1\ntype_armour = { \"infantry\", \"vehicle\", \"hero\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    testsupport::BlueprintFolder folder;
    folder.Write("SBPs/line.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("SBPs/tank.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("SBPs/even.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("SBPs/bare.attr", "squad_loadout_ext = { unit_list = {} }");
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
    for (const Case& c : {Case{"sbps\\line", 0}, Case{"sbps\\tank", 1}, Case{"sbps\\even", 0},
                          Case{"sbps\\bare", 0}})
    {
        EXPECT_EQ(GetPrimaryArmourType(*groups.GetGroup(c.squad)), c.primary)
            << c.squad << ": the largest, the lowest index on ties";
    }
}
}  // namespace

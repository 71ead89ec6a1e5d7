/*
 * Checks how blueprint text becomes knockback settings: the chance per kind, the stand-up time,
 * the domino limits and the domino throw. The cases are parsed from strings in memory, so neither
 * blueprint files nor a game world are needed. Most go through Load, which returns a filled bag
 * whose fields are compared, while the type names are also passed directly to their parser. Where
 * warnings matter, a capture is made just before the call, so it counts only the messages of that
 * case.
 */
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "support/contentcapture.h"

namespace
{
// Puts the header line in front, so a case only has to give the keys it is about. The tree and the
// group are locals that end with this function, so the returned bag must not refer to either of
// them.
std::unique_ptr<KnockbackExtInfo> Load(const std::string& text)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\n" + text, tree, error)) << text;
    AttributesInterface attributes(tree, "ebps\\thrown");
    const PropertyBagGroup group("ebps\\thrown", "ebps\\thrown", 0, 1);
    auto bag = std::make_unique<KnockbackExtInfo>();
    bag->Load(attributes, group);
    return bag;
}

// The array is returned by value, because the bag it comes from is destroyed at the end of the
// statement.
std::array<float, KnockbackExtInfo::kKindCount> Read(const std::string& text)
{
    return Load(text)->chances;
}

// The chances come from the table "chance"; absent ones are 1, the others are kept within 0..1.
// Chance keys outside that table are not chances.
TEST(KnockbackExtInfo, ChancesPerKind)
{
    EXPECT_EQ(Read(""), (std::array<float, 5>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    // The array is indexed by kind: weapon is slot 1, domino slot 2 and medium weapon slot 4. A
    // chance of 0 is kept as 0 and not taken for an absent one.
    EXPECT_EQ(Read("chance = { weapon = 0.5, medium_weapon = 0.25, domino = 0 }\n"),
              (std::array<float, 5>{1.0f, 0.5f, 0.0f, 1.0f, 0.25f}));
    EXPECT_EQ(Read("weapon = 0.5\nmedium_weapon = 0.25\ndomino = 0\n"),
              (std::array<float, 5>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    const std::array<float, 5> clamped = Read("chance = { ability = 3, light_weapon = -1 }\n");
    EXPECT_EQ(clamped[KnockbackExtInfo::KK_Ability], 1.0f);
    EXPECT_EQ(clamped[KnockbackExtInfo::KK_LightWeapon], 0.0f);
    EXPECT_STREQ(KnockbackExtInfo::GetChanceKey(KnockbackExtInfo::KK_Domino), "domino");
    // The valid kinds are 0..4, so 5 and -1 are the first values past either end.
    EXPECT_EQ(KnockbackExtInfo::GetChanceKey(5), nullptr);
    EXPECT_EQ(KnockbackExtInfo::GetChanceKey(-1), nullptr);
}

// The stand-up time (0..10 s), the domino threshold (0..100) and the domino reduction
// (0..100 %, kept as the factor 1 - reduction / 100): their defaults and limits.
TEST(KnockbackExtInfo, StandUpAndDominoDefaultsAndLimits)
{
    // Ten ticks make a second, so 1.5 s gives 15, and without a key the time is 10 ticks. The
    // default factor 0 stands for a reduction of 100 percent, while 25 percent gives 1 - 0.25 =
    // 0.75. A value exactly on a limit, such as 10 s or a threshold of 0, is accepted without a
    // warning.
    struct Case
    {
        const char* text;
        int32_t standUpTicks;
        float threshold;
        float factor;
        size_t warnings;  // "..., the minimum is used" or "..., the maximum is used"
    };
    const Case cases[] = {
        {"", 10, 100.0f, 0.0f, 0},
        {"stand_up_time = 1.5", 15, 100.0f, 0.0f, 0},
        {"stand_up_time = 10", 100, 100.0f, 0.0f, 0},
        {"stand_up_time = 50", 100, 100.0f, 0.0f, 1},
        {"stand_up_time = -1", 0, 100.0f, 0.0f, 1},
        {"domino_strength_threshold = 1", 10, 1.0f, 0.0f, 0},
        {"domino_strength_threshold = 0", 10, 0.0f, 0.0f, 0},
        {"domino_strength_threshold = 250", 10, 100.0f, 0.0f, 1},
        {"domino_strength_reduction = 25", 10, 100.0f, 0.75f, 0},
        {"domino_strength_reduction = 0", 10, 100.0f, 1.0f, 0},
        {"domino_strength_reduction = 150", 10, 100.0f, 0.0f, 1},
        {"domino_strength_reduction = -5", 10, 100.0f, 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        testsupport::ContentCapture content;
        const auto bag = Load(c.text);
        EXPECT_EQ(bag->standUpTicks, c.standUpTicks) << c.text;
        EXPECT_EQ(bag->dominoStrengthThreshold, c.threshold) << c.text;
        EXPECT_FLOAT_EQ(bag->dominoStrengthFactor, c.factor) << c.text;
        // This fragment is common to the minimum and the maximum message, so one count covers both
        // limits.
        EXPECT_EQ(content.Count(", the m"), c.warnings) << c.text;
    }
    // The threshold is already 100 in a bag that was never loaded.
    const KnockbackExtInfo made;
    EXPECT_EQ(made.dominoStrengthThreshold, 100.0f);
}

// "domino_knockback" goes through the knockback action's loader, table or not: without it the
// domino throw has that loader's defaults (no distance, the ability type).
TEST(KnockbackExtInfo, TheDominoKnockbackIsReadByTheActionLoader)
{
    const auto absent = Load("");
    EXPECT_EQ(absent->dominoKnockback.flightDistance, 0.0f);
    EXPECT_EQ(absent->dominoKnockback.flightLoft, 0.0f);
    EXPECT_EQ(absent->dominoKnockback.type, KnockbackSettings::KT_Ability);
    const auto given = Load(
        "domino_knockback = { flight_distance = 2, flight_loft = 0.4,"
        " knockback_type = \"Domino_Knockback\", specials = { ignore_pathfinding = true } }");
    EXPECT_EQ(given->dominoKnockback.flightDistance, 2.0f);
    EXPECT_FLOAT_EQ(given->dominoKnockback.flightLoft, 0.4f);
    EXPECT_EQ(given->dominoKnockback.type, KnockbackSettings::KT_Domino);
    EXPECT_TRUE(given->dominoKnockback.ignorePathfinding);
    testsupport::ContentCapture content;
    // A wrong type name gives the invalid type, unlike an absent table, which gives the ability
    // type.
    EXPECT_EQ(Load("domino_knockback = { knockback_type = \"dominoes\" }")->dominoKnockback.type,
              KnockbackSettings::KT_Invalid);
    EXPECT_EQ(content.Count("Loading error knockback type, bad type name dominoes"), 1u);
}

// The five names ignoring case; any other name warns on the blueprint and gives 5.
TEST(KnockbackExtInfo, KnockbackTypeFromName)
{
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse("attrib 1\n", tree, error));
    const AttributesInterface attributes(tree, "ebps\\thrown");
    struct Case
    {
        const char* name;
        int32_t type;
    };
    // The heavy weapon name looks like the others but is not one of the five, so it gives 5 and
    // warns.
    const Case cases[] = {
        {"ability_knockback", 0},
        {"WEAPON_KNOCKBACK", 1},
        {"domino_knockback", 2},
        {"Light_Weapon_Knockback", 3},
        {"medium_weapon_knockback", 4},
        {"heavy_weapon_knockback", 5},
        {"weapon", 5},
        {"", 5},
        {" ability_knockback", 5},
    };
    for (const Case& c : cases)
    {
        testsupport::ContentCapture content;
        EXPECT_EQ(KnockbackTypeFromName(c.name, attributes), c.type) << c.name;
        const std::string warning =
            std::string("Loading error knockback type, bad type name ") + c.name;
        EXPECT_EQ(content.Count(warning), c.type == 5 ? 1u : 0u) << c.name;
        EXPECT_EQ(content.Count("ebps\\thrown"), c.type == 5 ? 1u : 0u) << c.name;
        // The size check shows that a bad name raises exactly one message, which therefore holds
        // both the name and the blueprint, and that a good name raises none.
        EXPECT_EQ(content.Size(), c.type == 5 ? 1u : 0u) << c.name;
    }
}
}  // namespace

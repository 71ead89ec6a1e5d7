// The survival-mode hero statistics: the folding rules for modifiers, actions, weapons, level
// rows and the armour curve, and the whole summary of a hero built from blueprints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/herostatsummary.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/actions/specialattackaction.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/levelingdata.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/testmodifiers.h"

// Failure messages list the figures by name.
static void PrintTo(const HeroStatSummary& s, std::ostream* out)
{
    *out << "{health " << s.health << " x" << s.healthMult << ", regen " << s.healthRegen << " x"
         << s.healthRegenMult << ", energy " << s.energy << " x" << s.energyMult << ", regen "
         << s.energyRegen << " x" << s.energyRegenMult << ", armour " << s.armour << " x"
         << s.armourMult << ", reduction " << s.damageReduction << " x" << s.damageReductionMult
         << ", ranged " << s.rangedDamage << " x" << s.rangedDamageMult << " range "
         << s.rangedRangeScore << " type " << s.rangedDamageTypeValue << " mod x"
         << s.rangedModifierMult << " cycle " << s.rangedCycleSeconds << ", melee " << s.meleeDamage
         << " x" << s.meleeDamageMult << " special " << s.specialAttackChance << " cycle "
         << s.meleeCycleSeconds << "}";
}

namespace
{
constexpr int32_t kAdd = Modifier::UT_Addition;
constexpr int32_t kMul = Modifier::UT_Multiplication;

// Owns the modifier records that the tests pass around as raw pointers. It must outlive the
// actions and lists that refer to them, which is why the tests declare it first.
class Modifiers
{
public:
    const Modifier* Make(int32_t application, int32_t family, uint32_t kind, int32_t usage,
                         float value)
    {
        // Each record has its own heap allocation, so growth of the vector moves the owning
        // pointers and leaves addresses handed out earlier valid.
        m_records.push_back(simtest::MakeModifier(application, family, kind, usage, value));
        return m_records.back().get();
    }

private:
    std::vector<std::unique_ptr<Modifier>> m_records;
};

// A requirement that a record meets when its variable 0 holds the value.
class VariableRequirement : public Prerequisite
{
public:
    explicit VariableRequirement(float value) : m_value(value) {}
    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t,
                             std::vector<LocString>*) const override
    {
        // A record without variables cannot meet the requirement, and the check also guards the
        // loop below against a null pointer.
        if (record.simVars == nullptr)
        {
            return false;
        }
        for (const auto& [variable, value] : record.simVars->values)
        {
            // Exact float comparison is fine here, because the tests store and ask for the same
            // small whole numbers, such as 5 and 9.
            if (variable == 0 && value == m_value)
            {
                return true;
            }
        }
        return false;
    }
    bool IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*, int32_t,
                            PrerequisiteCaller) const override
    {
        // Refusing every owner means that a requirement met in these tests was met through the
        // record, which is the path the summary uses.
        return false;
    }
    uint32_t GetKindBit() const override { return 1; }
    void GetFailureText(LocString&, const ConstOwnerPointer&) const override {}

private:
    float m_value;
};

TEST(HeroStatSummary, ResetGivesTheStartingFigures)
{
    HeroStatSummary summary;
    // Additive figures and multipliers are both disturbed, since they return to different values:
    // 0 for the one kind and 1 for the other.
    summary.health = 5.0f;
    summary.armour = 3;
    summary.rangedModifierMult = 0.5f;
    summary.meleeCycleSeconds = 2.0f;
    summary.Reset();
    EXPECT_EQ(summary, HeroStatSummary());
    // Comparing with a default summary alone would pass even if both held wrong values, so some
    // starting figures are also checked against literals.
    EXPECT_EQ(summary.health, 0.0f);
    EXPECT_EQ(summary.healthMult, 1.0f);
    EXPECT_EQ(summary.armour, 0);
    EXPECT_EQ(summary.armourMult, 1.0f);
    EXPECT_EQ(summary.damageReductionMult, 1.0f);
    EXPECT_EQ(summary.rangedModifierMult, 1.0f);
    EXPECT_EQ(summary.rangedRangeScore, 0.0f);
    // 22 * 4 = 88 bytes. Adding a figure breaks the build here, which is the reminder to extend
    // PrintTo above, as it names each of the 22 by hand.
    static_assert(sizeof(HeroStatSummary) == 22 * 4, "22 values of 32 bits");
}

// Each rule moves exactly the figures it names; pairings that match no rule move nothing.
TEST(HeroStatSummary, ModifierRules)
{
    using S = HeroStatSummary;
    struct Case
    {
        const char* name;
        int32_t application;
        int32_t family;
        uint32_t kind;
        int32_t usage;
        float value;
        // Applied to a fresh summary to build the expected one. The lambdas in the table capture
        // nothing, so they convert to this plain function pointer.
        void (*expect)(S&);
    };
    // A kind has a meaning only together with its family: 14 is energy in the squad family and
    // melee damage in the weapon family. The application type must fit as well, so the last rows
    // pair known kinds with an application that does not match, and expect no change.
    const Case cases[] = {
        {"entity health adds", Modifier::AT_Entity, Modifier::TF_Entity, 0, kAdd, 20.0f,
         [](S& s) { s.health = 20.0f; }},
        {"entity health multiplies", Modifier::AT_Entity, Modifier::TF_Entity, 0, kMul, 1.5f,
         [](S& s) { s.healthMult = 1.5f; }},
        {"health regeneration", Modifier::AT_Entity, Modifier::TF_Entity, 1, kAdd, 0.5f,
         [](S& s) { s.healthRegen = 0.5f; }},
        {"health regeneration multiplies", Modifier::AT_Entity, Modifier::TF_Entity, 1, kMul, 2.0f,
         [](S& s) { s.healthRegenMult = 2.0f; }},
        {"armour adds truncated", Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, 7.9f,
         [](S& s) { s.armour = 7; }},
        {"negative armour truncates toward zero", Modifier::AT_Entity, Modifier::TF_Entity, 46,
         kAdd, -2.9f, [](S& s) { s.armour = -2; }},
        {"armour multiplies", Modifier::AT_Entity, Modifier::TF_Entity, 46, kMul, 0.8f,
         [](S& s) { s.armourMult = 0.8f; }},
        {"squad energy", Modifier::AT_Squad, Modifier::TF_Squad, 14, kAdd, 30.0f,
         [](S& s) { s.energy = 30.0f; }},
        {"squad energy multiplies", Modifier::AT_Squad, Modifier::TF_Squad, 14, kMul, 1.2f,
         [](S& s) { s.energyMult = 1.2f; }},
        {"squad energy regeneration", Modifier::AT_Squad, Modifier::TF_Squad, 12, kAdd, 0.25f,
         [](S& s) { s.energyRegen = 0.25f; }},
        {"squad energy regeneration multiplies", Modifier::AT_Squad, Modifier::TF_Squad, 12, kMul,
         3.0f, [](S& s) { s.energyRegenMult = 3.0f; }},
        {"kind 7 added with 5 raises both damages", Modifier::AT_Weapon, Modifier::TF_Weapon, 7,
         kAdd, 5.0f,
         [](S& s)
         {
             // Kind 7 does not distinguish between ranged and melee, so one modifier moves two
             // figures.
             s.rangedDamage = 5.0f;
             s.meleeDamage = 5.0f;
         }},
        {"kind 7 multiplies both damages", Modifier::AT_Weapon, Modifier::TF_Weapon, 7, kMul, 1.5f,
         [](S& s)
         {
             s.rangedDamageMult = 1.5f;
             s.meleeDamageMult = 1.5f;
         }},
        {"melee damage adds", Modifier::AT_Weapon, Modifier::TF_Weapon, 14, kAdd, 4.0f,
         [](S& s) { s.meleeDamage = 4.0f; }},
        {"melee damage multiplies", Modifier::AT_Weapon, Modifier::TF_Weapon, 14, kMul, 2.0f,
         [](S& s) { s.meleeDamageMult = 2.0f; }},
        {"ranged damage adds", Modifier::AT_Weapon, Modifier::TF_Weapon, 15, kAdd, 6.0f,
         [](S& s) { s.rangedDamage = 6.0f; }},
        {"ranged damage multiplies", Modifier::AT_Weapon, Modifier::TF_Weapon, 15, kMul, 1.25f,
         [](S& s) { s.rangedDamageMult = 1.25f; }},
        {"accuracy multiplies", Modifier::AT_Weapon, Modifier::TF_Weapon, 5, kMul, 0.9f,
         [](S& s) { s.rangedModifierMult = 0.9f; }},
        {"accuracy never adds", Modifier::AT_Weapon, Modifier::TF_Weapon, 5, kAdd, 0.9f, [](S&) {}},
        {"a weapon modifier applied to the squad counts", Modifier::AT_Squad, Modifier::TF_Weapon,
         15, kAdd, 3.0f, [](S& s) { s.rangedDamage = 3.0f; }},
        {"an enable modifier counts for nothing", Modifier::AT_Entity, Modifier::TF_Entity, 0,
         Modifier::UT_Enable, 1.0f, [](S&) {}},
        {"an entity-type application counts for nothing", Modifier::AT_EntityType,
         Modifier::TF_Entity, 0, kAdd, 9.0f, [](S&) {}},
        {"energy on an entity counts for nothing", Modifier::AT_Entity, Modifier::TF_Squad, 14,
         kAdd, 9.0f, [](S&) {}},
        {"a weapon modifier on an entity counts for nothing", Modifier::AT_Entity,
         Modifier::TF_Weapon, 7, kAdd, 9.0f, [](S&) {}},
        {"another entity kind counts for nothing", Modifier::AT_Entity, Modifier::TF_Entity, 47,
         kAdd, 9.0f, [](S&) {}},
    };
    for (const Case& c : cases)
    {
        Modifiers records;
        HeroStatSummary summary;
        // The null entry after the record checks that gaps in a modifier list are skipped.
        summary.FoldModifiers(
            {records.Make(c.application, c.family, c.kind, c.usage, c.value), nullptr});
        HeroStatSummary expected;
        c.expect(expected);
        // The whole summary is compared, so a rule that also moves a figure it should leave alone
        // fails, not just one that misses its own.
        EXPECT_EQ(summary, expected) << c.name;
    }
}

TEST(HeroStatSummary, ModifiersAccumulate)
{
    Modifiers r;
    HeroStatSummary summary;
    summary.FoldModifiers({r.Make(Modifier::AT_Weapon, Modifier::TF_Weapon, 14, kMul, 1.5f),
                           r.Make(Modifier::AT_Weapon, Modifier::TF_Weapon, 7, kMul, 2.0f),
                           r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, 10.5f),
                           r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, 10.5f)});
    // Kind 14 and kind 7 both reach melee: 1 * 1.5 * 2 = 3. Ranged damage sees kind 7 alone and
    // ends at 2.
    EXPECT_EQ(summary.meleeDamageMult, 3.0f);
    EXPECT_EQ(summary.rangedDamageMult, 2.0f);
    // 10.5 becomes 10 twice, giving 20; adding first and truncating afterwards would give 21.
    EXPECT_EQ(summary.armour, 20) << "each addition is truncated on its own";
}

// Armour stays within 32 bits however large the additions are.
TEST(HeroStatSummary, ArmourAdditionsSaturate)
{
    Modifiers r;
    HeroStatSummary summary;
    // Far above the 32-bit range. Converting such a float straight to an integer is undefined in
    // C++, so the value has to be limited before the conversion.
    const Modifier* huge = r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, 1.0e20f);
    summary.FoldModifiers({huge, huge});
    EXPECT_EQ(summary.armour, 2147483647);
    // If the first negative addition is limited to 32 bits before it is added, it only brings
    // 2147483647 back to about zero, so a second one is needed to reach the bottom. The NaN that
    // follows must not lift the total again.
    summary.FoldModifiers({r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, -1.0e20f),
                           r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, -1.0e20f),
                           r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd,
                                  std::numeric_limits<float>::quiet_NaN())});
    // A loose bound: the point is that the total ends near the lower limit without wrapping round
    // to a positive number.
    EXPECT_LT(summary.armour, -2000000000);
}

// Target actions fold all their children, nested too; special attacks add their chance;
// requirement and variable actions add nothing by themselves.
TEST(HeroStatSummary, ActionsFoldRecursively)
{
    Modifiers r;
    ApplyModifiersAction health;
    health.modifiers = {r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 0, kAdd, 10.0f)};
    SpecialAttackAction special;
    special.overrideChance = 0.25f;
    SpecialAttackAction removesOverride;  // chance -1: the override is removed
    RequirementAction requirement;
    // Holds the same +10 health as the other branches, so folding it by mistake would show as 30
    // instead of 20.
    requirement.subactions = {&health};
    SetSimVarActionInfo variable;
    variable.amount = 3.0f;

    TargetAction inner;  // excludes its caster by default; the summary folds it all the same
    inner.subactions = {&health, &special};
    TargetAction outer;
    // The health action is reached twice, directly and through the inner target action, and each
    // visit counts. The null child must be skipped.
    outer.subactions = {&health, &inner, &removesOverride, &requirement, &variable, nullptr};

    HeroStatSummary summary;
    summary.FoldAction(&outer);
    HeroStatSummary expected;
    // 10 from the outer action's own child and 10 from the nested one.
    expected.health = 20.0f;
    // The chance of -1 marks a removed override and is not added; otherwise the figure would be
    // 0.25 - 1 = -0.75.
    expected.specialAttackChance = 0.25f;
    EXPECT_EQ(summary, expected);

    // Folds on top of the summary above: 0.25 + 2 * 0.25 = 0.75 for the chance, and 20 + 10 = 30
    // for health. An action listed twice counts twice.
    summary.FoldActions({&special, &health, &special});
    EXPECT_FLOAT_EQ(summary.specialAttackChance, 0.75f);
    EXPECT_EQ(summary.health, 30.0f);
}

// Wind-up and wind-down make 5 ticks together, so a weapon's cycle is 5 plus its cooldown, in
// ticks. Burst and reload settings keep their defaults unless the test sets them.
void MakeRanged(WeaponBag& weapon, float damage, int32_t cooldown)
{
    weapon.isMelee = false;
    weapon.damageHp = damage;
    weapon.cooldown = cooldown;
    weapon.windUp = 2;
    weapon.windDown = 3;
}

TEST(HeroStatSummary, MeleeWeaponsAddDamageAndSwingTime)
{
    WeaponBag blade;
    blade.isMelee = true;
    blade.damageHp = 40.0f;
    blade.windUp = 5;
    blade.windDown = 5;
    // 5 + 5 + 10 = 20 ticks for a swing, which is 2 seconds at ten ticks a second.
    blade.cooldown = 10;
    blade.reloadFrequencyMin = 4;  // reloads play no part in a swing
    blade.reloadFrequencyMax = 4;
    blade.reloadTimeMin = 30;
    blade.reloadTimeMax = 30;
    HeroStatSummary summary;
    summary.FoldWeapon(blade);
    // The same blade again: 2 * 40 damage and 2 * 2 seconds. Melee swing times add up, whereas a
    // ranged weapon replaces the cycle of the one before it.
    summary.FoldWeapon(blade);
    HeroStatSummary expected;
    expected.meleeDamage = 80.0f;
    expected.meleeCycleSeconds = 4.0f;
    // Comparing everything also shows that a melee weapon leaves the ranged figures alone, the
    // range score included, which stays 0.
    EXPECT_EQ(summary, expected);
}

// Two ranged weapons: the damages add, the cycle is the second's; the range score grows by
// each one's rate of fire and is at least 1; the family's figure adds up.
TEST(HeroStatSummary, TwoRangedWeapons)
{
    // Shared by both weapons through a plain pointer, so it is declared before them and outlives
    // them. Each fold adds its 0.25, which makes the 0.5 checked below.
    WeaponFamilyBag family;
    family.weaponSpeedUI = 0.25f;
    WeaponBag rifle;
    MakeRanged(rifle, 8.0f, 15);  // 2 + 3 + 15 = 20 ticks
    rifle.familyBag = &family;
    WeaponBag cannon;
    MakeRanged(cannon, 30.0f, 5);  // 10 ticks, reloading after 3 to 5 shots
    cannon.reloadFrequencyMin = 3;
    cannon.reloadFrequencyMax = 5;
    cannon.reloadTimeMin = 20;
    cannon.reloadTimeMax = 40;
    // The rifle has no burst and so no rate of fire; the cannon's 0.4 is what raises the range
    // score.
    cannon.hasBurst = true;
    cannon.rateOfFire = 0.4f;
    cannon.familyBag = &family;

    HeroStatSummary summary;
    summary.FoldWeapon(rifle);
    EXPECT_FLOAT_EQ(summary.rangedCycleSeconds, 2.0f);
    EXPECT_EQ(summary.rangedRangeScore, 1.0f) << "no rate of fire: the least score";
    summary.FoldWeapon(cannon);
    EXPECT_FLOAT_EQ(summary.rangedDamage, 38.0f);
    // 10 ticks x 4 shots on average + 30 ticks of reload = 70 ticks.
    EXPECT_FLOAT_EQ(summary.rangedCycleSeconds, 7.0f);
    // The rifle left the score at its least value of 1, and the cannon adds 4, ten times its rate
    // of 0.4.
    EXPECT_FLOAT_EQ(summary.rangedRangeScore, 5.0f);
    EXPECT_FLOAT_EQ(summary.rangedDamageTypeValue, 0.5f);
    EXPECT_EQ(summary.meleeDamage, 0.0f);
    EXPECT_EQ(summary.meleeCycleSeconds, 0.0f);

    summary.FoldWeapon(rifle);
    EXPECT_FLOAT_EQ(summary.rangedCycleSeconds, 2.0f) << "the last ranged weapon's cycle";
}

TEST(HeroStatSummary, LevelRowsByAttributeLevel)
{
    LevelingExtInfo rows;
    // Every column differs from row to row, except that nothing is random: row 2, for example,
    // holds health 120, regeneration 1, energy 22, melee 2 and ranged 1.5. A figure read from the
    // wrong row is therefore visible.
    for (int i = 0; i < 3; ++i)
    {
        AttribLevelRow row;
        row.health = 100.0f + 10.0f * static_cast<float>(i);
        row.healthRegeneration = 0.5f * static_cast<float>(i);
        row.energy = 20.0f + static_cast<float>(i);
        row.energyRegeneration = 0.1f * static_cast<float>(i + 1);
        row.meleeDamageModifier = 1.0f + 0.5f * static_cast<float>(i);
        row.rangedDamageModifier = 1.0f + 0.25f * static_cast<float>(i);
        rows.rows.push_back(row);
    }
    AttributePoints levels;
    // The level comes first and the attribute second. Each attribute gets its own level, so the
    // test shows that every pair of columns is looked up by its own attribute and not by one
    // common level.
    levels.Set(2, AttributePoints::kHealth);
    levels.Set(9, AttributePoints::kEnergy);  // beyond the table: the last row
    levels.Set(1, AttributePoints::kMelee);
    levels.Set(0, AttributePoints::kRanged);
    levels.Set(2, AttributePoints::kOffense);  // no figure of its own

    HeroStatSummary summary;
    summary.FoldLevelRows(rows, levels);
    HeroStatSummary expected;
    expected.health = 120.0f;
    expected.healthRegen = 1.0f;
    // Energy level 9 falls back to row 2, the last: 20 + 2 = 22, and 0.1 * 3 = 0.3 for the
    // regeneration.
    expected.energy = 22.0f;
    expected.energyRegen = 0.3f;
    // Melee level 1 picks row 1, 1 + 0.5 = 1.5. Ranged level 0 picks row 0, whose factor of 1
    // changes nothing.
    expected.meleeDamageMult = 1.5f;
    expected.rangedDamageMult = 1.0f;
    EXPECT_EQ(summary, expected);

    // With no rows there is no last row to fall back to, so an empty table must leave the summary
    // as it was.
    LevelingExtInfo none;
    HeroStatSummary untouched;
    untouched.FoldLevelRows(none, levels);
    EXPECT_EQ(untouched, HeroStatSummary());
}

// The curve with k = 0 is linear in |armour| / N and capped at the full scale; N = 0 gives the
// full scale; negative armour takes the negative scale; k != 0 bends it.
TEST(HeroStatSummary, ArmourCurve)
{
    struct Case
    {
        int32_t armour;
        int32_t normaliser;
        float exponent;
        float expected;
    };
    const float k = 2.0f;
    // The bend keeps both ends in place, 0 at r = 0 and 1 at r = 1, and lifts what lies between.
    // With k = 2 and r = 0.25 it gives ln(6.389 * 0.25 + 1) / 2, about 0.477. It divides by k, so
    // k = 0 needs the separate linear form.
    const auto bent = [k](float r) { return std::log((std::exp(k) - 1.0f) * r + 1.0f) / k; };
    // Worked rows: 50 of 100 is half of the 0.5 scale, 0.25; -50 of 100 is half of -0.2, -0.1. The
    // lowest 32-bit armour is included because its absolute value does not fit into 32 bits. It is
    // written as a subtraction since 2147483648 is no int literal.
    const Case cases[] = {
        {0, 100, 0.0f, 0.0f},
        {50, 100, 0.0f, 0.25f},
        {100, 100, 0.0f, 0.5f},
        {300, 100, 0.0f, 0.5f},  // capped
        {-50, 100, 0.0f, -0.1f},
        {-400, 100, 0.0f, -0.2f},
        {0, 0, 0.0f, 0.5f},
        {-7, 0, 0.0f, -0.2f},
        {25, 100, k, 0.5f * bent(0.25f)},
        {-25, 100, k, -0.2f * bent(0.25f)},
        {200, 100, k, 0.5f},
        {-2147483647 - 1, 100, 0.0f, -0.2f},
    };
    for (const Case& c : cases)
    {
        ModTuning::CombatInfo combat;
        // Scales of different size and sign, so a case that picks the wrong one cannot pass by
        // chance.
        combat.maximumMitigation = 0.5f;
        combat.minimumMitigation = -0.2f;
        combat.maximumEffectiveDefence = c.normaliser;
        combat.mitigationCurveFactor = c.exponent;
        HeroStatSummary summary;
        summary.armour = c.armour;
        summary.damageReduction = 0.125f;  // the curve adds to what is there
        summary.ApplyArmourCurve(combat);
        // A tolerance is used because the expected bend is computed here in float and may round
        // differently from the summary's own calculation.
        EXPECT_NEAR(summary.damageReduction, 0.125f + c.expected, 1e-5f)
            << "armour " << c.armour << ", N " << c.normaliser << ", k " << c.exponent;
        EXPECT_EQ(summary.damageReductionMult, 1.0f);
    }
}

TEST(HeroStatSummary, RequirementActionsByTheWargearVariables)
{
    Modifiers r;
    ApplyModifiersAction armour;
    armour.modifiers = {r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, 10.0f)};
    RequirementAction onFive;
    onFive.requirements = {std::make_shared<VariableRequirement>(5.0f)};
    onFive.subactions = {&armour};
    RequirementAction onNine;
    onNine.requirements = {std::make_shared<VariableRequirement>(9.0f)};
    // Lists the armour action twice, so folding this branch by mistake would add 20 and not look
    // like the 10 of the other branch.
    onNine.subactions = {&armour, &armour};
    SetSimVarActionInfo setFive;
    setFive.variable = 0;
    setFive.amount = 5.0f;

    Wargear charm;
    charm.kind = kWargearAccessory;
    charm.defence = 3;
    // The variable is set by one action and asked for by the others, in the entity list as well as
    // in the squad list.
    charm.onEquipEntityActions = {&setFive, &onFive};
    charm.onEquipSquadActions = {&onNine};

    SimVarCont variables;
    HeroStatSummary summary;
    // The first pass adds the item's own defence of 3 and stores 5 in variable 0, but leaves both
    // requirement actions alone. The variables live outside the summary so that the second pass
    // can read them.
    summary.FoldWargear(charm, nullptr, variables);
    EXPECT_EQ(summary.armour, 3) << "requirement actions wait for the second pass";
    EXPECT_EQ(variables.GetSimVar(0), 5.0f);
    // With variable 0 at 5 the first requirement is met and adds 10, giving 3 + 10 = 13; the one
    // that asks for 9 would have made it 33. Keeping this for a second pass lets a requirement see
    // what any item's first pass has set.
    summary.FoldRequirementActions(charm, variables);
    EXPECT_EQ(summary.armour, 13);
}

// Blueprints for whole heroes. Levels start at 0, 100, 250 and 500 experience; both units
// have level rows i = 0..3 with health 100 + 10i, energy 20 + i, melee damage x (1 + i / 2) and
// ranged damage x (1 + i / 4). "sbps\plain" has its rows and nothing else. "sbps\hero" earns
// health points by its level, carries a blade on its hardpoint, has an always-on stance (+7
// health and a 0.2 special attack), a timed surge that never counts and a level-2 drill
// upgrade (+4 energy). Wargear: plate (armour 30, +25 health), a rifle (a ranged weapon) and
// a charm (sets zeal 5 on equipping; +10 armour while zeal is 5, +1000 while it is 9), which
// the hero's unit offers as its default.
class HeroStatSummaryBuildTest : public ::testing::Test
{
protected:
    // The order matters: the modifier manager exists already as a member, then the action creators
    // are registered, then the files are written, and the load comes last, since the blueprints
    // name modifiers and actions by their type.
    void SetUp() override
    {
        ASSERT_NE(ModifierManager::Instance(), nullptr);
        GameActions::RegisterEffectActionCreators();
        std::string tuning = testsupport::EmptyTuningBags();
        // Fills the empty combat table in the shared tuning text. If that text no longer holds
        // "combat = {}", find returns npos and replace throws, so the test cannot go on with the
        // wrong tuning. Half mitigation at 50 of 100 is what makes the curve linear.
        tuning.replace(tuning.find("combat = {}"), std::string("combat = {}").size(),
                       "combat = { armour_damage_mitigation = { maximum_mitigation = 0.5, "
                       "minimum_mitigation = -0.5, maximum_effective_defence = 100, "
                       "half_mitigation_defence = 50 } }");
        tuning +=
            "leveling = { bastion_tables = { level_xp_table = { { required_xp_points = 0 }, { "
            "required_xp_points = 100 }, { required_xp_points = 250 }, { required_xp_points = "
            "500 } }, attribute_points_distribution = { primary = 1 } } }\n";
        m_blueprints.Write("Tuning/tuning.attr", tuning);

        std::string rows;
        for (int i = 0; i < 4; ++i)
        {
            rows += "{ health = { health = " + std::to_string(100 + 10 * i) +
                    " }, skills = { energy = " + std::to_string(20 + i) +
                    " }, weapon = { melee_damage_modifier = " + std::to_string(1.0 + 0.5 * i) +
                    ", ranged_damage_modifier = " + std::to_string(1.0 + 0.25 * i) + " } },\n";
        }
        // Both units are built from this text, so their level rows are the same and any difference
        // between the two heroes comes from the bags added to the second one.
        const std::string unit =
            "entity_blueprint_ext = { art_name = \"x\" }\nleader_ext = {}\n"
            "leveling_ext = { attrib_levels = {\n" +
            rows + "} }\n";
        m_blueprints.Write("EBPs/plain.attr", unit);
        m_blueprints.Write("EBPs/hero.attr",
                           unit +
                               "combat_ext = { hardpoints = { { weapon_table = { { weapon = "
                               "\"weapons\\weapon\\blade\" } } } } }\n"
                               "wargear_ext = { default_wargear = { \"wargear\\wargear\\charm\" "
                               "} }\n");
        // Blueprint times are in seconds: 1 + 0.5 + 0.5 gives the 2-second swing that the hero
        // tests expect.
        m_blueprints.Write("weapons/Weapon/blade.attr",
                           "weapon_bag = { is_melee = true, damage_hp = 40, cooldown = 1, fire = "
                           "{ wind_up = 0.5, wind_down = 0.5 } }\n");
        m_blueprints.Write("weapons/Weapon/rifle.attr",
                           "weapon_bag = { is_melee = false, damage_hp = 12, cooldown = 2 }\n");

        const std::string squadBags = "squad_formation_ext = {}\nsquad_ui_ext = {}\n";
        const std::string points =
            "max_attribute_points = { health = 5, energy = 5, melee = 5, ranged = 5, offense = 5 "
            "}, max_bonus_attribute_points = { health = 0, energy = 0, melee = 0, ranged = 0, "
            "offense = 0 }";
        // Has no levelling and no ability bag, so this squad earns no attribute points and has no
        // stance to fold.
        m_blueprints.Write("SBPs/plain.attr",
                           squadBags +
                               "squad_loadout_ext = { unit_list = { { type = \"ebps\\plain\" } } "
                               "}\n");
        // Only health is allotted points as the level rises. Melee, ranged and energy stay on row
        // 0, so changes in energy between levels come from the drill alone.
        m_blueprints.Write(
            "SBPs/hero.attr",
            squadBags +
                "squad_loadout_ext = { unit_list = { { type = \"ebps\\hero\" } } }\n"
                "squad_leveling_ext = { auto_allocate_points = { health = \"primary\", ranged = "
                "\"none\", melee = \"none\", energy = \"none\", offense = \"none\" }, " +
                points +
                ", discretionary_upgrades = { \"upgrade\\drill\" } }\n"
                "squad_ability_ext = { abilities = { \"ability\\stance\", \"ability\\surge\" } "
                "}\n");

        // The +7 health sits inside a target action that excludes its caster, which must not keep
        // it out of the summary.
        m_blueprints.Write(
            "Ability/stance.attr",
            "ability_bag = { activation = \"always_on\", action_list = { start_self_actions = { "
            "<actions\\ability\\target_action> { targets = { exclude_self = true, target_info = "
            "<types\\targets\\all> {} }, subactions = { " +
                ApplyModifiers("entity_modifiers\\health_maximum_modifier", "7") +
                " } }, <actions\\ability\\special_attack_action> { override_chance = 0.2 } } } "
                "}\n");
        // The bonus of 1000 is far larger than the other values, so counting the timed ability by
        // mistake could not go unnoticed.
        m_blueprints.Write("Ability/surge.attr",
                           "ability_bag = { activation = \"timed\", action_list = { "
                           "start_self_actions = { " +
                               ApplyModifiers("entity_modifiers\\health_maximum_modifier", "1000") +
                               " } } }\n");
        m_blueprints.Write(
            "Upgrade/drill.attr",
            "upgrade_bag = { requirements = { <requirements\\required_leveling> { "
            "level_threshold = 2 } }, actions = { " +
                ApplyModifiers("squad_modifiers\\energy_maximum_squad_modifier", "4") + " } }\n");

        m_blueprints.Write("wargear/wargear/plate.attr",
                           "wargear = { type = \"armour\", defence = 30, owner_modifiers = { " +
                               Modifier("entity_modifiers\\health_maximum_modifier", "25") +
                               " } }\n");
        m_blueprints.Write("wargear/wargear/rifle.attr",
                           "wargear = { type = \"weapon\", slot = 1, weapons = { "
                           "\"weapons\\weapon\\rifle\" } }\n");
        // Builds an action that adds the given armour when zeal equals the given number.
        const auto onZeal = [](int32_t zeal, const char* armour)
        {
            return "<actions\\ability\\requirement_action> { requirements = { "
                   "<requirements\\required_sim_var> { sim_variable = \"zeal\", comparison = "
                   "\"equal\", value = " +
                   std::to_string(zeal) + " } }, subactions = { " +
                   ApplyModifiers("entity_modifiers\\defence_modifier", armour) + " } }";
        };
        // Declares the variable name that the charm's actions refer to.
        m_blueprints.Write("attributes.attr", "sim_variable = { \"zeal\" }\n");
        // The variable is set to 5 first, then asked for as 5 and as 9. The branch for 9 would add
        // 1000 armour, so taking it would be obvious.
        m_blueprints.Write(
            "wargear/wargear/charm.attr",
            "wargear = { type = \"accessory\", on_equip_entity_actions = { "
            "<actions\\ability\\set_sim_var_action> { sim_variable = \"zeal\", value = 5 }, " +
                onZeal(5, "10") + ", " + onZeal(9, "1000") + " } }\n");

        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        // Reports each load error, so that a slip in the inline blueprint text shows up by its
        // message. These failures are not fatal, and the whole list is printed.
        if (!m_blueprints.Load())
        {
            for (const std::string& error : PropertyBagGroupManager::Instance()->GetLoadErrors())
            {
                ADD_FAILURE() << error;
            }
        }
    }

    // Runs before the members are destroyed, so the family manager goes first, then the
    // blueprints, then the modifier manager.
    void TearDown() override { FamilyManager::Destroy(); }

    // Inside this fixture the name hides the Modifier type. The prefix of the modifier's name
    // decides whether it applies to the squad or to the entity, because energy counts only on a
    // squad and health only on an entity.
    static std::string Modifier(const std::string& name, const char* value)
    {
        const bool squad = name.rfind("squad_modifiers", 0) == 0;
        return "<modifiers\\" + name + "> { application_type = \"" +
               (squad ? "apply_to_squad" : "apply_to_entity") +
               "\", usage_type = \"addition\", value = " + value + " }";
    }
    static std::string ApplyModifiers(const std::string& name, const char* value)
    {
        return "<actions\\ability\\apply_modifiers_action> { modifiers = { " +
               Modifier(name, value) + " } }";
    }

    // An unknown name marks the test as failed and still returns null, since a fatal assertion
    // cannot be used in a function that returns a value.
    static const PropertyBagGroup* Group(const std::string& name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }
    static HeroStatSources Sources(const char* hero, int32_t level,
                                   std::vector<const PropertyBagGroup*> wargear = {})
    {
        HeroStatSources sources;
        sources.hero = Group(std::string("sbps\\") + hero);
        sources.level = level;
        sources.availableWargear = std::move(wargear);
        // Points into the loaded tuning, as the combat entry does, so the returned sources are
        // good only while the fixture's blueprints are loaded.
        sources.levelTable = &GetLevelingTuningBag()->survival.rows;
        sources.combat = GetCombatInfo();
        return sources;
    }
    static const AttribLevelRow& Row(uint32_t level)
    {
        // Reads the hero's rows for either unit, which works because both are written from the
        // same text.
        return GetLevelingExtInfo(*Group("ebps\\hero"))->GetAttribLevel(level);
    }

    // The modifiers the blueprints name live in the manager, which outlives the blueprints.
    struct ModifierScope
    {
        ModifierScope() { ModifierManager::Create(); }
        ~ModifierScope() { ModifierManager::Destroy(); }
        // A copy would destroy the manager a second time when it goes out of scope.
        ModifierScope(const ModifierScope&) = delete;
        ModifierScope& operator=(const ModifierScope&) = delete;
    };
    // Must stay declared before the blueprints: members are destroyed in reverse order, so the
    // manager goes after the blueprints that refer to its modifiers. It is also built before
    // SetUp, which checks that it exists.
    ModifierScope m_modifiers;
    testsupport::BlueprintFolder m_blueprints;
};

// Without wargear and abilities only the level rows count, and every multiplier stays 1.
TEST_F(HeroStatSummaryBuildTest, NoWargearNoAbilitiesKeepsTheLevelRows)
{
    HeroStatSummary summary;
    summary.meleeDamage = 99.0f;  // reset first
    // Level 3 would give 130 health if the hero's level were used as the health level; without
    // squad levelling the result has to be row 0.
    BuildHeroStatSummary(Sources("plain", 3), summary);
    HeroStatSummary expected;
    expected.health = Row(0).health;
    expected.healthRegen = Row(0).healthRegeneration;
    expected.energy = Row(0).energy;
    expected.energyRegen = Row(0).energyRegeneration;
    EXPECT_EQ(summary, expected) << "without squad levelling every attribute level is 0";
    // The rows above are read back from the loaded blueprint, so these literals tie them to what
    // SetUp wrote.
    EXPECT_EQ(summary.health, 100.0f);
    EXPECT_EQ(summary.energy, 20.0f);
}

TEST_F(HeroStatSummaryBuildTest, WholeHero)
{
    // The charm is listed here and is also the unit's default, yet it counts once: armour is 40,
    // not 50. The null at the end must be skipped.
    const std::vector<const PropertyBagGroup*> wargear = {
        Group("wargear\\wargear\\plate"), Group("wargear\\wargear\\rifle"),
        Group("wargear\\wargear\\charm"), nullptr};
    struct Case
    {
        int32_t level;
        float health;  // the row of the health level (the level), plate 25, stance 7
        float energy;  // row 0, and the drill from level 2 on
    };
    // Level 9 lies beyond the four levels of the table and ends on the last row: 130 + 25 + 7 =
    // 162 health. Level 2 is the first at which the drill's requirement is met, so energy goes
    // from 20 to 24.
    for (const Case& c : {Case{0, 100.0f + 32.0f, 20.0f}, Case{2, 120.0f + 32.0f, 24.0f},
                          Case{9, 130.0f + 32.0f, 24.0f}})
    {
        HeroStatSummary summary;
        BuildHeroStatSummary(Sources("hero", c.level, wargear), summary);
        EXPECT_FLOAT_EQ(summary.health, c.health) << "level " << c.level;
        EXPECT_FLOAT_EQ(summary.energy, c.energy) << "level " << c.level;
        EXPECT_EQ(summary.armour, 40) << "plate 30, charm 10 while zeal is 5";
        EXPECT_FLOAT_EQ(summary.damageReduction, 0.2f) << "40 / 100 of 0.5, a linear curve";
        EXPECT_FLOAT_EQ(summary.rangedDamage, 12.0f);
        // The rifle has a cooldown of 2 seconds and no wind-up, wind-down or reload.
        EXPECT_FLOAT_EQ(summary.rangedCycleSeconds, 2.0f);
        EXPECT_EQ(summary.rangedRangeScore, 1.0f);
        EXPECT_FLOAT_EQ(summary.meleeDamage, 40.0f) << "the hardpoint's blade";
        EXPECT_FLOAT_EQ(summary.meleeCycleSeconds, 2.0f);
        // Comes from the always-on stance, through its nested target action.
        EXPECT_FLOAT_EQ(summary.specialAttackChance, 0.2f);
        EXPECT_EQ(summary.meleeDamageMult, 1.0f) << "melee and ranged levels stay 0";
        EXPECT_EQ(summary.rangedDamageMult, 1.0f);
    }
}

// No hero (or a blueprint that is no squad) leaves the starting figures; without the combat
// tuning there is no armour curve.
TEST_F(HeroStatSummaryBuildTest, NoHeroOrNoCombatTuning)
{
    HeroStatSummary summary;
    summary.health = 5.0f;
    // Sources without a hero still reset the summary, so the 5 health from before is gone.
    BuildHeroStatSummary(HeroStatSources(), summary);
    EXPECT_EQ(summary, HeroStatSummary());

    HeroStatSources sources = Sources("hero", 0, {Group("wargear\\wargear\\plate")});
    sources.combat = nullptr;
    BuildHeroStatSummary(sources, summary);
    // 30 and not 40: the builder folds the wargear named in the sources and does not add the
    // unit's default charm by itself.
    EXPECT_EQ(summary.armour, 30);
    EXPECT_EQ(summary.damageReduction, 0.0f);

    // The summary still holds the plate's figures at this point, so the check below also shows
    // that an unsuitable blueprint clears earlier results.
    sources.hero = Group("ebps\\hero");  // not a squad blueprint
    BuildHeroStatSummary(sources, summary);
    EXPECT_EQ(summary, HeroStatSummary());
}
// A hero record's summary: its level from its experience, what it wears and the defaults its
// unit offers beside that.
TEST_F(HeroStatSummaryBuildTest, HeroRecordSummary)
{
    BastionHeroRecord record;
    record.SetBlueprint(Group("sbps\\hero"));
    // 300 lies between the thresholds of 250 and 500, which makes level 2.
    record.SetExperience(300.0f);
    ASSERT_EQ(record.GetLevel(), 2);
    BastionWargearItem plate;
    plate.m_PBG = Group("wargear\\wargear\\plate");
    // Just the armour slot is filled. The record adds the unit's default charm for what is not
    // worn, which accounts for 10 of the 40 armour below.
    record.SetSlot(BastionHeroRecord::kArmour, plate);

    HeroStatSummary summary;
    // No sources are passed, so the record gathers its level, its wargear and the tuning for the
    // summary itself.
    record.BuildStatSummary(summary);
    EXPECT_FLOAT_EQ(summary.health, 120.0f + 25.0f + 7.0f);
    EXPECT_FLOAT_EQ(summary.energy, 24.0f) << "the level-2 drill";
    EXPECT_EQ(summary.armour, 40) << "the worn plate and the default charm";
    EXPECT_FLOAT_EQ(summary.damageReduction, 0.2f);
    EXPECT_FLOAT_EQ(summary.meleeDamage, 40.0f);
    EXPECT_EQ(summary.rangedDamage, 0.0f) << "no rifle worn";

    // A record without a blueprint gives the starting figures, and the health set beforehand is
    // cleared.
    BastionHeroRecord empty;
    summary.health = 1.0f;
    empty.BuildStatSummary(summary);
    EXPECT_EQ(summary, HeroStatSummary());
}
}  // namespace

// The squad screens' summary of what an action tree's modifiers would do to a squad's figures.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/extensions/squadstatmodifiersummary.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/testmodifiers.h"

namespace
{
// Owns each modifier through a unique_ptr, so the raw pointers that Make hands out stay valid
// while the vector grows. They die with the Records object, so it is declared before the actions
// that keep such pointers.
class Records
{
public:
    const Modifier* Make(int32_t application, int32_t family, uint32_t index, int32_t usage,
                         float value)
    {
        m_records.push_back(simtest::MakeModifier(application, family, index, usage, value));
        return m_records.back().get();
    }

private:
    std::vector<std::unique_ptr<Modifier>> m_records;
};

// A requirement that a record meets or fails as told.
class FixedRequirement : public Prerequisite
{
public:
    // One flag answers both the record check and the owner check, so a test gets the same result
    // whichever of the two is asked.
    explicit FixedRequirement(bool met) : m_met(met) {}
    bool IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                             std::vector<LocString>*) const override
    {
        return m_met;
    }
    bool IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*, int32_t,
                            PrerequisiteCaller) const override
    {
        return m_met;
    }
    uint32_t GetKindBit() const override { return 1; }
    void GetFailureText(LocString&, const ConstOwnerPointer&) const override {}

private:
    bool m_met;
};

constexpr int32_t kAdd = Modifier::UT_Addition;
constexpr int32_t kMul = Modifier::UT_Multiplication;

TEST(SquadStatModifierSummary, EachPairTakesOnlyItsOwnModifiers)
{
    Records r;
    SquadStatModifierSummary summary;
    // Each row gives application, family, index, usage and value. An index has meaning only within
    // its application and family: 14 feeds melee damage for weapons but maximum energy for squads.
    SumModifierList(
        {
            r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 0, kAdd, 20.0f),
            r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 0, Modifier::UT_Enable, 5.0f),
            r.Make(Modifier::AT_EntityType, Modifier::TF_Entity, 0, kAdd, 7.0f),  // other pairing
            r.Make(Modifier::AT_Weapon, Modifier::TF_Weapon, 14, kMul, 1.5f),
            r.Make(Modifier::AT_Weapon, Modifier::TF_Weapon, 14, kMul, 2.0f),
            r.Make(Modifier::AT_Weapon, Modifier::TF_Weapon, 7, kMul, 1.5f),
            r.Make(Modifier::AT_Weapon, Modifier::TF_Weapon, 7, kAdd, 4.0f),
            r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, 0.9f),
            r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kAdd, -2.9f),
            r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 46, kMul, 0.9f),
            r.Make(Modifier::AT_Squad, Modifier::TF_Squad, 14, kAdd, 30.0f),
            r.Make(Modifier::AT_Squad, Modifier::TF_Squad, 12, kMul, 2.0f),
            r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 47, kAdd, 3.0f),
            r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 6, kAdd, 99.0f),  // not summarised
        },
        summary);
    // Taking every row with index 0 would give 20 + 5 + 7 = 32. The enable usage and the
    // entity-type pairing must both drop out to leave 20.
    EXPECT_EQ(summary.maxHealth.addition, 20.0f) << "the enable modifier changes nothing";
    EXPECT_EQ(summary.maxHealth.multiplier, 1.0f);
    EXPECT_EQ(summary.meleeDamage.multiplier, 4.5f) << "1.5 x 2 = 3, then general damage 1.5";
    // Weapon index 7 is the general damage that feeds melee and ranged alike, while index 14
    // reaches melee only. Ranged damage therefore sees just the one factor of 1.5, and the
    // addition of 4 shows up on both sides.
    EXPECT_EQ(summary.rangedDamage.multiplier, 1.5f);
    EXPECT_EQ(summary.meleeDamage.addition, 4.0f);
    EXPECT_EQ(summary.rangedDamage.addition, 4.0f);
    // Additions to defence lose their fraction towards zero, one modifier at a time. Rounding down
    // instead would turn -2.9 into -3.
    EXPECT_EQ(summary.defence.addition, -2.0f) << "0.9 adds 0 and -2.9 adds -2";
    // The cut to whole numbers applies to additions only; a multiplier of 0.9 treated that way
    // would become 0.
    EXPECT_EQ(summary.defence.multiplier, 0.9f);
    EXPECT_EQ(summary.maxEnergy.addition, 30.0f);
    EXPECT_EQ(summary.energyRegeneration.multiplier, 2.0f);
    EXPECT_EQ(summary.meleeSkill.addition, 3.0f);
    // No row feeds this figure, so it keeps its starting value, and the 99 under index 6 must not
    // leak into it.
    EXPECT_EQ(summary.healthRegeneration.addition, 0.0f);
}

TEST(SquadStatModifierSummary, TargetAndRequirementActionsGateTheirSubActions)
{
    Records r;
    ApplyModifiersAction health;
    health.modifiers = {r.Make(Modifier::AT_Entity, Modifier::TF_Entity, 0, kAdd, 10.0f)};

    struct Case
    {
        const char* name;
        bool excludeSelf;
        bool requirementMet;
        bool withSquad;
        float expected;
    };
    const Case cases[] = {
        {"exclude_self keeps everything out", true, true, true, 10.0f},
        {"a target action that includes the caster", false, true, true, 40.0f},
        {"failed requirements hide their sub-actions", false, false, true, 30.0f},
        {"without a squad a requirement adds nothing", false, true, false, 30.0f},
    };
    for (const Case& c : cases)
    {
        TargetAction target;
        target.excludeSelf = c.excludeSelf;
        // The same action listed twice counts twice, so this target action is worth 20 when it is
        // not kept out.
        target.subactions = {&health, &health};
        RequirementAction requirement;
        requirement.requirements = {std::make_shared<FixedRequirement>(c.requirementMet)};
        requirement.subactions = {&health};
        TargetAction outer;
        // The outer action must include the caster, because the default would keep out everything
        // beneath it and each case would sum to 0.
        outer.excludeSelf = false;
        outer.subactions = {&health, &target, &requirement};
        // The first case leaves out the requirement action, whose met requirement would add
        // another 10. What remains is 10 from the outer health action and nothing from the
        // excluded target action. The other cases start from 10 + 20 = 30, and the requirement
        // action adds 10 only when it is met and a record is given.
        if (c.excludeSelf)
        {
            outer.subactions = {&health, &target};
        }

        PrerequisiteRecord record;
        SquadStatModifierSummary summary;
        SumActionModifiers(&outer, summary, c.withSquad ? &record : nullptr);
        EXPECT_EQ(summary.maxHealth.addition, c.expected) << c.name;
    }
    TargetAction byDefault;
    byDefault.subactions = {&health};
    SquadStatModifierSummary summary;
    SumActionModifiers(&byDefault, summary, nullptr);
    EXPECT_EQ(summary.maxHealth.addition, 0.0f) << "exclude_self is set by default";
}
}  // namespace

/*
 * Walks an action tree without executing it and folds the modifiers found there into the caller's
 * summary. SumActionModifiers recurses through target and requirement actions until it reaches
 * actions that apply modifiers, and hands their lists to SumModifierList, which asks PairsOf where
 * a modifier belongs. The summary is passed by reference all the way down and is not reset here,
 * so calls for several trees add up in it.
 */
#include "game/gamemod/simulation/extensions/squadstatmodifiersummary.h"

#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

namespace
{
using Pair = SquadStatModifierSummary::Pair;

// The pairs a modifier feeds (general damage feeds two); none for one that counts for nothing.
int PairsOf(const Modifier& modifier, SquadStatModifierSummary& summary, Pair* out[2])
{
    // The index means nothing without the application type and family: 14 is maximum energy for a
    // squad but melee damage for a weapon. A modifier whose two types disagree, such as one
    // applied to an entity but aimed at a weapon, reaches the final return and feeds nothing.
    const int32_t application = modifier.GetApplicationType();
    const int32_t family = modifier.GetTargetFamily();
    const uint32_t index = modifier.GetKindIndex();
    if (application == Modifier::AT_Entity && family == Modifier::TF_Entity)
    {
        switch (index)
        {
            case 0:
                out[0] = &summary.maxHealth;
                return 1;
            case 1:
                out[0] = &summary.healthRegeneration;
                return 1;
            case 46:
                out[0] = &summary.defence;
                return 1;
            case 47:
                out[0] = &summary.meleeSkill;
                return 1;
            default:
                return 0;
        }
    }
    if (application == Modifier::AT_Squad && family == Modifier::TF_Squad)
    {
        switch (index)
        {
            case 14:
                out[0] = &summary.maxEnergy;
                return 1;
            case 12:
                out[0] = &summary.energyRegeneration;
                return 1;
            default:
                return 0;
        }
    }
    if (application == Modifier::AT_Weapon && family == Modifier::TF_Weapon)
    {
        switch (index)
        {
            case 14:
                out[0] = &summary.meleeDamage;
                return 1;
            case 15:
                out[0] = &summary.rangedDamage;
                return 1;
            case 7:
                out[0] = &summary.meleeDamage;
                out[1] = &summary.rangedDamage;
                // The returned count tells the caller how many entries of out are filled; entries
                // past it stay untouched.
                return 2;
            default:
                return 0;
        }
    }
    return 0;
}

// The requirements a campaign squad's screen shows (those with the display reason bit).
constexpr int32_t kDisplayRequirements = 2;
}  // namespace

void SumModifierList(const std::vector<const Modifier*>& modifiers,
                     SquadStatModifierSummary& summary)
{
    for (const Modifier* modifier : modifiers)
    {
        Pair* pairs[2] = {nullptr, nullptr};
        // A null entry gets a count of 0, so the loop below does not dereference it.
        const int count = modifier != nullptr ? PairsOf(*modifier, summary, pairs) : 0;
        for (int i = 0; i < count; ++i)
        {
            const float value = modifier->GetValue();
            if (modifier->GetUsageType() == Modifier::UT_Addition)
            {
                // The pair is recognised by its address. Truncation happens per modifier, before
                // summing: additions of 1.6 and 1.6 give 2, not 3, and -2.7 adds -2. Defence
                // multipliers are not truncated.
                const bool truncate = pairs[i] == &summary.defence;
                pairs[i]->addition +=
                    truncate ? static_cast<float>(static_cast<int32_t>(value)) : value;
            }
            else if (modifier->GetUsageType() == Modifier::UT_Multiplication)
            {
                // Factors compound: 1.5 and 2 on a starting multiplier of 1 give 3.
                pairs[i]->multiplier *= value;
            }
        }
    }
}

void SumActionModifiers(const ActionInfo* action, SquadStatModifierSummary& summary,
                        const PrerequisiteRecord* squad)
{
    // A null action fails all three casts and adds nothing.
    if (const auto* apply = dynamic_cast<const ApplyModifiersAction*>(action))
    {
        SumModifierList(apply->modifiers, summary);
    }
    else if (const auto* target = dynamic_cast<const TargetAction*>(action))
    {
        if (!target->excludeSelf)
        {
            for (const ActionInfo* sub : target->subactions)
            {
                SumActionModifiers(sub, summary, squad);
            }
        }
    }
    else if (const auto* requirement = dynamic_cast<const RequirementAction*>(action))
    {
        // The null test must come first, because the check dereferences the squad's record.
        // Without a record the whole subtree is dropped, including modifiers nested deeper.
        if (squad != nullptr && CheckPrerequisiteListForRecord(requirement->requirements, *squad, 0,
                                                               kDisplayRequirements))
        {
            for (const ActionInfo* sub : requirement->subactions)
            {
                SumActionModifiers(sub, summary, squad);
            }
        }
    }
}

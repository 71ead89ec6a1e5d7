#pragma once

// What a squad's wargear and abilities would do to its main figures, summed without a world for
// the campaign's squad screens: eight add-and-multiply pairs fed by the modifiers an action tree
// would apply. The caller sets the starting values (addition 0, multiplier 1).

#include <vector>

class ActionInfo;
class Modifier;
struct PrerequisiteRecord;

struct SquadStatModifierSummary
{
    struct Pair
    {
        float addition = 0.0f;
        float multiplier = 1.0f;
    };
    Pair maxHealth;
    Pair healthRegeneration;
    Pair maxEnergy;
    Pair energyRegeneration;
    Pair meleeSkill;
    Pair meleeDamage;
    Pair rangedDamage;
    Pair defence;
};

// Adds every modifier of the list: entity modifiers 0, 1, 47 and 46 (applied to an entity),
// squad modifiers 14 and 12 (applied to a squad), weapon modifiers 14, 15 and 7 (applied to a
// weapon; 7 feeds both damage pairs). Other modifiers, other pairings and enable modifiers are
// left out; a defence addition is truncated toward zero.
void SumModifierList(const std::vector<const Modifier*>& modifiers,
                     SquadStatModifierSummary& summary);
// Adds what the action tree would apply: a modifier action's list; a target action's
// sub-actions unless it leaves the caster out; a requirement action's sub-actions only when a
// squad's progress record is given and meets its requirements (those for display).
void SumActionModifiers(const ActionInfo* action, SquadStatModifierSummary& summary,
                        const PrerequisiteRecord* squad);

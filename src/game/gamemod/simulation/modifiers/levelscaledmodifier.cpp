/*
 * Reads level-ranged modifier entries from a blueprint table and turns an entry and a level into a
 * modifier with an interpolated value. Loading stores a template, the range and the two end
 * values; the strength is worked out on each request, and the modifier manager supplies the
 * matching modifier.
 */
#include "game/gamemod/simulation/modifiers/levelscaledmodifier.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

void LoadLevelScaledModifiers(std::vector<LevelScaledModifier>& list,
                              AttributesInterface& attributes)
{
    list.clear();
    list.reserve(attributes.GetChildCount());
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        attributes.EnterTable("modifier");
        const Modifier* modifier = LoadModifier(attributes);
        // The level fields stand beside "modifier", not in it, so its table is left before they
        // are read. Both tables are left even when the modifier did not read, or the next child
        // would be looked up in the wrong place.
        attributes.LeaveTable();
        if (modifier != nullptr)
        {
            LevelScaledModifier& entry = list.emplace_back();
            entry.modifier = modifier;
            // Both bounds default to 0, so an entry that gives neither holds at level 0 only.
            prop::GetIntWithDefault(attributes, "minimum_application_level", 0, entry.minimumLevel);
            prop::GetIntWithDefault(attributes, "maximum_application_level", 0, entry.maximumLevel);
            prop::GetFloatWithDefault(attributes, "value_at_minimum_application_level", 0.0f,
                                      entry.valueAtMinimum);
            prop::GetFloatWithDefault(attributes, "value_at_maximum_application_level", 0.0f,
                                      entry.valueAtMaximum);
        }
        attributes.LeaveTable();
    }
}

const Modifier* GetModifierForLevel(int32_t level, const LevelScaledModifier& entry)
{
    ModifierManager* manager = ModifierManager::Instance();
    // Both ends of the range are included; a minimum above the maximum matches no level.
    if (entry.modifier == nullptr || manager == nullptr || level < entry.minimumLevel ||
        level > entry.maximumLevel)
    {
        return nullptr;
    }
    // A range of one level would divide by zero, so it takes the low end. For levels 1 to 5 and
    // values 10 to 50, level 3 gives t = 2 / 4 = 0.5 and the value 10 + 40 * 0.5 = 30.
    const float t = entry.minimumLevel == entry.maximumLevel
                        ? 0.0f
                        : static_cast<float>(level - entry.minimumLevel) /
                              static_cast<float>(entry.maximumLevel - entry.minimumLevel);
    // The value is set in a copy, so the template stays as loaded for other levels.
    Modifier::Definition definition = entry.modifier->GetDefinition();
    definition.value = entry.valueAtMinimum + (entry.valueAtMaximum - entry.valueAtMinimum) * t;
    return manager->GetOrCreateModifier(definition, entry.modifier->GetName());
}

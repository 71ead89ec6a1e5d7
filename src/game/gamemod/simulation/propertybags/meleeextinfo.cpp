/*
 * Loads an entity's charge, leap and base size settings and looks after the six action lists that
 * go with them. Load reads the lists, PostLoadValidate checks them and CollectDependencies reports
 * them to the collector. The latter two name the same six lists by hand, so a new list has to be
 * added in all three places.
 */
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey MeleeExtInfo::kKey{"melee_ext"};

namespace
{
constexpr size_t kMaxBaseSizeLength = 254;

// The action list of the table `name` of the current table.
void LoadActionTable(AttributesInterface& attributes, const char* name, ActionList& list,
                     bool clearFirst)
{
    attributes.EnterTable(name);
    LoadActionList(list, attributes, ActionInfoRegistry::Global(), clearFirst);
    attributes.LeaveTable();
}
}  // namespace

float MeleeExtInfo::GetMeleeBaseSize(std::string_view name)
{
    // "small" and the fallback share kSmallBaseSize, so they cannot drift apart. "Very_Large"
    // gives 5.0, and an unlisted name such as "huge" gives 1.35 without a message.
    static constexpr struct
    {
        std::string_view name;
        float size;
    } kSizes[] = {
        {"small", kSmallBaseSize}, {"medium", 1.65f},         {"large", 3.03f},
        {"very_large", 5.0f},      {"very_very_large", 7.0f},
    };
    for (const auto& entry : kSizes)
    {
        if (base::EqualsNoCase(name, entry.name))
        {
            return entry.size;
        }
    }
    return kSmallBaseSize;
}

void MeleeExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("charge");
    prop::GetFloatWithDefault(attributes, "range", 0.0f, 1000.0f, 0.0f, chargeRange);
    prop::GetFloatWithDefault(attributes, "minimum_range", 0.0f, 1000.0f, 0.0f, chargeMinimumRange);
    // The blueprint gives seconds, but the bag keeps ticks, so the seconds live only in this
    // local.
    float cooldownSeconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "cooldown", 0.0f, 100000.0f, 0.0f, cooldownSeconds);
    chargeCooldown = SecondsToTicks()(cooldownSeconds);
    prop::GetBoolWithDefault(attributes, "ignore_melee_skill", false, chargeIgnoreMeleeSkill);
    LoadActionTable(attributes, "on_charge_actions", chargeOnChargeActions, true);
    LoadActionTable(attributes, "on_completion_actions", chargeOnCompletionActions, true);
    LoadActionTable(attributes, "on_completion_target_actions", chargeOnCompletionTargetActions,
                    true);
    // Back to the outer table before weapon_skill is read. The charge and leap tables both hold
    // "on_completion_actions", and only the table entered at the time tells them apart.
    attributes.LeaveTable();
    prop::GetIntWithDefault(attributes, "weapon_skill", 1, 100000, 1, weaponSkill);
    prop::GetFloatWithDefault(attributes, "in_combat_ranged_damage_modifier", 0.0f, 100000.0f, 1.0f,
                              inCombatRangedDamageModifier);
    attributes.EnterTable("leap");
    prop::GetBoolWithDefault(attributes, "can_leap", false, canLeap);
    attributes.EnterTable("jump_info");
    ReadJumpInfo(leapJumpInfo, attributes);
    attributes.LeaveTable();
    LoadActionTable(attributes, "on_start_actions", leapOnStartActions, false);
    LoadActionTable(attributes, "on_completion_actions", leapOnCompletionActions, false);
    LoadActionTable(attributes, "on_completion_target_actions", leapOnCompletionTargetActions,
                    false);
    attributes.LeaveTable();
    std::string baseSize;
    prop::GetStringWithDefault(attributes, "melee_base_size", "small", kMaxBaseSizeLength,
                               baseSize);
    meleeBaseSize = GetMeleeBaseSize(baseSize);
    // The key is made from the text as read, not from the matched size entry, so an unlisted name
    // gets the size of "small" but the key of its own text.
    meleeBaseSizeKey = dca::GetKey(baseSize.c_str());
    prop::GetBoolWithDefault(attributes, "has_melee_right_of_way", false, hasMeleeRightOfWay);
}

void MeleeExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // The loop goes over pointers because a braced list copies its elements; with plain ActionList
    // values the check would work on copies and leave the members as they were.
    for (ActionList* list :
         {&chargeOnChargeActions, &chargeOnCompletionActions, &chargeOnCompletionTargetActions,
          &leapOnStartActions, &leapOnCompletionActions, &leapOnCompletionTargetActions})
    {
        ValidateActionList(ActionInfoRegistry::Global(), group, *list);
    }
}

void MeleeExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const ActionList* list :
         {&chargeOnChargeActions, &chargeOnCompletionActions, &chargeOnCompletionTargetActions,
          &leapOnStartActions, &leapOnCompletionActions, &leapOnCompletionTargetActions})
    {
        collector.AddActionList(list);
    }
}

/*
 * Loads the knock-back tuning of an entity: a chance for each kind, the stand-up time in ticks and
 * the domino values. The kind number indexes both the key names and the stored chances, which ties
 * the two together.
 */
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey KnockbackExtInfo::kKey{"knockback_ext"};

const char* KnockbackExtInfo::GetChanceKey(int32_t kind)
{
    // The order must follow the Kind enum, since Load stores the chance read under kKeys[kind] in
    // chances[kind].
    static const char* const kKeys[kKindCount] = {"ability", "weapon", "domino", "light_weapon",
                                                  "medium_weapon"};
    return kind >= 0 && kind < kKindCount ? kKeys[kind] : nullptr;
}

void KnockbackExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("chance");
    for (int32_t kind = 0; kind < kKindCount; ++kind)
    {
        prop::GetFloatWithDefault(attributes, GetChanceKey(kind), 0.0f, 1.0f, 1.0f,
                                  chances[static_cast<size_t>(kind)]);
    }
    attributes.LeaveTable();
    float seconds = 1.0f;
    prop::GetFloatWithDefault(attributes, "stand_up_time", 0.0f, 10.0f, 1.0f, seconds);
    standUpTicks = SecondsToTicks()(seconds);
    prop::GetFloatWithDefault(attributes, "domino_strength_threshold", 0.0f, 100.0f, 100.0f,
                              dominoStrengthThreshold);
    float reduction = 100.0f;
    prop::GetFloatWithDefault(attributes, "domino_strength_reduction", 0.0f, 100.0f, 100.0f,
                              reduction);
    // The percentage lost is stored as the factor kept: a reduction of 25 gives 0.75, so
    // ReduceDominoStrength turns 4 into 3.
    dominoStrengthFactor = 1.0f - reduction * 0.01f;
    dominoKnockback = MakeDefaultKnockbackSettings();
    attributes.EnterTable("domino_knockback");
    LoadKnockbackSettings(attributes, dominoKnockback);
    attributes.LeaveTable();
}

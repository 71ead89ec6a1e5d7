/*
 * Defines the key records of the bag classes that the header's macros declare. A class added there
 * needs its key defined here too, or uses of it fail to link.
 */
#include "game/gamemod/simulation/propertybags/stubbags.h"

const PropertyBagKey AttentionGenExtInfo::kKey{"attention_gen_ext", true};
const PropertyBagKey HazardExtInfo::kKey{"hazard_ext", true};
const PropertyBagKey ModifierExtInfo::kKey{"modifier_ext", true};
const PropertyBagKey SquadItemSlotExtInfo::kKey{"squad_item_slot_ext", true};
const PropertyBagKey SquadModifierExtInfo::kKey{"squad_modifier_ext", true};
const PropertyBagKey ModTuning::AttentionInfo::kKey{"attention", true};

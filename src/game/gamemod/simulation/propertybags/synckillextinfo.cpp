/*
 * Reads an entity's sync-kill chance and the kills it can perform, then checks the actions
 * attached to each kill. Load must come first, since PostLoadValidate walks the stored kills.
 */
#include "game/gamemod/simulation/propertybags/synckillextinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SyncKillExtInfo::kKey{"synckill_ext"};

void SyncKillExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    float percent = 0.0f;
    prop::GetFloatWithDefault(attributes, "chance", 0.0f, 100.0f, 0.0f, percent);
    // A chance of 50 is stored as 0.5.
    chance = PercentageToProbability()(percent);
    LoadSyncKillList(attributes, "synckill_types", synckillTypes);
}

void SyncKillExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // Taken by reference so that actions dropped by the check disappear from the stored kill and
    // not from a copy.
    for (SyncKillInfo& type : synckillTypes)
    {
        ValidateActionList(ActionInfoRegistry::Global(), group, type.actionsToRun);
    }
}

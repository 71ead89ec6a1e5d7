/*
 * Turns the name of the hold type into an index of its family and collects the modifiers of a
 * nested table. The name is resolved during the load, so the families have to be there first;
 * without a family manager, or with an empty name, the index is -1.
 */
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"

#include <string>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey SquadHoldableExtInfo::kKey{"squad_holdable_ext"};

namespace
{
constexpr size_t kMaxNameLength = 255;
}  // namespace

void SquadHoldableExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "hold_type", "", kMaxNameLength, name);
    const FamilyManager* families = FamilyManager::Instance();
    holdType = families != nullptr && !name.empty()
                   ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kHoldType), name)
                   : -1;
    attributes.EnterTable("modifier_table");
    LoadModifierList(modifierTable, attributes);
    attributes.LeaveTable();
}

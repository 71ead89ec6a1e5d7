/*
 * Reads a hit material's single setting, the effect material name, as a key from its table.
 */
#include "game/gamemod/simulation/propertybags/hitmaterialbag.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey HitMaterialBag::kKey{"hit_material_bag"};

void HitMaterialBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::LoadDCAKey(attributes, "fx_material_name", fxMaterialName);
}

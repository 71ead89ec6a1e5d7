/*
 * Reads the stance's button flag, button texts and usage text straight into the members, with the
 * button off when its key is missing.
 */
#include "game/gamemod/simulation/propertybags/camouflagestancebag.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey CamouflageStanceBag::kKey{"camouflage_stance_bag"};

void CamouflageStanceBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "has_ui_button", false, hasUIButton);
    ReadUIInfoTexts(uiInfo, attributes, "ui_info");
    usageText = prop::GetLocString(attributes, "ui_usage_txt");
}

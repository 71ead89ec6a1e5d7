#pragma once

// A camouflage stance blueprint (group type 17): whether the stance has a button in the UI,
// the button's texts and its usage text.
//
//   camouflage_stance_bag = { has_ui_button = true, ui_info = { screen_name = loc(3201) },
//                             ui_usage_txt = loc(3202) }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class CamouflageStanceBag final
    : public PropertyBagTemplate<CamouflageStanceBag, BGT_CamouflageStance, true>
{
public:
    static const PropertyBagKey kKey;

    // A blueprint without "ui_info" or "ui_usage_txt" keeps an empty block and text.
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    bool hasUIButton = false;
    UIInfoData uiInfo;
    LocString usageText;
};

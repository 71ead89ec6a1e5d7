#pragma once

// A hit material ("hit_material_bag", group type 15, required): the effect material impacts on
// it play.
//
//   hit_material_bag = { fx_material_name = "dirt" }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"

class HitMaterialBag final : public PropertyBagTemplate<HitMaterialBag, BGT_HitMaterial, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    dca::Key fxMaterialName;
};

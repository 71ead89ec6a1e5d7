#pragma once

// A terrain or object material ("material_bag", group type 8, required): the cover it gives,
// the hit material impacts on it use, and its priority (where materials meet, the one of higher
// priority wins).
//
//   material_bag = {
//       cover_type = "tp_light",              -- a "type_cover" name; its default when unknown
//       priority = 40,                        -- 0 to 255
//       hit_material = "hit_material\dirt",   -- the default
//       ui_info = { screen_name = loc(3) },
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class MaterialBag final : public PropertyBagTemplate<MaterialBag, BGT_Material, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr int32_t kMaxPriority = 255;
    static constexpr const char* kDefaultHitMaterial = "hit_material\\dirt";

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    const PropertyBagGroup* hitMaterial = nullptr;  // null when that blueprint does not exist
    int32_t coverType = 0;                          // index in "type_cover"
    int32_t priority = 0;
    UIInfoData uiInfo;
};

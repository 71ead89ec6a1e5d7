#pragma once

// The cover an object gives ("obj_cover_ext", entity blueprints, not required); every key is
// optional.
//
//   obj_cover_ext = {
//       is_obj_cover = true,                 -- without it the object gives no cover
//       cover_type = "tp_heavy",             -- a name of "type_cover", default "tp_open"
//       lengthwise_spots = true,             -- spots only along the two long sides
//       is_cover_directional = false,
//       use_simbox_range = false,            -- the cover area is the simulation box
//       use_simbox_range_plus_spots = false, -- ... grown by the cover spot size (wins)
//       cant_shoot_from_cover = false,
//       animation = { state_machine_name = "cover", cover_enabled_state = "up",
//                     cover_disabled_state = "down" },
//       cover_disable_requirements = { ... },  -- requirement lists (both or neither work)
//       cover_enable_requirements = { ... },
//       ui_info = { ... },
//   }
//
// Without either simulation-box option the cover area is the cover box file of the entity's art
// (coverboxfile.h); a missing or unreadable file gives a warning and the box 0.01 x 0.01 at the
// object's position. The file's checksum joins the blueprint's content checksum.
//
// Validation: an object outside the spatial bucket system loses its object cover (with a
// warning); the box is deep cover when its forward half extent exceeds the simulation box's
// by more than twice the cover tuning's "cover_search_radius": such an object announces itself
// to the soldiers inside its box, since they may stand beyond the search radius.
//
// The numbers stay readable by name too (bagvaluetable.h) for the readers that ask by name.

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagvaluetable.h"
#include "game/gamemod/simulation/propertybags/coverboxfile.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class ObjCoverExtInfo final : public PropertyBagTemplate<ObjCoverExtInfo, BGT_Entity, false>,
                              public BagValues
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    const BagValueTable& GetValueTable() const override { return m_values; }

    int32_t coverType = 0;  // index in "type_cover"
    dca::Key coverDisabledState;
    dca::Key coverEnabledState;
    dca::Key stateMachineName;  // invalid: no animator requests
    CoverBox coverBox;
    UIInfoData uiInfo;
    PrerequisiteList coverDisableRequirements;
    PrerequisiteList coverEnableRequirements;
    bool isObjectCover = false;
    bool lengthwiseSpots = false;
    bool isCoverDirectional = false;
    bool useSimboxRange = false;
    bool useSimboxRangePlusSpots = false;
    bool cantShootFromCover = false;
    bool hasRequirements = false;  // both lists non-empty
    bool deepCover = false;

private:
    BagValueTable m_values;
};

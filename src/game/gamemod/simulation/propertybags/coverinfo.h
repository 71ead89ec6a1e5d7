#pragma once

// The cover bag of the tuning blueprint ("cover", group type 7, required): the geometry of
// cover spots and, per cover type of the family "type_cover", how it behaves and shows.
//
//   cover = {
//       cover_spot_size = 1.5, cover_spot_spacing = 1, cover_search_radius = 5,
//       cover_type_for_water = "tp_water",
//       cover_information = {
//           tp_heavy = { can_camouflage = true, priority = 0, cursor = "heavy",
//                        cover_icon = "cover_heavy", cover_object_flash_action = "flash",
//                        object_cover_ui_information = { screen_name = loc(4001) },
//                        terrain_cover_ui_information = { screen_name = loc(4002) } },
//       },
//   }

#include <cstdint>
#include <limits>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

enum CoverCursor : int32_t
{
    kCoverCursorNone = 0,
    kCoverCursorLight = 1,
    kCoverCursorHeavy = 2,
};

// A record for a cover type "cover_information" does not list keeps these values.
struct CoverTypeInfo
{
    static constexpr int32_t kUnlistedPriority = std::numeric_limits<int32_t>::max();
    static constexpr size_t kMaxPreviewIconLength = 127;
    static constexpr size_t kMaxCoverIconLength = 255;

    bool canCamouflage = true;
    bool showPreviewIcon = false;
    bool showPreviewIconOnConfirm = false;
    UIInfoData terrainCoverUI;
    UIInfoData objectCoverUI;
    std::string terrainCoverPreviewIcon;
    std::string objectCoverPreviewIcon;
    CoverCursor cursor = kCoverCursorNone;
    std::string coverIcon;
    dca::Key coverObjectFlashAction = dca::Key::INVALID;
    int32_t priority = kUnlistedPriority;  // smaller is stronger
};

namespace ModTuning
{
class CoverInfo final : public PropertyBagTemplate<CoverInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    // Labels of "cover_information" are compared by their first 31 bytes.
    static constexpr size_t kMaxLabelLength = 31;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // kUnlistedPriority for an index beyond the cover types.
    int32_t GetCoverPriority(uint32_t coverType) const;
    // The object cover's preview icon when `object` is set, else the terrain cover's; empty for
    // an index beyond the cover types.
    const std::string& GetPreviewIcon(uint32_t coverType, bool object) const;

    int32_t waterCoverType = -1;  // index in "type_cover", -1 for an unknown name
    float coverSearchRadius = 5.0f;
    float coverSpotSize = 1.5f;
    float coverSpotSpacing = 1.0f;
    PropertyBagVector<CoverTypeInfo> coverTypes;  // index = cover type
};
}  // namespace ModTuning

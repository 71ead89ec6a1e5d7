#pragma once

// How the UI shows an entity ("ui_ext", group type 0, not required): selection behaviour,
// texts, speech codes, minimap appearance, ghosting, kicker texts, occlusion, names, icons and
// the folder of its race's UI textures.
//
//   ui_ext = {
//       selection = { selection_name = "soldier", selection_type = "squad_select" },
//       icon_name = "ember_rifleman", screen_name = "Ember Rifleman",  -- the UI texts
//       minimap_enable = true, minimap_teamcolor = false, minimap_color = 4278190335,
//       minimap_blip_override = "hero",
//       occlusion_state = "can_be_occluded",
//   }
//
// Without a "selection" table the three selection keys are read from the bag's own table.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "engine/math/colour.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class UIExtInfo final : public PropertyBagTemplate<UIExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxNameLength = 255;
    static constexpr const char* kTextureRoot = "DATA:UI/textures/";

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Switches ghosting off for an entity always revealed in the fog of war (with a message);
    // the texture folder of the race that the entity's "type_ext" names.
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // "single_entity_select" 1, "multi_entity_select" 2, "multi_entity_kind_select" 3,
    // "squad_select" 4, "targettable" 5, other 0; ignoring case.
    static int32_t ParseSelectionType(std::string_view name);
    // "building" 0, "prop" 1, "soldier" 2, "hero" 3, "vehicle" 4, "walker" 5, other 6.
    static int32_t ParseSelectionName(std::string_view name);
    // "obb" 1, "terrain_footprint" 2, other 0.
    static int32_t ParseAltSelection(std::string_view name);
    // "no_occlusion" 0, "occlude_others" 1, "can_be_occluded" 2, other 0 (exact).
    static int32_t ParseOcclusionState(std::string_view name);

    // Selection
    int32_t selectionType = 4;
    int32_t selectionName = 0;
    int32_t altSelection = 0;

    // Minimap, ghosting, occlusion
    bool minimapEnable = true;
    bool minimapTeamColour = true;
    Math::Colour minimapColour;
    int32_t minimapBlipOverride = -1;
    bool ghostEnable = false;
    int32_t occlusionState = 0;

    // Texts and speech
    UIInfoData ui;
    LocString tooltip;
    SpeechCodeList speechCode3;
    SpeechCodeList speechCode2;
    std::string btnClickSpeech;
    SpeechCodeList speechCodeCover;
    SpeechCodeList speaker;
    std::string speechDirectory;
    bool apKilledKicker = false;
    bool apLossKicker = false;
    LocString entityName;
    LocString entityType;

    // Art
    std::string iconName;
    std::string textureFolder;  // "DATA:UI/textures/<race>/", "neutral/" without a race
    std::string sergeantCasterDecorator;
    std::string sergeantCombinationDecorator;
    std::string sergeantReplacementDecorator;
};

// The UI texture folder of a race blueprint: "DATA:UI/textures/" and the race's file name and
// "/", or "neutral/" for no race (or one not loaded); at most UIExtInfo::kMaxNameLength.
std::string BuildRaceUITexturePath(const PropertyBagGroup* race);

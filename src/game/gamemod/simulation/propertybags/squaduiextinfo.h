#pragma once

// What the HUD, the decorators, the minimap and the battle speech know of a squad
// ("squad_ui_ext", group type 1, required): names and texts, icons and portraits with
// per-chapter replacements, decorator textures, the squad-name set, selection grouping,
// build-button placement and speech codes with per-chapter replacements.
//
//   squad_ui_ext = {
//       icon_name = "vendrake_ford_warden",           -- the UI texts are read from this table
//       squad_name_set = "squad_name_sets\vendrake_squads",
//       ui_unit_ratings = { vs_infantry = 2, vs_structures = -1 },   -- -9.9..9.9
//       build_button_index = 1,                       -- 1-based; kept 0-based
//       speech = { speaker_specific = { codes = { "ven" } },
//                  speaker_specific_chapter_overrides = {
//                      { chapter_key_name = "ember", codes = { "emb" } } } },
//       icon_name_chapter_overrides = { { chapter_key_name = "ember", icon_name = "x" } },
//       minimap_blip_override = "hero",
//   }
//
// The texture folder is that of the first unit's "ui_ext", else "DATA:UI/textures/neutral/".
// Chapter names come from the caller (the owner's chapter in the match set-up; empty for none).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/propertybags/speechblock.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class SquadNameBag;

class SquadUIExtInfo final : public PropertyBagTemplate<SquadUIExtInfo, BGT_Squad, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxNameLength = 255;
    static constexpr size_t kMaxPathLength = 511;
    static constexpr const char* kNeutralFolder = "DATA:UI/textures/neutral/";

    struct ChapterSpeechOverride
    {
        std::u16string chapterKeyName;
        SpeechCodeList codes;
    };
    struct ChapterIconOverride
    {
        std::u16string chapterKeyName;
        std::string iconName;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Resolves the name bag and takes the texture folder of the first unit's "ui_ext".
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // "victory_point" 0, "requisition" 1, "power" 2, "squad" 3, "boss" 4, "building" 5,
    // "hero" 6, "vehicle" 8, ignoring case; -1 for any other text.
    static int32_t ParseMinimapBlipOverride(std::string_view name);

    // The speaker list for an owner of the chapter: the first override of that chapter
    // (ignoring case), else the default list. An empty chapter takes the default.
    const SpeechCodeList& GetSpeakerSpecific(std::u16string_view chapter) const;
    const SpeechCodeList& GetSpeakerGeneric(std::u16string_view chapter) const;
    // texture folder + "portraits/" + the chapter's icon override or the icon name; empty
    // without either. At most 511 bytes.
    std::string GetPortraitPath(std::u16string_view chapter) const;
    // The textures the UI precaches for the squad, each at most 511 bytes; those of empty
    // names are left out.
    std::vector<std::string> GetPrecacheTexturePaths() const;

    // Texts
    UIInfoData ui;
    LocString squadName;
    LocString squadType;
    std::array<float, 4> unitRatings{};  // vs_infantry, vs_lightarmor, vs_heavyarmor, vs_structures

    // Panel and selection
    bool showCount = false;
    bool heroPortrait = false;
    int32_t uiPriority = 0;
    int32_t uiGroupPosition = 1;
    Dictionary::Key selectionGroup;
    bool showDecorator = true;
    bool simpleDecorator = false;
    bool allowSquadTab = true;
    int32_t buildButtonIndex = 0;  // 0-based; -1 for none
    const PropertyBagGroup* facingArrow = nullptr;
    int32_t minimapBlipOverride = -1;

    // Names
    const PropertyBagGroup* squadNameSet = nullptr;
    const SquadNameBag* squadNameBag = nullptr;  // set after loading

    // Speech
    SpeechBlock speech;
    SpeechCodeList speakerSpecific;
    SpeechCodeList speakerGeneric;
    std::vector<ChapterSpeechOverride> speakerSpecificOverrides;
    std::vector<ChapterSpeechOverride> speakerGenericOverrides;

    // Art
    std::string iconName;
    std::string decoratorName;
    std::string textureFolder = kNeutralFolder;
    std::vector<ChapterIconOverride> iconOverrides;
};

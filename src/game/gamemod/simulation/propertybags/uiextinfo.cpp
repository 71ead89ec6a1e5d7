/*
 * Loads how an entity appears in the UI and turns its option names into integer codes through
 * small lookup tables. Load reads only the bag's own attributes. PostLoadValidate then settles
 * what depends on other bags of the same group: ghosting is checked against the entity bag, and
 * the texture folder is built from the race held by the type bag. Most option names are matched
 * ignoring case, with a separate code for unknown names.
 */
#include "game/gamemod/simulation/propertybags/uiextinfo.h"

#include <algorithm>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"

const PropertyBagKey UIExtInfo::kKey{"ui_ext"};

namespace
{
struct NamedCode
{
    const char* name;
    int32_t code;
};

// Returns the code of the first entry that equals the name ignoring case, or `otherwise` if none
// does. The array size is deduced, so a table can grow without a count to update.
template <size_t N>
int32_t FindCode(const NamedCode (&table)[N], std::string_view name, int32_t otherwise)
{
    for (const NamedCode& entry : table)
    {
        if (base::EqualsNoCase(name, entry.name))
        {
            return entry.code;
        }
    }
    return otherwise;
}

constexpr size_t kMaxSelectionNameLength = 79;
constexpr size_t kMaxStateLength = 127;
constexpr size_t kMaxSpeechDirectoryLength = 63;
}  // namespace

int32_t UIExtInfo::ParseSelectionType(std::string_view name)
{
    static constexpr NamedCode kTable[] = {{"single_entity_select", 1},
                                           {"multi_entity_select", 2},
                                           {"multi_entity_kind_select", 3},
                                           {"squad_select", 4},
                                           {"targettable", 5}};
    return FindCode(kTable, name, 0);
}

int32_t UIExtInfo::ParseSelectionName(std::string_view name)
{
    // Code 0 is taken by "building", so an unknown name needs a code of its own, 6, unlike the
    // tables where 0 means no match.
    static constexpr NamedCode kTable[] = {{"building", 0}, {"prop", 1},    {"soldier", 2},
                                           {"hero", 3},     {"vehicle", 4}, {"walker", 5}};
    return FindCode(kTable, name, 6);
}

int32_t UIExtInfo::ParseAltSelection(std::string_view name)
{
    static constexpr NamedCode kTable[] = {{"obb", 1}, {"terrain_footprint", 2}};
    return FindCode(kTable, name, 0);
}

int32_t UIExtInfo::ParseOcclusionState(std::string_view name)
{
    // Unlike the other parsers here this one compares exactly: "Occlude_Others" gives 0.
    if (name == "occlude_others")
    {
        return 1;
    }
    return name == "can_be_occluded" ? 2 : 0;
}

void UIExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // The answer is remembered so that LeaveTable runs only if EnterTable did; an unmatched leave
    // would put the later reads in the wrong table.
    const bool selectionTable = attributes.HasTable("selection");
    if (selectionTable)
    {
        attributes.EnterTable("selection");
    }
    std::string text;
    // A missing key and an unknown name end differently: the default "building" gives code 0, an
    // unknown name 6. In the same way selection_type gives 4 when missing and 0 when unknown.
    prop::GetStringWithDefault(attributes, "selection_name", "building", kMaxSelectionNameLength,
                               text);
    selectionName = ParseSelectionName(text);
    prop::GetStringWithDefault(attributes, "selection_type", "squad_select", kMaxNameLength, text);
    selectionType = ParseSelectionType(text);
    prop::GetStringWithDefault(attributes, "alt_selection", "none", kMaxNameLength, text);
    altSelection = ParseAltSelection(text);
    if (selectionTable)
    {
        attributes.LeaveTable();
    }

    ReadUIInfoTexts(ui, attributes, "");
    tooltip = prop::GetLocString(attributes, "tooltip_txt");

    attributes.EnterTable("speech");
    ReadSpeechCodeList("speech_code_2", attributes, speechCode2, 2);
    ReadSpeechCodeList("speech_code_3", attributes, speechCode3, 3);
    prop::GetStringWithDefault(attributes, "btn_click_speech", "", kMaxNameLength, btnClickSpeech);
    ReadSpeechCodeList("speech_code_cover", attributes, speechCodeCover, 3);
    ReadSpeechCodeList("speaker", attributes, speaker, 3);
    prop::GetStringWithDefault(attributes, "speech_directory", "sound:STREAMED_SPEECH\\",
                               kMaxSpeechDirectoryLength, speechDirectory);
    attributes.LeaveTable();

    prop::GetBoolWithDefault(attributes, "ghost_enable", false, ghostEnable);
    prop::GetBoolWithDefault(attributes, "minimap_enable", true, minimapEnable);
    // These are set before the test so that a bag with the minimap off ends in a defined state,
    // even on a second load. Team colour is then false, although the member starts as true.
    minimapColour = {};
    minimapBlipOverride = -1;
    minimapTeamColour = false;
    if (minimapEnable)
    {
        prop::GetBoolWithDefault(attributes, "minimap_teamcolor", true, minimapTeamColour);
        if (minimapTeamColour)
        {
            // With team colours on, this fixed colour is stored and "minimap_color" is not read at
            // all.
            minimapColour = {255, 0, 255, 255};
        }
        else
        {
            uint32_t packed = 0xff000000u;
            prop::LoadColourLegacy(attributes, "minimap_color", 0xff000000u, packed);
            // The packed number is split from its lowest byte upwards: 4278190335 is 0xFF0000FF
            // and gives {255, 0, 0, 255}. The default 0xff000000 gives {0, 0, 0, 255}.
            minimapColour = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                             static_cast<uint8_t>(packed >> 16),
                             static_cast<uint8_t>(packed >> 24)};
        }
        prop::GetStringWithDefault(attributes, "minimap_blip_override", "", kMaxNameLength, text);
        minimapBlipOverride = SquadUIExtInfo::ParseMinimapBlipOverride(text);
    }

    prop::GetBoolWithDefault(attributes, "ap_killed_kicker", false, apKilledKicker);
    prop::GetBoolWithDefault(attributes, "ap_loss_kicker", false, apLossKicker);
    prop::GetStringWithDefault(attributes, "occlusion_state", "no_occlusion", kMaxStateLength,
                               text);
    occlusionState = ParseOcclusionState(text);

    entityName = prop::GetLocString(attributes, "entity_name");
    entityType = prop::GetLocString(attributes, "entity_type");
    prop::GetStringWithDefault(attributes, "icon_name", "", kMaxNameLength, iconName);
    prop::GetStringWithDefault(attributes, "sergeant_caster_decorator", "", kMaxNameLength,
                               sergeantCasterDecorator);
    prop::GetStringWithDefault(attributes, "sergeant_combination_decorator", "", kMaxNameLength,
                               sergeantCombinationDecorator);
    prop::GetStringWithDefault(attributes, "sergeant_replacement_decorator", "", kMaxNameLength,
                               sergeantReplacementDecorator);
}

void UIExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    const EntityExtInfo* entity = Query<EntityExtInfo>(group);
    // A group without an entity bag has nothing to conflict with, so its ghosting setting stays as
    // loaded.
    if (ghostEnable && entity != nullptr && entity->alwaysRevealedInFOW)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "Entity is set to be always revealed in FOW (entity_ext) and it is "
                              "also set to ghostable (ui_ext)!  Removing ghostable attribute!");
        ghostEnable = false;
    }
    const TypeExtInfo* type = Query<TypeExtInfo>(group);
    // Built here and not in Load because the race comes from another bag of the group, which has
    // to be loaded first. A group without a type bag passes null and gets the neutral folder.
    textureFolder = BuildRaceUITexturePath(type != nullptr ? type->race : nullptr);
}

std::string BuildRaceUITexturePath(const PropertyBagGroup* race)
{
    // The race's bag is queried only once the race has finished loading; until then the race
    // counts as none. The caller stores the resulting text, so a race that completes later doesn't
    // change it.
    const RaceBag* bag =
        race != nullptr && race->IsLoadComplete() ? Query<RaceBag>(*race) : nullptr;
    const std::string raceName = bag != nullptr ? bag->raceName : std::string();
    // A race named "vendrake" gives "DATA:UI/textures/vendrake/". A null race, a race without the
    // bag and an empty race name all give "DATA:UI/textures/neutral/".
    std::string folder =
        std::string(UIExtInfo::kTextureRoot) + (raceName.empty() ? "neutral" : raceName) + "/";
    // The minimum is needed because resize would otherwise pad a short path with zero characters
    // up to 255. A path that is too long loses its end, including the closing slash.
    folder.resize(std::min(folder.size(), UIExtInfo::kMaxNameLength));
    return folder;
}

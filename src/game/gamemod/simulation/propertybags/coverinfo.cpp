/*
 * Fills one record per cover type from the tuning blueprint and answers lookups by cover type
 * index. Load sizes the records from the cover family, then goes through the children of
 * "cover_information" and resolves their labels to family indices, so the order of entries in the
 * file doesn't matter. The getters rely on that indexing and give a fallback value for an index
 * past the end, so callers needn't check the range first.
 */
#include "game/gamemod/simulation/propertybags/coverinfo.h"

#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{

// The comparison is exact, including case; "none" and unknown words both end as kCoverCursorNone.
CoverCursor ParseCursor(const std::string& text)
{
    if (text == "light")
    {
        return kCoverCursorLight;
    }
    if (text == "heavy")
    {
        return kCoverCursorHeavy;
    }
    return kCoverCursorNone;
}

// The defaults here differ from those in CoverTypeInfo: a listed type with an empty table shows
// its preview icons and has priority 0, while an unlisted one hides them and keeps
// kUnlistedPriority.
void ReadCoverType(AttributesInterface& attributes, CoverTypeInfo& info)
{
    prop::GetBoolWithDefault(attributes, "can_camouflage", true, info.canCamouflage);
    prop::GetBoolWithDefault(attributes, "show_preview_icon", true, info.showPreviewIcon);
    prop::GetBoolWithDefault(attributes, "show_preview_icon_on_confirm", true,
                             info.showPreviewIconOnConfirm);
    prop::GetIntWithDefault(attributes, "priority", 0, info.priority);
    prop::GetStringWithDefault(attributes, "object_cover_preview_icon", "",
                               CoverTypeInfo::kMaxPreviewIconLength, info.objectCoverPreviewIcon);
    prop::GetStringWithDefault(attributes, "terrain_cover_preview_icon", "",
                               CoverTypeInfo::kMaxPreviewIconLength, info.terrainCoverPreviewIcon);
    prop::GetStringWithDefault(attributes, "cover_icon", "", CoverTypeInfo::kMaxCoverIconLength,
                               info.coverIcon);
    ReadUIInfoTexts(info.objectCoverUI, attributes, "object_cover_ui_information");
    ReadUIInfoTexts(info.terrainCoverUI, attributes, "terrain_cover_ui_information");
    std::string flash;
    prop::GetStringWithDefault(attributes, "cover_object_flash_action", "", 127, flash);
    // An empty name becomes INVALID explicitly instead of being turned into a key.
    info.coverObjectFlashAction = flash.empty() ? dca::Key::INVALID : dca::GetKey(flash);
    std::string cursor;
    prop::GetStringWithDefault(attributes, "cursor", "none", 31, cursor);
    info.cursor = ParseCursor(cursor);
}
}  // namespace

namespace ModTuning
{
const PropertyBagKey CoverInfo::kKey{"cover"};

void CoverInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "cover_spot_size", 1.5f, coverSpotSize);
    prop::GetFloatWithDefault(attributes, "cover_spot_spacing", 1.0f, coverSpotSpacing);
    prop::GetFloatWithDefault(attributes, "cover_search_radius", 5.0f, coverSearchRadius);

    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& coverFamily =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeCover) : kNoFamily;

    std::string water;
    prop::GetStringWithDefault(attributes, "cover_type_for_water", "type_cover\\tp_open", 255,
                               water);
    waterCoverType = FindFamilyTypeIndex(coverFamily, water);

    // Records are reset before reading, so types that the file doesn't list hold the unlisted
    // values even after a second load.
    coverTypes.assign(coverFamily.typeNames.size(), CoverTypeInfo{});
    attributes.EnterTable("cover_information");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string label;
        attributes.GetChildLabel(i, label, AttributeTree::kMaxLabelBytes);
        // A label of 31 bytes is still looked up; one of 32 is skipped with a note.
        if (label.size() > kMaxLabelLength)
        {
            // Cut to 31 bytes the label could name no cover type of a longer name.
            dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                                  attributes.GetRelativeName().c_str(),
                                  "cover_information: the label '%s' is longer than %d bytes "
                                  "and names no cover type; the entry is skipped",
                                  label.c_str(), static_cast<int32_t>(kMaxLabelLength));
            continue;
        }
        const int32_t index = FindFamilyTypeIndex(coverFamily, label);
        // Must come before the access below, as a label outside the family has no record to fill.
        // Skipping happens before EnterChild, so there is no table to leave.
        if (index < 0 || static_cast<size_t>(index) >= coverTypes.size())
        {
            continue;
        }
        attributes.EnterChild(i);
        ReadCoverType(attributes, coverTypes[static_cast<size_t>(index)]);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

// The index is unsigned, so a waterCoverType of -1 passed here becomes 4294967295 and falls into
// the unlisted case, which ranks weakest because smaller is stronger.
int32_t CoverInfo::GetCoverPriority(uint32_t coverType) const
{
    return coverType < coverTypes.size() ? coverTypes[coverType].priority
                                         : CoverTypeInfo::kUnlistedPriority;
}

// The result is a reference: to a static empty string for an unknown index, otherwise into
// coverTypes, where it holds only until the records are next replaced.
const std::string& CoverInfo::GetPreviewIcon(uint32_t coverType, bool object) const
{
    static const std::string kNone;
    if (coverType >= coverTypes.size())
    {
        return kNone;
    }
    const CoverTypeInfo& info = coverTypes[coverType];
    return object ? info.objectCoverPreviewIcon : info.terrainCoverPreviewIcon;
}
}  // namespace ModTuning

/*
 * Loads the marks a hit leaves on the terrain, splat textures by ground material and a height
 * deformation, and later places them in the world. The loaders check names and ranges, report what
 * they reject and register accepted names with TerrainMarkService. The placing functions look up
 * the ground material under a position, choose the matching splat and pass the result to the same
 * service. Loading still fills the records when no service exists, while placing then does
 * nothing. Materials are compared by the key of their last path part, both when loading and when
 * placing, so both sides must go through SplatMaterialKey.
 */
#include "game/gamemod/simulation/actions/core/terrainhitinfo.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/blueprintnames.h"
#include "game/gamemod/simulation/actions/core/terrainmarkservice.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr size_t kMaxTypeLength = 255;
// The position in this array is the number stored in deformType, so reordering the names changes
// what existing blueprints mean; "additive_from_min" is 3.
constexpr std::array<std::string_view, 4> kDeformTypes = {
    "additive", "additive_from_center", "additive_from_average", "additive_from_min"};
const FourLetterID kSplatRotationDraw("SPRT");

// Without a manager no group counts as existing, so LoadSplatList then rejects every entry that
// names a material.
bool MaterialGroupExists(const std::string& material)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    return manager != nullptr && manager->GetGroup(material) != nullptr;
}

// The match is exact, including case; -1 tells the caller to fall back to its default.
int32_t FindDeformType(std::string_view name)
{
    for (size_t i = 0; i < kDeformTypes.size(); ++i)
    {
        if (name == kDeformTypes[i])
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
}  // namespace

// Only the part after the last slash or backslash counts, so "terrain\mud" and "mud" give the same
// key. Two materials with the same last part in different folders are therefore one material to
// the splat list.
dca::Key SplatMaterialKey(const std::string& material)
{
    const size_t separator = material.find_last_of("\\/");
    return dca::GetKey(separator == std::string::npos
                           ? std::string_view(material)
                           : std::string_view(material).substr(separator + 1));
}

void LoadSplatList(AttributesInterface& attributes, SplatList& list)
{
    list.clear();
    attributes.EnterTable("splat_list");
    const size_t count = attributes.GetChildCount();
    // The cap limits only the memory reserved up front; a list with more than 64 children still
    // loads in full.
    list.reserve(std::min<size_t>(count, 64));
    TerrainMarkService* service = TerrainMarkService::Instance();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string texture;
        std::string material;
        const bool textureFits = ReadBoundedName(attributes, "splat_texture", "",
                                                 SplatListEntry::kMaxNameLength, texture);
        const bool materialFits = ReadBoundedName(attributes, "terrain_material", "",
                                                  SplatListEntry::kMaxNameLength, material);
        const int index = static_cast<int>(i);
        // The checks run from length to existence to duplicates, and each rejected element gets
        // one warning with its index. A rejected element does not stop the ones after it.
        if (!textureFits || !materialFits)
        {
            prop::Warning(attributes,
                          "TerrainHit: name longer than %d characters in splat_list element "
                          "(%d) - element ignored",
                          static_cast<int>(SplatListEntry::kMaxNameLength), index);
        }
        else if (!material.empty() && !MaterialGroupExists(material))
        {
            prop::Warning(attributes,
                          "TerrainHit: Invalid terrain_material(%s) in splat_list element (%d)",
                          material.c_str(), index);
        }
        else
        {
            // An empty material skips the existence check on purpose of its role: its key marks
            // the entry that FindSplatTexture falls back to. Like any other key it can be listed
            // once.
            const dca::Key key = SplatMaterialKey(material);
            // The first entry for a material wins. Keys are compared, not paths, so the same last
            // part under another folder counts as a duplicate.
            const bool duplicate =
                std::any_of(list.begin(), list.end(),
                            [key](const SplatListEntry& entry) { return entry.material == key; });
            if (duplicate)
            {
                prop::Warning(attributes,
                              "TerrainHit: Duplicate terrain_material(%s) in splat_list element "
                              "(%d) - splat (%s) ignored",
                              material.c_str(), index, texture.c_str());
            }
            else
            {
                list.push_back({key, texture});
                // Only textures of accepted entries are registered. Without a service the entry
                // still joins the list.
                if (service != nullptr)
                {
                    service->AddSplatName(texture);
                }
            }
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

// Fills the description in any case and returns true only when its name was registered with the
// service. A false result thus means no decal name or no service, not that the fields are unset.
// The scale is not read here and is left as it was.
bool LoadDeformDesc(const char* nodeName, AttributesInterface& attributes,
                    TerrainDeformDesc& description)
{
    attributes.EnterTable(nodeName);
    float degrees = 0.0f;
    prop::GetFloatWithDefault(attributes, "rotation", 0.0f, degrees);
    bool randomRotation = false;
    prop::GetBoolWithDefault(attributes, "random_rotation", false, randomRotation);
    float verticalScale = 1.0f;
    prop::GetFloatWithDefault(attributes, "vertical_scale", 1.0f, verticalScale);
    std::string name;
    if (!ReadBoundedName(attributes, "deform_decal_file", "", SplatListEntry::kMaxNameLength, name))
    {
        prop::Warning(attributes, "deform_decal_file longer than %d characters - ignored",
                      static_cast<int>(SplatListEntry::kMaxNameLength));
        name.clear();
    }
    bool limited = true;
    prop::GetBoolWithDefault(attributes, "limited", true, limited);
    std::string typeName;
    prop::GetStringWithDefault(attributes, "deform_type", "additive", kMaxTypeLength, typeName);
    int32_t type = FindDeformType(typeName);
    if (type < 0)
    {
        prop::Warning(attributes, "Unknown deformation type: %s, setting to default of additive",
                      typeName.c_str());
        type = TerrainDeformDesc::DT_Additive;
    }
    std::string cover;
    prop::GetStringWithDefault(attributes, "cover_type", "tp_open", kMaxTypeLength, cover);
    // Without a FamilyManager the name cannot be looked up, so the cover type stays 0 and no
    // warning is given; an unknown name also ends at 0, but with a warning.
    int32_t coverType = 0;
    if (const FamilyManager* families = FamilyManager::Instance())
    {
        coverType = FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeCover), cover);
        if (coverType < 0)
        {
            prop::Warning(attributes, "Invalid cover_type (%s)", cover.c_str());
            coverType = 0;
        }
    }
    attributes.LeaveTable();

    description.name = name;
    description.rotation = DegreesToRadians()(degrees);
    description.randomRotation = randomRotation;
    description.verticalScale = verticalScale;
    description.deformType = type;
    description.limited = limited;
    description.coverType = coverType;
    TerrainMarkService* service = TerrainMarkService::Instance();
    if (service == nullptr || description.name.empty())
    {
        return false;
    }
    // The service receives the address of the description rather than just the name, so the fields
    // have to be filled before this call.
    service->AddDeformationName(&description);
    return true;
}

void LoadTerrainHitInfo(AttributesInterface& attributes, TerrainHitInfo& info)
{
    attributes.EnterTable("terrain_hit");
    prop::GetFloatWithDefault(attributes, "radius_max", 0.005f, 1000.0f, 1.0f, info.radiusMax);
    prop::GetFloatWithDefault(attributes, "radius_min", 0.005f, 1000.0f, 1.0f, info.radiusMin);
    // A minimum above the maximum is pulled down to it: radius_min 5 with radius_max 2 gives 2 for
    // both, so later code can rely on an ordered range.
    if (info.radiusMin > info.radiusMax)
    {
        prop::Warning(attributes, "TerrainHit: radius_min(%.1f) is greater than radius_max (%.1f)",
                      static_cast<double>(info.radiusMin), static_cast<double>(info.radiusMax));
        info.radiusMin = info.radiusMax;
    }
    // The result is not needed: a hit without a deformation is valid and can still leave splats.
    LoadDeformDesc("deform_decl", attributes, info.deformation);
    prop::GetFloatWithDefault(attributes, "chance_splat_only", 0.0f, 1.0f, 0.0f,
                              info.chanceSplatOnly);
    attributes.EnterTable("splats");
    // The default of -1 stands for no display time given; PlaceSplat later hands every value that
    // is not above 0 to the service as 0.
    float seconds = -1.0f;
    prop::GetFloatWithDefault(attributes, "display_time", -1.0f, 10000.0f, -1.0f, seconds);
    info.displayTime = SecondsToTicks()(seconds);
    LoadSplatList(attributes, info.splats);
    // Closes "splats"; the next call closes "terrain_hit". LoadSplatList has already left its own
    // "splat_list".
    attributes.LeaveTable();
    attributes.LeaveTable();
}

// Adds to the keys already in the vector without removing repeats, so a texture used for two
// materials appears twice.
void AppendSplatTextureKeys(const SplatList& list, std::vector<Dictionary::Key>& keys)
{
    for (const SplatListEntry& entry : list)
    {
        keys.push_back(Dictionary::Instance().GetKey(entry.texture));
    }
}

// An exact material match wins wherever it stands in the list. The entry without a material is
// only remembered during the search and used when the loop finds no match; with neither, the
// result is empty.
std::optional<std::string> FindSplatTexture(const SplatList& list, const std::string& material)
{
    const dca::Key key = SplatMaterialKey(material);
    const dca::Key none = dca::GetKey("");
    const SplatListEntry* fallback = nullptr;
    for (const SplatListEntry& entry : list)
    {
        if (entry.material == key)
        {
            return entry.texture;
        }
        if (fallback == nullptr && entry.material == none)
        {
            fallback = &entry;
        }
    }
    if (fallback == nullptr)
    {
        return std::nullopt;
    }
    return fallback->texture;
}

void PlaceSplat(const Math::Vector3f& position, float rotation, float size, const SplatList& list,
                int32_t displayTime)
{
    TerrainMarkService* service = TerrainMarkService::Instance();
    if (service == nullptr || list.empty())
    {
        return;
    }
    const std::optional<std::string> texture =
        FindSplatTexture(list, service->GetTerrainMaterialName(position.x, position.z));
    // An exact match with an empty texture also ends here, so such an entry keeps its material
    // free of splats even when the list has a fallback.
    if (!texture.has_value() || texture->empty())
    {
        return;
    }
    service->CreateSplat(*texture, position, size, displayTime > 0 ? displayTime : 0, rotation);
}

void PlaceSplatForDeformation(const TerrainDeformDesc& description,
                              const Math::Matrix43f& transform, const SplatList& list,
                              int32_t displayTime)
{
    float rotation = 0.0f;
    if (description.randomRotation)
    {
        // The draw comes before PlaceSplat makes its checks, so the world's random sequence
        // advances even when no splat is placed in the end. The value is mapped linearly: 0 gives
        // minus pi, 0.5 gives 0 and 1 gives pi. Without a world the result is minus pi.
        const float x = g_World != nullptr ? g_World->GetRand(kSplatRotationDraw) : 0.0f;
        rotation = x * kTwoPi - kPi;
    }
    else
    {
        // Takes the transform's own turn about the vertical axis off the described rotation. For
        // an unrotated transform Atan2(0, 1) is 0, and the described angle is used unchanged.
        rotation = description.rotation - Numbrel::Atan2(transform.m[0][2], transform.m[0][0]);
    }
    // The splat size is the diagonal of the deformation's footprint: a scale of 3 by 4 gives 5.
    const float size = Numbrel::Sqrt(description.scale.x * description.scale.x +
                                     description.scale.y * description.scale.y);
    PlaceSplat(transform.Row(3), rotation, size, list, displayTime);
}

// Takes 80 percent of half the larger side, but at least 1. A scale of 10 by 6 gives 4, while 2 by
// 2 gives 0.8 and is raised to 1.
float DeformationNoticeRadius(const TerrainDeformDesc& description)
{
    return std::max(std::max(description.scale.x, description.scale.y) * 0.5f * 0.8f, 1.0f);
}

void ApplyDeformationAt(const Math::Matrix43f& transform, TerrainDeformManager::UndoSink undo,
                        const TerrainDeformDesc& description)
{
    TerrainMarkService* service = TerrainMarkService::Instance();
    if (service == nullptr)
    {
        return;
    }
    // The notice goes out before the terrain is changed; keep this order. The undo sink is moved
    // into the second call, so it must not be used after that.
    service->NoticeTerrainChange(transform.Row(3), DeformationNoticeRadius(description));
    service->ApplyDeformation(transform, description, std::move(undo));
}

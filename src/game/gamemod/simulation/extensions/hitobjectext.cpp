/*
 * Gives an entity the material its impacts show and carries that choice through saving and the
 * sync check. The constructor takes the material from the blueprint, SetHitMaterial may replace
 * it, and LoadExt puts a saved one over it by name. Loading therefore runs on a constructed
 * extension, whose blueprint material remains wherever the save gives no usable one.
 */
#include "game/gamemod/simulation/extensions/hitobjectext.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/savedchunk.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/hitobjectextinfo.h"

namespace
{
constexpr size_t kMaxMaterialNameLength = 255;
}  // namespace

HitObjectExt::HitObjectExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
    // The material ends up null in three cases: no blueprint, no hit object bag in it, or a bag
    // that names no material. The other methods test for null for that reason.
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const HitObjectExtInfo* info =
        blueprint != nullptr ? QueryHitObjectExtInfo(*blueprint) : nullptr;
    m_hitMaterial = info != nullptr ? info->hitMaterial : nullptr;
}

std::unique_ptr<Extension> HitObjectExt::Make(EntityController& controller,
                                              const EntityExtensionEntry&)
{
    return std::make_unique<HitObjectExt>(controller);
}

const HitObjectExt* HitObjectExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<const HitObjectExt*>(controller->QI(EXTID_HitObject))
               : nullptr;
}

HitObjectExt* HitObjectExt::Of(Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<HitObjectExt*>(controller->QI(EXTID_HitObject))
                                 : nullptr;
}

int32_t HitObjectExt::GetExtensionID() const
{
    return EXTID_HitObject;
}

void HitObjectExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: HitObjectExt");
    static const Dictionary::Key s_material = keyedCRCEntry::s_dictionary.GetKey("HitMaterial");
    PushCRCSection(block, s_section);
    EntityExtension::GetSyncToken(block);
    // Without a material the entry is left out, not written as zero.
    if (m_hitMaterial != nullptr)
    {
        AddCRCValue(block, s_material, m_hitMaterial->GetID());
    }
    PopCRCSection(block);
}

void HitObjectExt::SaveExt(fs::Chunky& chunky) const
{
    // The 1 is the chunk's own version, counted apart from kSaveVersion, which is 2; LoadExt has
    // to ask for the same pair.
    chunky.WriteDataChunk("HTOX", 1);
    chunky.GetAdapter().WriteString(m_hitMaterial != nullptr ? m_hitMaterial->GetFilename()
                                                             : std::string());
    chunky.PopChunk();
}

bool HitObjectExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // Nothing was written for version 1, so this must return before a chunk is opened.
    if (version == 1)
    {
        return true;
    }
    if (version != kSaveVersion)
    {
        return false;
    }
    if (!OpenSavedChunk(chunky, "HTOX", 1, sizeof(uint32_t)))
    {
        return false;
    }
    std::string name;
    chunky.GetAdapter().ReadString(name, kMaxMaterialNameLength);
    chunky.PopChunk();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* material =
        groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
    // The group is looked up by name alone, so a name that now belongs to another kind of
    // blueprint is caught by the type check. Loading still succeeds then.
    if (material != nullptr && material->GetType() == BGT_HitMaterial)
    {
        m_hitMaterial = material;
    }
    return true;
}

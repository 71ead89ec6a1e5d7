/*
 * Copies an entity's armour type and unit-type list out of its blueprint at construction, so that
 * later type tests read members instead of looking the values up again. The armour type can be
 * overwritten at run time and therefore passes through SaveExt and LoadExt, while the unit-type
 * list comes from the constructor alone. A load thus works on an object that already holds its
 * blueprint values, and one that ends early leaves them in place.
 */
#include "game/gamemod/simulation/extensions/typeext.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/savedchunk.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

TypeExt::TypeExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    // The value is fetched as a float and the cast drops the fraction, so 2.0 becomes 2; the
    // fallback handed to the lookup is 0.
    m_armorType = static_cast<uint32_t>(access.GetValue(blueprint, "type_ext", "armor_type", 0.0f));
    m_unitTypes = access.GetIndexList(blueprint, "type_ext", "unit_type_list");
}

std::unique_ptr<Extension> TypeExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<TypeExt>(controller);
}

int32_t TypeExt::GetExtensionID() const
{
    return EXTID_Type;
}

bool TypeExt::HasUnitTypeIndex(int32_t index) const
{
    return std::find(m_unitTypes.begin(), m_unitTypes.end(), index) != m_unitTypes.end();
}

void TypeExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"ExtensionID", "Type: TypeExt", "armorType", "unitType count", ""};
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_armorType,
              static_cast<uint32_t>(m_unitTypes.size()), CRCClose{});
}

void TypeExt::SaveExt(fs::Chunky& chunky) const
{
    // This 1 is the chunk's own version and is separate from kSaveVersion; LoadExt has to ask for
    // the same number.
    chunky.WriteDataChunk("TYPX", 1);
    chunky.GetAdapter().WriteUInt32(m_armorType);
    chunky.PopChunk();
}

bool TypeExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version == 1)
    {
        return true;
    }
    if (version != kSaveVersion)
    {
        return false;
    }
    if (!OpenSavedChunk(chunky, "TYPX", 1, sizeof(uint32_t)))
    {
        return false;
    }
    const uint32_t armour = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    const FamilyManager* families = FamilyManager::Instance();
    const size_t count =
        families != nullptr ? families->GetTypeCount(FamilyManager::kTypeArmour) : 0;
    // With a count of 5, armour type 4 passes and 5 is refused. A count of 0, also used when there
    // is no family manager, skips the check and accepts the saved value.
    if (count != 0 && armour >= count)
    {
        return false;
    }
    m_armorType = armour;
    return true;
}

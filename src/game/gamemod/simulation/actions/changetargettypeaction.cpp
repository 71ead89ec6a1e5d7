/*
 * Resolves two armour type names to indices at load and, when executed, rewrites the armour type
 * held by the target's type extension. Load fills originalType and newType; Execute stops on a
 * negative one before handing entities to ChangeEntity, which does the comparison and the write. A
 * squad is expanded to its members first, so the match is decided per entity and a mixed squad may
 * change only in part.
 */
#include "game/gamemod/simulation/actions/changetargettypeaction.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr size_t kMaxTypeNameLength = FamilyManager::kMaxNameLength;

// The armour type the key names; -1 (reported) for an empty or unknown name.
int32_t ReadArmourType(AttributesInterface& attributes, const char* key)
{
    std::string name;
    prop::GetStringWithDefault(attributes, key, "", kMaxTypeNameLength, name);
    // A missing key yields the empty default, so it goes through the same lookup as a misspelt
    // name and is reported with the key that caused it.
    const int32_t index = FindFamilyTypeIndex(FamilyManager::kTypeArmour, name);
    if (index < 0)
    {
        dbContent::LogMessage(1, 2, attributes.GetRelativeName().c_str(),
                              "Invalid type (%s) for '%s' in ChangeTargetTypeAction.", name.c_str(),
                              key);
    }
    return index;
}
}  // namespace

bool ChangeTargetTypeAction::Load(AttributesInterface& attributes)
{
    // Both names are read before either result is tested, so a description with two bad names
    // reports both in one load.
    originalType = ReadArmourType(attributes, "original_type");
    newType = ReadArmourType(attributes, "new_type");
    return originalType >= 0 && newType >= 0;
}

bool ChangeTargetTypeAction::ChangeEntity(Entity& entity) const
{
    EntityController* controller = entity.GetController();
    auto* type =
        controller != nullptr ? ExtensionCast<TypeExt*>(controller->QI(EXTID_Type)) : nullptr;
    // The cast expects an index that loaded properly: -1 would turn into 4294967295. Execute
    // filters that out, so a direct caller of ChangeEntity has to check both fields itself.
    if (type == nullptr || type->GetArmorType() != static_cast<uint32_t>(originalType))
    {
        return false;
    }
    type->SetArmorType(static_cast<uint32_t>(newType));
    return true;
}

std::unique_ptr<Action> ChangeTargetTypeAction::Execute(const ConstOwnerPointer&,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    if (originalType < 0 || newType < 0)
    {
        return nullptr;
    }
    if (target.GetKind() == Target::TK_Squad)
    {
        for (Entity* member : GetSquadMembers(target.GetSquad(), false))
        {
            // The result is dropped because a member of another armour type is no failure.
            ChangeEntity(*member);
        }
    }
    else if (target.GetKind() == Target::TK_Entity && target.GetEntity() != nullptr)
    {
        ChangeEntity(*target.GetEntity());
    }
    return nullptr;
}

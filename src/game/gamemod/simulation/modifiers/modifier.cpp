/*
 * Translates the parts of a modifier definition between numbers and blueprint names, tells which
 * target families an application type may carry, and gives a definition its checksum id. The name
 * tables are indexed by the enum values, so the lookups in both directions depend on their order.
 * The target's id is not found at construction but on demand by GetTargetID, which remembers it
 * once it is known.
 */
#include "game/gamemod/simulation/modifiers/modifier.h"

#include <array>
#include <cstring>

#include "engine/base/asciicase.h"
#include "engine/base/crc.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/format.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"

namespace
{
// The position is the family number, so a new name must go where its number points.
constexpr std::array<const char*, 6> kFamilyNames = {"entity_target_type",  "player_target_type",
                                                     "squad_target_type",   "weapon_target_type",
                                                     "upgrade_target_type", "ability_target_type"};
// FindApplicationType casts the position to the enum, so reordering these changes what a blueprint
// name means.
constexpr std::array<const char*, 8> kApplicationNames = {
    "apply_to_entity_type", "apply_to_entity", "apply_to_player",  "apply_to_squad",
    "apply_to_squad_type",  "apply_to_weapon", "apply_to_upgrade", "apply_to_ability"};
constexpr std::array<const char*, 3> kUsageNames = {"addition", "multiplication", "enable"};
// One count for each family in the order of kFamilyNames: family 2, "squad_target_type", has 24
// kinds.
constexpr std::array<uint32_t, 6> kKindCounts = {57, 13, 24, 31, 3, 5};

template <class T>
void Fold(uint32_t& crc, const T& value)
{
    // Takes the raw bytes of the value, so T must be a plain type without padding; padding could
    // give equal values different checksums.
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // little-endian on every target we build for
    crc = CRC32Update(crc, bytes, sizeof(T));
}
}  // namespace

const char* Modifier::GetTargetFamilyName(int32_t family)
{
    // The range is tested before the cast, since a negative number would turn into a huge index.
    return family >= 0 && family < 6 ? kFamilyNames[static_cast<size_t>(family)]
                                     : "unknown_target_type";
}

const char* Modifier::GetApplicationTypeName(int32_t type)
{
    return type >= 0 && type < 8 ? kApplicationNames[static_cast<size_t>(type)] : "";
}

const char* Modifier::GetUsageTypeName(int32_t type)
{
    return type >= 0 && type < 3 ? kUsageNames[static_cast<size_t>(type)] : "";
}

Modifier::ApplicationType Modifier::FindApplicationType(std::string_view name)
{
    for (size_t i = 0; i < kApplicationNames.size(); ++i)
    {
        if (base::EqualsNoCase(name, kApplicationNames[i]))
        {
            return static_cast<ApplicationType>(i);
        }
    }
    // No name matched, ignoring case; the caller must be ready for the unknown type.
    return AT_Unknown;
}

Modifier::UsageType Modifier::FindUsageType(std::string_view name)
{
    for (size_t i = 0; i < kUsageNames.size(); ++i)
    {
        if (base::EqualsNoCase(name, kUsageNames[i]))
        {
            return static_cast<UsageType>(i);
        }
    }
    return UT_Unknown;
}

// A modifier applied to a squad may also target its entities, weapons and upgrades, while one
// applied to an entity reaches only entity and weapon values. An unknown application type allows
// no family.
bool Modifier::IsFamilyAllowed(int32_t applicationType, int32_t family)
{
    switch (applicationType)
    {
        case AT_EntityType:
        case AT_Entity:
            return family == TF_Entity || family == TF_Weapon;
        case AT_Player:
            return family == TF_Player;
        case AT_Squad:
        case AT_SquadType:
            return family == TF_Entity || family == TF_Squad || family == TF_Weapon ||
                   family == TF_Upgrade;
        case AT_Weapon:
            return family == TF_Weapon;
        case AT_Upgrade:
            return family == TF_Upgrade;
        case AT_Ability:
            return family == TF_Ability;
        default:
            return false;
    }
}

uint32_t Modifier::GetKindCount(int32_t family)
{
    return family >= 0 && family < 6 ? kKindCounts[static_cast<size_t>(family)] : 0;
}

uint32_t Modifier::Definition::ComputeLoadID() const
{
    // The order and byte width of the folded fields decide the id, so changing either gives the
    // same definition another id. The modifier's own name is not part of the definition: two that
    // differ only in name get the same id.
    uint32_t crc = 0;
    Fold(crc, value);
    Fold(crc, kindIndex);
    Fold(crc, applicationType);
    Fold(crc, targetFamily);
    crc = CRC32Update(crc, targetTypeName.data(), targetTypeName.size());
    Fold(crc, usageType);
    // Folded as one byte of 0 or 1, so the id does not rest on how a bool is stored.
    Fold(crc, static_cast<uint8_t>(exclusive ? 1 : 0));
    Fold(crc, exclusiveType);
    Fold(crc, static_cast<uint8_t>(showDecorator ? 1 : 0));
    return crc;
}

Modifier::Modifier(uint32_t loadID, const Definition& definition, std::string_view name)
    : m_loadID(loadID), m_name(name), m_definition(definition)
{
}

int32_t Modifier::GetTargetID() const
{
    // Once resolved, the answer is kept and the name is not looked up again.
    if (m_targetResolved)
    {
        return m_targetID;
    }
    int32_t id = -1;
    switch (m_definition.applicationType)
    {
        case AT_Player:
            // A player modifier has no target to name, so -1 is its final answer and is marked as
            // resolved.
            m_targetResolved = true;
            m_targetID = -1;
            return -1;
        case AT_Weapon:
            id = ParseHardpointName(m_definition.targetTypeName);
            break;
        default:
            if (const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance())
            {
                const PropertyBagGroup* group = groups->GetGroup(m_definition.targetTypeName);
                // A group that is absent or had problems loading leaves the id at -1, as does a
                // missing group manager.
                if (group != nullptr && group->IsLoadedWithoutProblems())
                {
                    id = static_cast<int32_t>(group->GetID());
                }
            }
            break;
    }
    // Only a found id is remembered. After a -1 the next call tries again, so a group that becomes
    // available later can still be found.
    if (id != -1)
    {
        m_targetID = id;
        m_targetResolved = true;
    }
    return id;
}

// Adds two lines to the text and keeps what it held. Numbers out of range print as
// "unknown_target_type" for the family and as nothing for the application and usage types.
void Modifier::AppendDebugString(std::string& text) const
{
    text += db::Format("*(%s) Val(%f) AppType(%s)\n", m_name.c_str(),
                       static_cast<double>(m_definition.value),
                       GetApplicationTypeName(m_definition.applicationType));
    text += db::Format(
        "**TgtType(%s) Usage(%s) ApplyTo(%s)\n", GetTargetFamilyName(m_definition.targetFamily),
        GetUsageTypeName(m_definition.usageType), m_definition.targetTypeName.c_str());
}

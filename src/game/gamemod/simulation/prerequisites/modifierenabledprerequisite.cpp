/*
 * Tests whether a named entity modifier is enabled for the owner. The constructor resolves the
 * name to an index once, and later checks use just that index with BlueprintCostModifiers. The
 * value kEntityCount marks an unresolved name and makes the owner check fail before any lookup. An
 * entity owner is asked directly, a squad member by member.
 */
#include "game/gamemod/simulation/prerequisites/modifierenabledprerequisite.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

namespace
{
constexpr size_t kMaxNameLength = 255;
constexpr const char* kEntityModifierFolder = "modifiers\\entity_modifiers\\";

bool IsEnabled(const Entity* entity, size_t modifier)
{
    // A null entity counts as not enabled, so a squad member ID that can't be resolved makes the
    // squad fail.
    return entity != nullptr && BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
                                    entity, static_cast<uint32_t>(modifier), false);
}
}  // namespace

// Starting at kEntityCount matters: the early return for an empty name leaves this value in place,
// and the owner check rejects it.
ModifierEnabledPrerequisite::ModifierEnabledPrerequisite(const AttributesInterface& attributes)
    : m_modifier(modifiernames::kEntityCount)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "modifier", "", kMaxNameLength, name);
    if (name.empty())
    {
        return;
    }
    m_modifier = FindEntityModifier(name);
    // The name is first tried as given. Only if that finds nothing and it has no backslash is the
    // folder put in front, so "x" is retried as "modifiers\entity_modifiers\x". A name that
    // already has a path is not retried.
    if (m_modifier == modifiernames::kEntityCount && name.find('\\') == std::string::npos)
    {
        m_modifier = FindEntityModifier(kEntityModifierFolder + name);
    }
}

bool ModifierEnabledPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                      std::vector<LocString>*) const
{
    return false;
}

bool ModifierEnabledPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                     const PropertyBagGroup*, int32_t,
                                                     PrerequisiteCaller) const
{
    // This must come before IsEnabled, which passes the index on without a range check.
    if (m_modifier >= modifiernames::kEntityCount || g_World == nullptr)
    {
        return false;
    }
    if (owner.GetKind() == OwnerPointer::OP_Entity)
    {
        return IsEnabled(owner.GetEntity(), m_modifier);
    }
    const Squad* squad = owner.GetSquad();
    if (squad == nullptr)
    {
        return false;
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        if (!IsEnabled(g_World->GetEntityFromID(id), m_modifier))
        {
            return false;
        }
    }
    // Reached when no member failed, which includes a squad without members.
    return true;
}

void ModifierEnabledPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}

/*
 * Checks whether an owner is at full health or below it. The constructor turns two booleans into
 * one mode, and the owner check compares that mode with the health that IsHealed reads through
 * PrerequisiteOwnerQueries. IsHealed has three answers, and the entity and squad branches treat
 * the third, no health to read, differently. Record checks ignore the mode, and the failure text
 * is left empty.
 */
#include "game/gamemod/simulation/prerequisites/instateprerequisite.h"

#include <optional>

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
// True or false for an entity with health; none without.
std::optional<bool> IsHealed(const Entity* entity)
{
    if (entity == nullptr)
    {
        return std::nullopt;
    }
    const auto health = PrerequisiteOwnerQueries::Instance().GetEntityHealth(*entity);
    if (!health.has_value())
    {
        return std::nullopt;
    }
    // The comparison is exact: 99 of 100 counts as injured, and only 100 of 100 as healed.
    return health->health == health->maxHealth;
}
}  // namespace

InStatePrerequisite::InStatePrerequisite(const AttributesInterface& attributes)
{
    bool healed = false;
    bool injured = false;
    prop::GetBoolWithDefault(attributes, "healed", false, healed);
    prop::GetBoolWithDefault(attributes, "injured", false, injured);
    if (healed && injured)
    {
        prop::Warning(attributes,
                      "InStatePrerequesite: can't define more than one state at a time");
        m_mode = kInjured;
    }
    else if (healed || injured)
    {
        m_mode = healed ? kHealed : kInjured;
    }
    else
    {
        // m_mode keeps its initial kAny here, so entity and squad owners pass without their health
        // being read.
        prop::Warning(attributes, "InStatePrerequesite: no states defined to check against");
    }
}

bool InStatePrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                              std::vector<LocString>*) const
{
    return true;
}

bool InStatePrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                             const PropertyBagGroup*, int32_t,
                                             PrerequisiteCaller) const
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
        {
            if (m_mode == kAny)
            {
                return true;
            }
            const std::optional<bool> healed = IsHealed(owner.GetEntity());
            // With kAny already handled, a false comparison stands for kInjured, so one equality
            // serves both modes. The has_value test comes first because an entity without health
            // must fail either mode.
            return healed.has_value() && *healed == (m_mode == kHealed);
        }
        case OwnerPointer::OP_Squad:
        {
            const Squad* squad = owner.GetSquad();
            if (m_mode == kAny)
            {
                return true;
            }
            if (squad == nullptr || g_World == nullptr)
            {
                return false;
            }
            for (uint32_t id : squad->GetMemberIDs())
            {
                const std::optional<bool> healed = IsHealed(g_World->GetEntityFromID(id));
                // Here a member that can't be found or has no health becomes "not healed". It
                // therefore breaks a healed requirement and meets an injured one, unlike a single
                // entity owner.
                const bool memberHealed = healed.value_or(false);
                if (m_mode == kHealed && !memberHealed)
                {
                    return false;
                }
                if (m_mode == kInjured && !memberHealed)
                {
                    return true;
                }
            }
            // No member settled the answer: for kHealed that means none was unhealed, for kInjured
            // that none was hurt. With members at 50/50 and 30/40, healed returns false and
            // injured returns true at the second member, before this line.
            return m_mode == kHealed;
        }
        case OwnerPointer::OP_Player:
            return false;
        default:
            return true;
    }
}

void InStatePrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}

/*
 * Decides whether an owner is free of knockback by passing single entities to the installed owner
 * queries. An entity owner is tested directly, while a squad owner is expanded to its members,
 * where one knocked-back member fails the whole squad. The settings table is ignored, so all
 * instances behave alike.
 */
#include "game/gamemod/simulation/prerequisites/notinknockbackprerequisite.h"

#include <algorithm>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

NotInKnockbackPrerequisite::NotInKnockbackPrerequisite(const AttributesInterface&) {}

bool NotInKnockbackPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                     std::vector<LocString>*) const
{
    return true;
}

bool NotInKnockbackPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                    const PropertyBagGroup*, int32_t,
                                                    PrerequisiteCaller) const
{
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    if (owner.GetKind() == OwnerPointer::OP_Entity)
    {
        const Entity* entity = owner.GetEntity();
        // The null test must come first because the query takes a reference; a missing entity
        // passes.
        return entity == nullptr || !queries.IsEntityInKnockback(*entity);
    }
    const Squad* squad = owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr;
    if (squad == nullptr)
    {
        return true;
    }
    const std::vector<const Entity*> members = GetPrerequisiteSquadMembers(*squad);
    // The helper leaves out ids without an entity, so no pointer here is null. An empty list gives
    // true.
    return std::none_of(members.begin(), members.end(),
                        [&queries](const Entity* member)
                        { return queries.IsEntityInKnockback(*member); });
}

void NotInKnockbackPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}

/*
 * Counts how often one entity blueprint occurs for an owner and tests the count against an
 * inclusive range. Records are counted from the squad blueprint's loadout, player owners by a walk
 * over the world's entities, and other owners through their squad's members. These paths end in
 * InRange, so a count of zero is a normal result that can pass if the minimum allows it.
 * Blueprints are compared by pointer, so a different blueprint does not count.
 */
#include "game/gamemod/simulation/prerequisites/localentityprerequisite.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"

LocalEntityPrerequisite::LocalEntityPrerequisite(const AttributesInterface& attributes)
{
    m_entity = prop::GetPropertyBagGroup(attributes, "entity", BGT_Entity);
    prop::GetIntWithDefault(attributes, "minimum_allowed", 1, m_minimum);
    prop::GetIntWithDefault(attributes, "maximum_allowed", INT32_MAX, m_maximum);
}

bool LocalEntityPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t,
                                                  std::vector<LocString>*) const
{
    // A record without a squad blueprint, or one whose blueprint has no loadout, is not rejected
    // here: its count stays 0 and goes through the range test.
    const SquadLoadoutExtInfo* loadout = record.effectiveSquad != nullptr
                                             ? Query<SquadLoadoutExtInfo>(*record.effectiveSquad)
                                             : nullptr;
    int64_t count = 0;
    if (loadout != nullptr)
    {
        for (const SquadLoadoutExtInfo::UnitEntry& entry : loadout->unitList)
        {
            // Counts list entries, so two entries for the same entity add 2. The null test keeps
            // entries without a blueprint from matching a requirement that has no entity set.
            count += entry.entityBlueprint == m_entity && m_entity != nullptr ? 1 : 0;
        }
    }
    return InRange(count);
}

bool LocalEntityPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                 const PropertyBagGroup*, int32_t,
                                                 PrerequisiteCaller) const
{
    if (g_World == nullptr)
    {
        return false;
    }
    int64_t count = 0;
    if (owner.GetKind() == OwnerPointer::OP_Player)
    {
        const Player* player = owner.GetPlayer();
        if (player == nullptr)
        {
            return false;
        }
        // This visits every entity in the list whoever owns it, so the cost grows with the world
        // and not with the player's army.
        for (const Entity* entity : g_World->GetEntitiesInIdOrder())
        {
            count += entity->GetOwnerID() == player->GetID() && entity->GetBlueprint() == m_entity
                         ? 1
                         : 0;
        }
        return InRange(count);
    }
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    if (squad == nullptr)
    {
        return false;
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = g_World->GetEntityFromID(id);
        // A member ID that no longer leads to an entity adds nothing. With six IDs, one of them
        // unresolved and two matching the blueprint, the count is 2, which passes [1, 2] and fails
        // [3, 6].
        count += member != nullptr && member->GetBlueprint() == m_entity ? 1 : 0;
    }
    return InRange(count);
}

void LocalEntityPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}

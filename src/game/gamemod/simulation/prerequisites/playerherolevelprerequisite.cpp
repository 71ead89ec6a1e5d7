/*
 * Judges a player's hero level by walking the world's entities in id order and deciding on the
 * first one the player owns. That entity's squad is wrapped as an owner, its level comes from the
 * installed owner queries, and the result is compared with the configured range. A missing link on
 * the way, from player to levelling data, fails the check.
 */
#include "game/gamemod/simulation/prerequisites/playerherolevelprerequisite.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr uint32_t kFailureTextID = 9058722;
}  // namespace

PlayerHeroLevelPrerequisite::PlayerHeroLevelPrerequisite(const AttributesInterface& attributes)
{
    prop::GetIntWithDefault(attributes, "minimum_level", 0, m_minimumLevel);
    prop::GetIntWithDefault(attributes, "maximum_level", 0, m_maximumLevel);
}

bool PlayerHeroLevelPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                      std::vector<LocString>* texts) const
{
    if (texts != nullptr)
    {
        // Appended, so entries already in the caller's vector stay.
        texts->push_back(Localizer::GetString(kFailureTextID));
    }
    return false;
}

bool PlayerHeroLevelPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                     const PropertyBagGroup*, int32_t,
                                                     PrerequisiteCaller) const
{
    const Player* player = owner.GetOwningPlayer();
    if (player == nullptr || g_World == nullptr)
    {
        return false;
    }
    // The order fixes which entity stands for the hero; another order could pick a different squad
    // and change the result.
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() != player->GetID())
        {
            continue;
        }
        const Squad* squad = entity->GetSquadID() != Squad::InvalidID
                                 ? g_World->GetSquadFromID(entity->GetSquadID())
                                 : nullptr;
        if (squad == nullptr)
        {
            // Returns instead of continuing: later entities of the player are not tried, even if
            // their squads have a level.
            return false;
        }
        const auto points =
            PrerequisiteOwnerQueries::Instance().GetLevelingPoints(ConstOwnerPointer(squad));
        if (!points.has_value())
        {
            return false;
        }
        const int64_t level = points->level;
        // Both bounds are inclusive: with 3 and 5, levels 3, 4 and 5 pass. A minimum of 3 with the
        // maximum left at 0 lets no level pass.
        return level >= m_minimumLevel && level <= m_maximumLevel;
    }
    return false;
}

void PlayerHeroLevelPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out = Localizer::GetString(kFailureTextID);
}

/*
 * Converts targets and owner pointers to the entity, squad or player they stand for. A kind comes
 * from TargetKindFromName and is passed to one of the two ConvertTarget overloads, which share
 * SquadOf for the step from an entity to its squad. Going from an id to an object needs g_World,
 * so those steps give an empty result without a world.
 */
#include "game/gamemod/simulation/prerequisites/targetkinds.h"

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"

namespace
{
Squad* SquadOf(const Entity* entity)
{
    // The three tests cover no entity, an entity outside any squad, and no world to look the id up
    // in. The lookup's result is tested by the callers.
    if (entity == nullptr || entity->GetSquadID() == Squad::InvalidID || g_World == nullptr)
    {
        return nullptr;
    }
    return g_World->GetSquadFromID(entity->GetSquadID());
}
}  // namespace

int32_t TargetKindFromName(std::string_view name)
{
    if (base::EqualsNoCase(name, "player"))
    {
        return TKD_Player;
    }
    if (base::EqualsNoCase(name, "squad"))
    {
        return TKD_Squad;
    }
    if (base::EqualsNoCase(name, "entity"))
    {
        return TKD_Entity;
    }
    // Unknown and empty names end here: "Squad" gives 1, while "building" gives 3 and leaves the
    // target unchanged.
    return TKD_Self;
}

Target ConvertTarget(int32_t kind, const Target& source)
{
    Target result;
    switch (kind)
    {
        case TKD_Entity:
            // SetEntity takes a reference, so a missing entity must be caught before the
            // dereference; result then stays as constructed.
            if (Entity* entity = source.GetEntity())
            {
                result.SetEntity(*entity);
            }
            break;
        case TKD_Squad:
        {
            // A squad target hands over its squad directly; for other kinds the squad is found
            // through the entity.
            Squad* squad = source.GetKind() == Target::TK_Squad ? source.GetSquad()
                                                                : SquadOf(source.GetEntity());
            if (squad != nullptr)
            {
                result.SetSquad(*squad);
            }
            break;
        }
        case TKD_Player:
        {
            Player* player = source.GetPlayer();
            // A player held by the source itself wins. Otherwise the owner id is taken from the
            // entity, or from the squad when there is no entity, and looked up in the world.
            if (player == nullptr && g_World != nullptr)
            {
                const Entity* entity = source.GetEntity();
                const Squad* squad = source.GetSquad();
                const uint32_t owner = entity != nullptr  ? entity->GetOwnerID()
                                       : squad != nullptr ? squad->GetOwnerID()
                                                          : Player::InvalidID;
                player = owner != Player::InvalidID ? g_World->GetPlayerFromID(owner) : nullptr;
            }
            if (player != nullptr)
            {
                result.SetPlayer(*player);
            }
            break;
        }
        case TKD_Self:
            result = source;
            break;
        default:
            break;
    }
    return result;
}

ConstOwnerPointer ConvertTarget(int32_t kind, const ConstOwnerPointer& source)
{
    switch (kind)
    {
        case TKD_Entity:
            return ConstOwnerPointer(source.GetEntity());
        case TKD_Squad:
        {
            const Squad* squad = source.GetKind() == OwnerPointer::OP_Squad
                                     ? source.GetSquad()
                                     : SquadOf(source.GetEntity());
            return squad != nullptr ? ConstOwnerPointer(squad) : ConstOwnerPointer();
        }
        case TKD_Player:
        {
            // GetOwningPlayer does the owner lookup here, so this overload needs no id handling of
            // its own.
            const Player* player = source.GetOwningPlayer();
            return player != nullptr ? ConstOwnerPointer(player) : ConstOwnerPointer();
        }
        case TKD_Self:
            return source;
        default:
            return ConstOwnerPointer();
    }
}

Target PositionTarget(const Math::Vector3f& position)
{
    Target target;
    target.SetPosition(position);
    return target;
}

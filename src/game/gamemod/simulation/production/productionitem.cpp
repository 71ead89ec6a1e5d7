/*
 * Holds what production items share: names taken from the blueprint, the choice of the player who
 * controls an order, and the run of an item that is made at once. The instant path calls an item's
 * hooks in the order a queue would, but within one call. The remaining helpers turn population,
 * tick and event values into the forms the queues and items work with.
 */
#include "game/gamemod/simulation/production/productionitem.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

std::string_view ProductionItem::GetName() const
{
    const PropertyBagGroup* blueprint = GetBlueprint();
    return blueprint != nullptr ? std::string_view(blueprint->GetFilename()) : std::string_view();
}

Dictionary::Key ProductionItem::GetSyncName() const
{
    const PropertyBagGroup* blueprint = GetBlueprint();
    return blueprint != nullptr ? blueprint->GetSyncName() : Dictionary::Key();
}

bool IsProductionUnlocked(const Player* player, const PropertyBagGroup* blueprint)
{
    return player != nullptr && ModMatchRules::Instance().GetProductionAvailability(
                                    player->GetID(), blueprint) == PA_Unlocked;
}

const Player* ResolveControllingPlayer(const ConstOwnerPointer& owner, const Player* commanding)
{
    if (owner.GetKind() == OwnerPointer::OP_None)
    {
        return nullptr;
    }
    if (const Player* own = owner.GetOwningPlayer())
    {
        return commanding != nullptr ? commanding : own;
    }
    // Reached only for an owner without a player, so the commanding player counts here only
    // through the blueprint's override bag.
    const Entity* entity = owner.GetEntity();
    return entity != nullptr && BlueprintAccess::Instance().HasBag(entity->GetBlueprint(),
                                                                   "control_override_ext")
               ? commanding
               : nullptr;
}

bool InstantProduce(const ProductionItem& item, const ProductionOwner& owner)
{
    // The order of the two operands matters: an item that refuses gets neither OnQueued nor
    // OnRemoved.
    return item.CanProduce(owner, true) == PR_Allowed && CompleteInstantly(item, owner, nullptr);
}

bool CompleteInstantly(const ProductionItem& item, const ProductionOwner& owner,
                       const Math::Vector3f* location)
{
    // OnQueued comes before CanBegin, and OnRemoved below runs whatever CanBegin and Complete
    // answer, so what the item took is given back on each path.
    item.OnQueued(owner);
    bool done = false;
    if (item.CanBegin(owner, true) == PR_Allowed)
    {
        const int32_t code = item.Complete(owner, location, true);
        done = code == PR_Allowed;
        if (!done)
        {
            // There is a single attempt, so it is reported as the first.
            item.OnCompleteFailed(owner, true, code);
        }
    }
    item.OnRemoved(owner);
    return done;
}

int32_t FindPopulationOverflow(const Player* player, const PopulationPair& needed)
{
    PopulationPair current;
    PopulationPair maximum;
    if (player == nullptr ||
        !BlueprintCostModifiers::Instance().GetPlayerPopulation(player, current, maximum))
    {
        return -1;
    }
    const int32_t room = CheckPopulationRoomWith(current, maximum, needed);
    // An answer of 2 means that neither cap is passed and becomes -1; a cap type, 0 or 1, goes
    // through unchanged.
    return room == 2 ? -1 : room;
}

int32_t ClampToTicks(float ticks)
{
    constexpr float kMaxTicks = 1.0e6f;
    // The clamp has to come before the cast, because converting a float outside the int32_t range
    // is undefined. 12.9 gives 12, -12.9 gives -12, 3.0e6 gives 1000000 and NaN gives 0.
    return std::isfinite(ticks) ? static_cast<int32_t>(std::clamp(ticks, -kMaxTicks, kMaxTicks))
                                : 0;
}

void SendSquadProductionNotice(const ProductionOwner& owner, int32_t notice)
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    const Squad* squad =
        owner.owner.GetKind() == OwnerPointer::OP_Squad ? owner.owner.GetSquad() : nullptr;
    // The squad id is 0 when the owner is no squad.
    events->SendEvent(
        SquadProductionEvent(owner.player, squad != nullptr ? squad->GetID() : 0u, notice));
}

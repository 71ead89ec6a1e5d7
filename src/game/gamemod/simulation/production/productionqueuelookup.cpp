/*
 * Finds the production queue behind an owner through one replaceable lookup. The free functions go
 * to the instance held in g_lookup, whose virtual method picks the extension by the owner's kind.
 * A lookup installed with SetInstance therefore changes what both free functions see.
 */
#include "game/gamemod/simulation/production/productionqueuelookup.h"

#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/production/productionqueue.h"

namespace
{
const ProductionQueueLookup g_defaultLookup;
// A raw pointer, so an installed lookup must stay alive until SetInstance replaces it. It is never
// null, which lets Instance dereference it unchecked.
const ProductionQueueLookup* g_lookup = &g_defaultLookup;
}  // namespace

const ProductionQueue* ProductionQueueLookup::GetOwnerProductionQueue(
    const ConstOwnerPointer& owner) const
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
            return ExtensionCast<const ProductionQueueExt*>(
                GetEntityProductionQueueExt(owner.GetEntity()));
        case OwnerPointer::OP_Squad:
            return FindSquadProductionQueueExt(owner.GetSquad());
        default:
            return nullptr;
    }
}

const ProductionQueueLookup& ProductionQueueLookup::Instance()
{
    return *g_lookup;
}

void ProductionQueueLookup::SetInstance(const ProductionQueueLookup* lookup)
{
    g_lookup = lookup != nullptr ? lookup : &g_defaultLookup;
}

const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner)
{
    return ProductionQueueLookup::Instance().GetOwnerProductionQueue(owner);
}

bool CountQueuedUpgrades(const ConstOwnerPointer& producer, const PropertyBagGroup* upgrade,
                         size_t& count)
{
    const ProductionQueue* queue = GetOwnerProductionQueue(producer);
    if (queue == nullptr)
    {
        return false;
    }
    // Reset only once a queue is found: on false the caller's count keeps its old value. One match
    // of the first kind and two of the second give 3.
    count = 0;
    for (ProductionItem::Kind kind :
         {ProductionItem::PITEM_Upgrade, ProductionItem::PITEM_SquadUpgrade,
          ProductionItem::PITEM_PlayerUpgrade})
    {
        count += queue->CountQueued(kind, upgrade);
    }
    return true;
}

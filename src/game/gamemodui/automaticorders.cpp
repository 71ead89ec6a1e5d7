/*
 * Keeps two sets of marks, squads to reinforce and buildings that repeat a blueprint, and turns
 * them into orders through the command proxy. The toggles only edit the marks; the two update
 * passes look the marked ids up in the world again, drop those that no longer resolve and issue at
 * most one order per mark. Both passes ask for the predicted queue before anything else about
 * production, so an order already in the prediction holds back the next one.
 */
#include "game/gamemodui/automaticorders.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/uigroupconversions.h"

namespace
{
// Refusals that go away by themselves (what the player lacks for now, what the squad is busy
// with): the order is tried again next frame. Any other refusal is left to the simulation.
bool BlocksReinforcement(int32_t reason)
{
    // Code 5 lies between the two ranges and does not block by itself, but a list holding 5 and 9
    // does: the caller needs a list in which no code matches.
    return (reason >= 0 && reason <= 3) || (reason >= 8 && reason <= 14);
}

bool IsRetreating(const Squad& squad)
{
    const SquadController* controller = squad.GetController();
    const BaseState* state =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    // A squad without a controller or a current state counts as not retreating.
    return state != nullptr && state->GetStateID() == kSquadStateRetreat;
}

const PropertyBagGroup* ReinforcementBlueprint(const Squad& squad)
{
    const SquadProductionQueueExt* queue = FindSquadProductionQueueExt(&squad);
    const ProductionItem* item = queue != nullptr ? queue->FindReinforceItem(nullptr) : nullptr;
    return item != nullptr ? item->GetBlueprint() : nullptr;
}

bool HasPredictedProduction(const ConstOwnerPointer& owner, const CommandIssueProxy& proxy)
{
    CommandIssueProxy::PredictedQueue items;
    proxy.GetPredictedProductionQueue(owner, items);
    return !items.empty();
}
}  // namespace

void AutomaticOrders::ToggleSquad(uint32_t squadID)
{
    const auto found = std::find(m_squads.begin(), m_squads.end(), squadID);
    // An id is appended only when the search fails, so the list holds it once at most and a single
    // erase unmarks it.
    if (found != m_squads.end())
    {
        m_squads.erase(found);
    }
    else
    {
        m_squads.push_back(squadID);
    }
}

bool AutomaticOrders::IsSquadMarked(uint32_t squadID) const
{
    return std::find(m_squads.begin(), m_squads.end(), squadID) != m_squads.end();
}

void AutomaticOrders::ToggleRepeatProduction(uint32_t buildingID, const PropertyBagGroup* blueprint)
{
    const auto found = m_repeat.find(buildingID);
    // With blueprint A marked, choosing A or null erases the entry, while choosing B falls through
    // and overwrites it.
    if (found != m_repeat.end() && (found->second == blueprint || blueprint == nullptr))
    {
        m_repeat.erase(found);
    }
    else if (blueprint != nullptr)
    {
        m_repeat[buildingID] = blueprint;
    }
}

const PropertyBagGroup* AutomaticOrders::GetRepeatProduction(uint32_t buildingID) const
{
    const auto found = m_repeat.find(buildingID);
    return found != m_repeat.end() ? found->second : nullptr;
}

void AutomaticOrders::UpdateReinforcement(const World* world, CommandIssueProxy& proxy)
{
    // Every squad is looked at once: removing one does not skip the one after it.
    for (size_t i = 0; i < m_squads.size();)
    {
        const Squad* squad = GetSquadById(m_squads[i], world);
        if (squad == nullptr || squad->GetMemberCount() == 0)
        {
            // The index stays put here: with ids 4, 7, 9 and 7 gone, 9 moves into slot 1 and is
            // looked at next.
            m_squads.erase(m_squads.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        if (IsRetreating(*squad) || HasPredictedProduction(ConstOwnerPointer(squad), proxy))
        {
            continue;
        }
        // A squad that has nothing to reinforce with gets no order.
        const PropertyBagGroup* blueprint = ReinforcementBlueprint(*squad);
        if (blueprint == nullptr)
        {
            continue;
        }
        ProductionReasonList reasons;
        // The result is not used; the reasons decide. An empty list and one holding only codes
        // outside the blocking ranges both lead to an order.
        proxy.CanProduce(ConstOwnerPointer(squad), ProductionItem::PITEM_SquadReinforce, blueprint,
                         reasons);
        if (std::none_of(reasons.begin(), reasons.end(), BlocksReinforcement))
        {
            proxy.IssueReinforce(*squad, blueprint);
        }
    }
}

void AutomaticOrders::UpdateRepeatProduction(const World* world, CommandIssueProxy& proxy)
{
    // Erasing an entry inside the range loop would invalidate the iterator it stands on, so dead
    // buildings are collected and erased afterwards.
    std::vector<uint32_t> gone;
    for (const auto& [buildingID, blueprint] : m_repeat)
    {
        const Entity* building = GetLiveEntityById(buildingID, world);
        if (building == nullptr)
        {
            gone.push_back(buildingID);
            continue;
        }
        const ConstOwnerPointer owner(building);
        if (HasPredictedProduction(owner, proxy))
        {
            continue;
        }
        ProductionReasonList reasons;
        // Stricter than reinforcement: any refusal holds the order back, and the mark stays for
        // the next pass.
        if (proxy.CanProduce(owner, ProductionItem::PITEM_Spawn, blueprint, reasons))
        {
            proxy.IssueBuildSquad(*building, ProductionItem::PITEM_Spawn, blueprint);
        }
    }
    for (const uint32_t buildingID : gone)
    {
        m_repeat.erase(buildingID);
    }
}

// The War Room's requests to the partner of a co-operative campaign: the deployment's, squad
// tabs' and reward dialog's changes, and the squad window's (wargear moved between the
// inventory and the squads, wargear thrown away, attribute points spent, undone or reset). No
// campaign message layer links a partner yet, so every request is decided on this machine and
// applied to the campaign state at once on the main thread; a guest's request is left to the
// host.

#include "game/gamemod/campaign/campaignnetwork.h"

#include <algorithm>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
using Result = CampaignNetwork::RequestResult;

// Never yields Requested: the callers have already returned that for a guest before they touch the
// state.
Result Outcome(bool applied)
{
    return applied ? Result::Applied : Result::Refused;
}

// Answers false for a null item, for an item without a property bag group and for a group whose
// Wargear query gives null. Callers can therefore pass a lookup's result unchecked, and may
// dereference the item and its m_PBG after a true answer.
bool CanDestroy(const WargearItemEntry* item)
{
    const Wargear* bag = item != nullptr && item->m_PBG != nullptr
                             ? QueryOfGroupType<Wargear>(item->m_PBG)
                             : nullptr;
    return bag != nullptr && bag->canDestroy;
}

// What the squad's changed state no longer allows goes back to the inventory.
void ReturnReleasedItems(CampaignState& state, CampaignSquad& squad)
{
    WargearItemList released;
    // Has to run after the points have changed, because the check is made against the squad's
    // present state.
    squad.RevalidateWargear(&released);
    state.AddInventoryItems(released, -1);
}
}  // namespace

Result CampaignNetwork::SendEquip(CampaignState& state, int32_t squad, int32_t slot, int32_t type,
                                  int32_t cell)
{
    // The guest test stands before any use of the state, so a change that is left to the host
    // leaves this machine's campaign as it was.
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    return Outcome(state.Equip(squad, slot, type, cell));
}

Result CampaignNetwork::SendUnequip(CampaignState& state, int32_t squad, int32_t slot, int32_t cell)
{
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    return Outcome(state.Unequip(squad, slot, cell));
}

Result CampaignNetwork::SendMoveItem(CampaignState& state, int32_t type, int32_t from, int32_t to)
{
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    // The refusals are settled before the move, because Applied follows it without a further test.
    // Moving from cell 3 to 3, from 3 to -1 or out of an empty cell is refused.
    if (from == to || state.GetInventoryItem(type, from) == nullptr || to < 0)
    {
        return Result::Refused;
    }
    state.MoveInventoryItem(type, from, to);
    return Result::Applied;
}

Result CampaignNetwork::SendEquipSwap(CampaignState& state, int32_t squad, int32_t slot,
                                      int32_t type, int32_t cell)
{
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    return Outcome(state.EquipWithSwap(squad, slot, type, cell));
}

Result CampaignNetwork::SendThrowAwayItem(CampaignState& state, int32_t type, int32_t cell)
{
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    // Asked while the item still lies in its cell, so a refusal leaves the inventory untouched.
    if (!CanDestroy(state.GetInventoryItem(type, cell)))
    {
        return Result::Refused;
    }
    // The local entry keeps the group pointer that DestroyWargear needs once the item has left its
    // cell.
    const WargearItemEntry item = state.TakeInventoryItem(type, cell);
    state.DestroyWargear(*item.m_PBG, nullptr);
    return Result::Applied;
}

Result CampaignNetwork::SendThrowAwayEquipped(CampaignState& state, int32_t squadIndex,
                                              int32_t slot)
{
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    CampaignSquad* squad = state.GetSquad(squadIndex);
    const WargearItemEntry* worn = squad != nullptr ? squad->GetSlotItem(slot) : nullptr;
    // A slot's default item is refused just as an empty slot is. The null test must stay first,
    // since the other two read through the pointer.
    if (worn == nullptr || worn->m_Default || !CanDestroy(worn))
    {
        return Result::Refused;
    }
    // Copied before Unequip: worn points at the squad's own slot entry, which must not be relied
    // on once the slot has changed.
    const PropertyBagGroup* wargear = worn->m_PBG;
    WargearItemList released;
    squad->Unequip(slot, &released);
    // The worn item itself is destroyed; the rest it took along returns.
    const auto own =
        std::find_if(released.begin(), released.end(),
                     [&](const WargearItemEntry& entry) { return entry.m_PBG == wargear; });
    // At most one entry is dropped, the first with the worn item's group. If A is worn and the
    // list is A, B, A, then B and the second A go back to the inventory. Without a match the whole
    // list goes back.
    if (own != released.end())
    {
        released.erase(own);
    }
    state.AddInventoryItems(released, -1);
    // The squad goes along here, while SendThrowAwayItem passes null because its item comes from
    // the inventory.
    state.DestroyWargear(*wargear, squad);
    return Result::Applied;
}

Result CampaignNetwork::SendSpendPoint(CampaignState& state, int32_t squadIndex, int32_t track)
{
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    CampaignSquad* squad = state.GetSquad(squadIndex);
    // The track is checked while still signed: cast to uint32_t first, -1 would become 4294967295.
    // The squad's null test has to come before its points are read.
    if (squad == nullptr || track < 0 ||
        track >= static_cast<int32_t>(AttributePoints::kCategoryCount) ||
        squad->GetAvailableAttributePoints() <= 0)
    {
        return Result::Refused;
    }
    const auto category = static_cast<uint32_t>(track);
    const uint32_t before = squad->GetSpentAttributePoints(category);
    squad->SpendAttributePoint(category);
    // Spending is judged by its effect on the category's count. If it goes from 3 to 4 the point
    // was taken; if it is still 3 the squad declined it, and no wargear is checked or returned.
    if (squad->GetSpentAttributePoints(category) == before)
    {
        return Result::Refused;
    }
    ReturnReleasedItems(state, *squad);
    return Result::Applied;
}

Result CampaignNetwork::SendUndoPoints(CampaignState& state, int32_t squadIndex)
{
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    CampaignSquad* squad = state.GetSquad(squadIndex);
    // With no uncommitted points there is nothing to revert, so the squad's wargear is not checked
    // again either.
    if (squad == nullptr || !squad->HasUncommittedAttributePoints())
    {
        return Result::Refused;
    }
    squad->RevertAttributePoints();
    ReturnReleasedItems(state, *squad);
    return Result::Applied;
}

Result CampaignNetwork::SendResetPoints(CampaignState& state, int32_t squadIndex)
{
    if (IsGuestRequest(kAskPolicy))
    {
        return Result::Requested;
    }
    CampaignSquad* squad = state.GetSquad(squadIndex);
    // Only a missing squad is refused; a squad with no points spent still answers Applied.
    if (squad == nullptr)
    {
        return Result::Refused;
    }
    squad->ResetAttributePoints();
    ReturnReleasedItems(state, *squad);
    return Result::Applied;
}

// True needs all of these together: the asking policy, a linked partner and a match hosted by
// another machine. With no network manager or no match the answer is false, which leaves the
// decision to this machine.
bool CampaignNetwork::IsGuestRequest(int32_t policy) const
{
    // std::mutex is not recursive, so a method that calls this one must not already hold m_lock.
    std::lock_guard<std::mutex> lock(m_lock);
    if (policy != kAskPolicy || !m_partnerConnected)
    {
        return false;
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    return match != nullptr && !match->IsHost();
}

bool CampaignNetwork::SendDeploymentMode(int32_t /*squadIndex*/, int32_t /*mode*/, int32_t policy)
{
    // The answer rests on the policy and the link alone; for kReportPolicy it is false.
    return IsGuestRequest(policy);
}

bool CampaignNetwork::SendSquadOwner(int32_t /*squadIndex*/, int32_t /*owner*/, int32_t /*slot*/,
                                     int32_t policy)
{
    return IsGuestRequest(policy);
}

void CampaignNetwork::SendRewardChoiceIndex(int32_t /*index*/)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_partnerConnected)
    {
        return;  // single player: the record already holds the choice
    }
}

void CampaignNetwork::SendReward(uint32_t /*groupId*/, int32_t /*blueprintType*/)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_partnerConnected)
    {
        return;  // single player: the reward is already given
    }
}

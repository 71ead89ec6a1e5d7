/*
 * Brings the casters of a squad ability into slots of their squad's hold from which they have a
 * clear line of fire at the target. SetUp supplies casters and target, Enter forgets any earlier
 * hold, Update files placement requests for newcomers once the hold is known, and Exit withdraws
 * the requests and clears the placement marks. HasWorkFor uses the same hold and marks to decide
 * whether a member still has something to do. The hold is kept as an ID, with 0 for none known
 * yet, and looked up on each use.
 */
#include "game/gamemod/simulation/states/abilitymovetoslotstate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/states/parallelstateids.h"

namespace
{
// The holdable states of a squad that is not settled in its hold (entering and leaving).
constexpr int32_t kHoldableEntering = 1;
constexpr int32_t kHoldableLeaving = 3;

// A squad target that yields no entity counts as empty.
bool IsEmptyTarget(const Target& target)
{
    return !target.IsSet() ||
           (target.GetKind() == Target::TK_Squad && target.GetSquad()->GetMemberCount() == 0);
}
}  // namespace

AbilityMoveToSlotState::AbilityMoveToSlotState(const Squad& squad)
    : SquadParallelState(PSID_AbilityMoveToSlot), m_squad(squad)
{
}

void AbilityMoveToSlotState::SetUp(const std::vector<uint32_t>* casters, bool squadAbility,
                                   const Target& target)
{
    // Only the pointer is kept, so the list must outlive its use here; with a null list no member
    // has work.
    m_casters = casters;
    m_squadAbility = squadAbility;
    m_target = target;
}

void AbilityMoveToSlotState::Enter()
{
    m_holdID = 0;
    SquadParallelState::Enter();
}

Entity* AbilityMoveToSlotState::FindHold() const
{
    return m_holdID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_holdID) : nullptr;
}

// Having a slot is not enough: a member whose slot lacks a clear line to the target counts as not
// placed, and so can still get a request in Update.
bool AbilityMoveToSlotState::IsPlaced(const Entity& member, const Entity& hold) const
{
    const HoldExt* ext = GetEntityHoldExt(&hold);
    const HoldSlot* slot = ext != nullptr ? ext->GetHold().GetSlots().FindSlotOf(member) : nullptr;
    return slot != nullptr && HasClearLineOfFireFromSlot(*slot, m_target);
}

// Until the hold is known, a listed caster has work unless it is PS_InPlace, so even PS_None
// counts. Once it is known, PS_None ends the work, as do a hold that can no longer be found and a
// slot with a clear line of fire.
bool AbilityMoveToSlotState::HasWorkFor(const Entity& member) const
{
    if (IsEmptyTarget(m_target) || m_casters == nullptr ||
        std::find(m_casters->begin(), m_casters->end(), member.GetID()) == m_casters->end())
    {
        return false;
    }
    const HoldableExt* holdable = GetHoldableExt(&member);
    const int32_t placement =
        holdable != nullptr ? holdable->GetPlacementState() : HoldableExt::PS_None;
    if (m_holdID != 0)
    {
        const Entity* hold = FindHold();
        if (placement == HoldableExt::PS_None || hold == nullptr || IsPlaced(member, *hold))
        {
            return false;
        }
    }
    return placement != HoldableExt::PS_InPlace;
}

void AbilityMoveToSlotState::Update(const std::vector<Entity*>& members)
{
    const ScratchVector<uint32_t> newcomers = GetNewcomers();
    if (!newcomers.empty())
    {
        if (m_holdID == 0)
        {
            const SquadHoldableExt* holdable = GetSquadHoldableExt(&m_squad);
            // While the squad is entering or leaving, the ID stays 0 and a later Update with
            // newcomers tries again. Once found, the ID is kept for the rest of the run.
            if (holdable != nullptr && holdable->GetHoldableState() != kHoldableEntering &&
                holdable->GetHoldableState() != kHoldableLeaving)
            {
                m_holdID = holdable->GetHoldEntityID();
            }
        }
        Entity* hold = FindHold();
        HoldExt* ext = GetEntityHoldExt(hold);
        if (ext != nullptr && g_World != nullptr)
        {
            CombatHold::CombatSlotManager& manager =
                ext->GetHold().GetCombatHold().GetSlotManager();
            for (uint32_t id : newcomers)
            {
                Entity* member = g_World->GetEntityFromID(id);
                HoldableExt* holdable = GetHoldableExt(member);
                // A newcomer that already has a clear line from its slot gets neither a request
                // nor a mark.
                if (holdable == nullptr || IsPlaced(*member, *hold))
                {
                    continue;
                }
                manager.AddPlacementRequest(m_target, *member);
                // This mark keeps the member's work open: with the hold known, HasWorkFor would
                // read PS_None as nothing to do.
                holdable->SetPlacementState(HoldableExt::PS_Requested);
            }
        }
    }
    // Comes after the requests, so the marks are set by the time the base class runs.
    SquadParallelState::Update(members);
}

void AbilityMoveToSlotState::Exit()
{
    // The lookup needs m_holdID, which is therefore cleared only further down.
    if (HoldExt* ext = GetEntityHoldExt(FindHold()))
    {
        ext->GetHold().GetCombatHold().GetSlotManager().RemoveSquadRequests(m_squad);
    }
    if (g_World != nullptr)
    {
        // Clears the mark for the whole squad, not just for the casters.
        for (uint32_t id : m_squad.GetMemberIDs())
        {
            if (HoldableExt* holdable = GetHoldableExt(g_World->GetEntityFromID(id)))
            {
                holdable->SetPlacementState(HoldableExt::PS_None);
            }
        }
    }
    m_holdID = 0;
    SquadParallelState::Exit();
}

void AbilityMoveToSlotState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    // The caster list is a pointer to a vector held elsewhere and is not written; loading leaves
    // m_casters as it is. LoadFrom reads these three in the same order, after the base class's
    // part.
    stream.Transfer(m_squadAbility, m_target, m_holdID);
}

void AbilityMoveToSlotState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    stream.Transfer(m_squadAbility, m_target, m_holdID);
}

void AbilityMoveToSlotState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("AbilityMoveToSlotState");
    static const Dictionary::Key s_casters = keyedCRCEntry::s_dictionary.GetKey("Casters");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("Ent ID");
    static const Dictionary::Key s_squad = keyedCRCEntry::s_dictionary.GetKey("Squad Abil");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    // A null list and an empty one give different tokens: the first adds the comment below, the
    // second a section without entries. The IDs go in list order, so the order of the casters
    // counts too.
    if (m_casters != nullptr)
    {
        PushCRCSection(block, s_casters);
        for (uint32_t id : *m_casters)
        {
            AddCRCValue(block, s_id, id);
        }
        PopCRCSection(block);
    }
    else
    {
        AddCRCComment(block, "No Casters");
    }
    AddCRCValue(block, s_squad, m_squadAbility);
    PopCRCSection(block);
}

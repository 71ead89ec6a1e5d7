#include "game/gamemod/simulation/states/abilitymovetoslotstate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/states/parallelstateids.h"

namespace
{
// The holdable states of a squad that is not settled in its hold (entering and leaving).
constexpr int32_t kHoldableEntering = 1;
constexpr int32_t kHoldableLeaving = 3;
}  // namespace

AbilityMoveToSlotState::AbilityMoveToSlotState(const Squad& squad)
    : SquadParallelState(PSID_AbilityMoveToSlot), m_squad(squad)
{
}

void AbilityMoveToSlotState::SetUp(const std::vector<uint32_t>* casters, bool squadAbility,
                                   const Target& target)
{
    m_casters = casters;
    m_squadAbility = squadAbility;
    m_target = target;
}

void AbilityMoveToSlotState::Enter()
{
    m_holdID = 0;
    SquadParallelState::Enter();
}

bool AbilityMoveToSlotState::HasWorkFor(const Entity& member) const
{
    if (!m_target.IsSet() || m_casters == nullptr ||
        std::find(m_casters->begin(), m_casters->end(), member.GetID()) == m_casters->end())
    {
        return false;
    }
    // Without a slot manager no member has a slot move under way (state 0).
    return m_holdID == 0;
}

void AbilityMoveToSlotState::Update(const std::vector<Entity*>& members)
{
    if (!GetNewcomers().empty() && m_holdID == 0 && m_squad.GetController() != nullptr)
    {
        const auto* holdable =
            ExtensionCast<const SquadHoldableExt*>(m_squad.GetController()->QI(SEXTID_Holdable));
        if (holdable != nullptr && holdable->GetHoldableState() != kHoldableEntering &&
            holdable->GetHoldableState() != kHoldableLeaving)
        {
            m_holdID = holdable->GetHoldEntityID();
        }
    }
    SquadParallelState::Update(members);
}

void AbilityMoveToSlotState::Exit()
{
    m_holdID = 0;
    SquadParallelState::Exit();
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

/*
 * Claims members still too far away to jump and sends newly claimed ones towards the target as a
 * group. HasWorkFor makes the claim, and Update orders a move for those that FilterNewcomers picks
 * out.
 */
#include "game/gamemod/simulation/states/jumpmovetostate.h"

#include "engine/corvane/entity/entity.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/stateids.h"

bool JumpMoveToState::HasWorkFor(const Entity& member) const
{
    const Target& target = GetTarget();
    // An unset target is ruled out before its position is read.
    if (!target.IsSet())
    {
        return false;
    }
    const float inner = GetInnerRadius();
    // Compares squared ground distances, ignoring height; with a radius of 20, a member at exactly
    // 20 (400 against 400) is close enough.
    if (DistanceSqr2D(member.GetPosition(), target.GetPosition()) <= inner * inner)
    {
        return false;
    }
    return ClaimsEntity(member, target);
}

void JumpMoveToState::Update(const std::vector<Entity*>& /*members*/)
{
    const std::vector<uint32_t> newcomers =
        FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Move, GetReissue());
    if (!newcomers.empty())
    {
        OrderMove(newcomers, GetTarget(), GetInnerRadius());
    }
}

void JumpMoveToState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("JumpMoveToState");
    PushCRCSection(block, s_section);
    CommonMoveToState::GetSyncToken(block);
    PopCRCSection(block);
}

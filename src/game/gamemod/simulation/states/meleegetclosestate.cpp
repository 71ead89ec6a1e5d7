/*
 * Brings distant squad members towards their melee opponents by ordering walks. HasWorkFor decides
 * who is held here, by distance and ability to move, and Update issues the moves to those held;
 * both look up the member's opponent afresh.
 */
#include "game/gamemod/simulation/states/meleegetclosestate.h"

#include "engine/corvane/entity/entity.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeorders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"

MeleeGetCloseState::MeleeGetCloseState() : SquadParallelState(PSID_MeleeGetClose) {}

bool MeleeGetCloseState::HasWorkFor(const Entity& member) const
{
    if (MeleeExt::Of(member) == nullptr || CombatExt::Of(member) == nullptr)
    {
        return false;
    }
    const Entity* opponent = GetMeleeOpponent(member);
    // At the default of 10, a member 12 away is taken and one 9 away is not. A failed walk to this
    // same opponent rules the member out, so it is not claimed again just to repeat that walk.
    return opponent != nullptr && HasMoveCapabilityZero(member) &&
           !HasFailedToReach(member, *opponent) &&
           !IsWithinDist(member.GetPosition(), opponent->GetPosition(), m_requiredDistance);
}

void MeleeGetCloseState::Update(const std::vector<Entity*>& members)
{
    for (Entity* member : members)
    {
        // The opponent can be gone by the time of the update, hence the second null test.
        const Entity* opponent = GetMeleeOpponent(*member);
        if (opponent != nullptr && !IsMeleeOrderLocked(*member) &&
            MemberNeedsNewMove(*member, *opponent))
        {
            OrderMeleeMove(*member, opponent, opponent->GetPosition());
        }
    }
    SquadParallelState::Update(members);
}

void MeleeGetCloseState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("MeleeGetCloseState");
    static const Dictionary::Key s_distance =
        keyedCRCEntry::s_dictionary.GetKey("m_requiredDistance");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    AddCRCValue(block, s_distance, m_requiredDistance);
    PopCRCSection(block);
}

/*
 * Moves part of a squad as a formation by keeping a squad movement object in step with the group
 * assigned to this state. SetTarget starts that movement, HasWorkFor tells which members belong in
 * it, and each Update adds and removes entities to match the group before advancing it. A failed
 * advance is remembered and makes HasWorkFor refuse members until a new target is set or a reissue
 * is flagged. Exit clears the movement.
 */
#include "game/gamemod/simulation/states/formationmovementstate.h"

#include <algorithm>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/propertybags/movetypebag.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    // A linear search, so unlike a binary search it does not need the ids in order.
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The squad's current move type bag: the first override of its move type extension, else the
// squad's own move type, else the tuning's default; none for a squad without the extension.
const MoveTypeBag* GetSquadMoveTypeBag(const Squad& squad)
{
    const SquadMoveTypeExt* moveType = SquadMoveTypeExt::OfSquad(&squad);
    if (moveType == nullptr)
    {
        return nullptr;
    }
    const uint32_t current = moveType->GetCurrentMoveType();
    return SquadMoveTypeExt::FindMoveTypeBag(current != SquadMoveTypeExt::kNoMoveType
                                                 ? current
                                                 : SquadMoveTypeExt::GetDefaultMoveType());
}

}  // namespace

FormationMovementState::FormationMovementState(const Squad& squad)
    : SquadParallelState(PSID_FormationMovement), m_squad(squad), m_squadMovement(squad)
{
}

void FormationMovementState::SetTarget(const Target& target, float outerRadius, float innerRadius)
{
    m_target = target;
    m_outerRadius = outerRadius;
    m_innerRadius = innerRadius;
    m_reissue = false;
    m_moveType = 0xFFFFFFFF;
    m_hasSquadMovementFailed = false;
    const Entity* leader = FindLeaderEntityInGroup(m_squad);
    // Remembered as the answer of GetLeaderID for as long as the movement has no last leader of
    // its own; 0 stands for no leader found.
    m_leaderAtTarget = leader != nullptr ? leader->GetID() : 0;
    // The move type bag and the goal are handed over before Start, so the movement begins with
    // this target's settings and not those of an earlier one.
    m_squadMovement.SetMoveTypeBag(GetSquadMoveTypeBag(m_squad));
    m_squadMovement.SetGoalTarget(target);
    m_squadMovement.Start();
}

uint32_t FormationMovementState::GetLeaderID() const
{
    const Entity* leader = m_squadMovement.GetLastLeader();
    return leader != nullptr ? leader->GetID() : m_leaderAtTarget;
}

bool FormationMovementState::HasWorkFor(const Entity& member) const
{
    if (m_hasSquadMovementFailed && !m_reissue)
    {
        return false;
    }
    if (m_target.GetKind() == Target::TK_None || m_target.GetKind() == Target::TK_Invalid)
    {
        return false;
    }
    // A member with a deployed weapon is refused here, and Update checks again before adding it.
    if (!HasMoveCapabilityZero(member) || HasDeployedWeapon(member))
    {
        return false;
    }
    // Members already under way are judged by the leader's arrival within the inner radius, others
    // by their own distance to the target. With radii 2 and 5, a newcomer at distance 4 has no
    // work, yet a member of the previous group at that distance goes on until the leader has
    // arrived. This keeps the formation together instead of letting members drop out one by one.
    if (m_squadMovement.GetLastLeader() != nullptr && Contains(GetPreviousGroup(), member.GetID()))
    {
        return !m_squadMovement.GetSquadLeader().HasArrived(
            &m_squad, m_squadMovement.GetGoalTarget(), m_innerRadius);
    }
    return !IsWithinDist(member.GetPosition(), m_target.GetPosition(), m_outerRadius);
}

void FormationMovementState::OnEntitiesAdded(const std::vector<uint32_t>& /*added*/) {}

void FormationMovementState::Update(const std::vector<Entity*>& /*members*/)
{
    // Both lists start complete and are thinned to the differences. With group {1, 2, 3} and
    // movement entities {2, 3, 4}, added ends as {1}, continuing and kept as {2, 3}, and released
    // as {4}.
    m_added = GetCurrentGroup();
    m_released = m_squadMovement.GetEntities();
    // Newly assigned ones stay in `added`, the ones no longer assigned in `released`.
    for (auto it = m_added.begin(); it != m_added.end();)
    {
        // This loop needs the released list still whole. If the second loop ran first, members
        // already in the movement would be missing from it and would pass as new.
        if (Contains(m_released, *it))
        {
            m_continuing.push_back(*it);
            it = m_added.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (auto it = m_released.begin(); it != m_released.end();)
    {
        if (Contains(GetCurrentGroup(), *it))
        {
            m_kept.push_back(*it);
            it = m_released.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // Iterates over the state's own copy, so removing from the movement does not disturb the loop.
    for (uint32_t id : m_released)
    {
        m_squadMovement.RemoveEntity(id);
    }
    for (uint32_t id : m_added)
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity == nullptr || HasDeployedWeapon(*entity))
        {
            // The skipped member stays out of the movement, so if it is still assigned at the next
            // Update it shows up as added again and gets another try.
            continue;
        }
        m_squadMovement.AddEntity(id);
        MarkMovesStale(std::span<const uint32_t>(&id, 1));
    }
    // Receives the full added list, including ids skipped above, and runs before the movement
    // advances.
    OnEntitiesAdded(m_added);
    m_hasSquadMovementFailed = !m_squadMovement.Update();
    // The lists hold one update's work only. Continuing and kept are filled by appending, so
    // leftovers would pile up from tick to tick.
    m_added.clear();
    m_released.clear();
    m_continuing.clear();
    m_kept.clear();
    SquadParallelState::Update({});
}

void FormationMovementState::Exit()
{
    m_squadMovement.Clear();
    SquadParallelState::Exit();
}

void FormationMovementState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("FormationMovementState");
    static const Dictionary::Key s_reissue = keyedCRCEntry::s_dictionary.GetKey("bReissue");
    static const Dictionary::Key s_inner = keyedCRCEntry::s_dictionary.GetKey("innerRadius");
    static const Dictionary::Key s_outer = keyedCRCEntry::s_dictionary.GetKey("outerRadius");
    static const Dictionary::Key s_moveType = keyedCRCEntry::s_dictionary.GetKey("moveType");
    static const Dictionary::Key s_failed =
        keyedCRCEntry::s_dictionary.GetKey("Has Squad Movement Failed");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    m_target.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_reissue, m_reissue}, CRCField{s_inner, m_innerRadius},
                 CRCField{s_outer, m_outerRadius}, CRCField{s_moveType, m_moveType},
                 CRCField{s_failed, m_hasSquadMovementFailed});
    m_squadMovement.GetSyncToken(block);
    // Update empties these four lists before it ends, so a token taken between updates gets no ids
    // from them.
    for (const std::vector<uint32_t>* group : {&m_added, &m_released, &m_continuing, &m_kept})
    {
        for (uint32_t id : *group)
        {
            AddCRCValue(block, s_id, id);
        }
    }
    PopCRCSection(block);
}

void FormationMovementState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    // Only the presence of a move type bag is written, not the bag itself.
    stream.Transfer(m_target, m_reissue, m_innerRadius, m_outerRadius, m_moveType, m_leaderAtTarget,
                    m_hasSquadMovementFailed, m_squadMovement.GetMoveTypeBag() != nullptr);
    m_squadMovement.SaveTo(stream);
}

void FormationMovementState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    bool hasMoveType = false;
    stream.Transfer(m_target, m_reissue, m_innerRadius, m_outerRadius, m_moveType, m_leaderAtTarget,
                    m_hasSquadMovementFailed, hasMoveType);
    // The bag is looked up afresh from the squad's current move type, so the squad's move type
    // extension must already be in its restored condition here. It is set before the movement
    // loads its own data.
    m_squadMovement.SetMoveTypeBag(hasMoveType ? GetSquadMoveTypeBag(m_squad) : nullptr);
    m_squadMovement.LoadFrom(stream);
}

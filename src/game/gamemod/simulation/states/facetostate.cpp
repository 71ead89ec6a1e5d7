/*
 * Turns a squad's members towards one position by ordering a face command and then judging the
 * result from their headings. HasWorkFor tells whether a member still has turning to do, and
 * Update sends one shared order to the current group. The two meet in the sorted list of faced
 * ids: Update fills it from members that dropped out of the group, and HasWorkFor turns those away
 * until Enter empties it. With keep-facing set the list is neither filled nor consulted.
 */
#include "game/gamemod/simulation/states/facetostate.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/syncvectors.h"

namespace
{
constexpr float kMinLengthSq = 1e-6f;
}  // namespace

FaceToState::FaceToState() : SquadParallelState(PSID_FaceTo) {}

bool FaceToState::IsFaced(uint32_t id) const
{
    // Binary search is valid only while the list ascends, which the insertion in Update preserves.
    return std::binary_search(m_facedEntities.begin(), m_facedEntities.end(), id);
}

bool FaceToState::HasWorkFor(const Entity& member) const
{
    if (!m_keepFacing && IsFaced(member.GetID()))
    {
        return false;
    }
    const EntityController* controller = member.GetController();
    const auto* moving = controller != nullptr
                             ? ExtensionCast<const MovingExt*>(controller->QI(EXTID_Moving))
                             : nullptr;
    if (moving == nullptr || (moving->GetCapability() != 0 && moving->GetCapability() != 1))
    {
        return false;
    }
    // A member in its move state counts as having work whatever its heading, so one already
    // pointing the right way is still kept until that state ends.
    if (GetEntityStateID(member) == ESID_Move)
    {
        return true;
    }
    return IsTurnedAwayFrom(member.GetHeading(), m_facingPos - member.GetPosition(),
                            m_facingAngleThreshold);
}

bool IsTurnedAwayFrom(const Math::Vector3f& heading, const Math::Vector3f& direction,
                      float threshold)
{
    // Height is dropped, so a target straight above or below leaves a direction of zero length.
    // That yields false, as there is no angle to measure and the division below would fail.
    Math::Vector2f from{heading.x, heading.z};
    Math::Vector2f to{direction.x, direction.z};
    if (Math::LengthSq(from) <= kMinLengthSq || Math::LengthSq(to) <= kMinLengthSq)
    {
        return false;
    }
    from = from * (1.0f / Math::Length(from));
    to = to * (1.0f / Math::Length(to));
    // Rounding can push the dot product of two unit vectors slightly past 1, outside the domain of
    // the arc cosine. Example: heading (0, 0, 1) and direction (0.1, 0, 1) are about 0.0997 rad
    // apart, which exceeds the default 0.0873, while (0.08, 0, 1) gives about 0.0798 and does not.
    const float c = std::clamp(Math::Dot(from, to), -1.0f, 1.0f);
    return Numbrel::Acos(c) > threshold;
}

void FaceToState::Enter()
{
    SquadParallelState::Enter();
    m_facedEntities.clear();
}

void FaceToState::Update(const std::vector<Entity*>& /*members*/)
{
    const std::vector<uint32_t>& assigned = GetCurrentGroup();
    if (!m_keepFacing)
    {
        // Being in the previous group but not in the current one is what marks an entity as faced.
        // With previous {3, 5, 8} and current {3, 8}, id 5 is recorded.
        for (uint32_t id : GetPreviousGroup())
        {
            if (!std::binary_search(assigned.begin(), assigned.end(), id) && !IsFaced(id))
            {
                m_facedEntities.insert(
                    std::lower_bound(m_facedEntities.begin(), m_facedEntities.end(), id), id);
            }
        }
    }
    std::vector<uint32_t> collected;
    for (uint32_t id : assigned)
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity == nullptr || IsDecisionDelayed(*entity))
        {
            continue;
        }
        // Already turning towards the position in its move state's face step.
        const EntityController* controller = entity->GetController();
        const auto* move = controller != nullptr
                               ? static_cast<const StateMove*>(controller->QIState(ESID_Move))
                               : nullptr;
        // The position must match exactly, so after SetFacePosition changes it a member turning to
        // the old point is ordered again.
        if (move != nullptr && GetEntityStateID(*entity) == ESID_Move &&
            move->GetCurrentState() == StateMove::STATE_FACE_TARGET &&
            move->GetTarget().GetKind() == Target::TK_Position &&
            move->GetTarget().GetPosition() == m_facingPos)
        {
            continue;
        }
        collected.push_back(id);
    }
    OrderEntityGroupFace(collected, m_facingPos);
    // The base update comes last, after both groups have been read.
    SquadParallelState::Update({});
}

void FaceToState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("FaceToState");
    static const Dictionary::Key s_threshold =
        keyedCRCEntry::s_dictionary.GetKey("Facing Angle Threshold");
    static const Dictionary::Key s_pos = keyedCRCEntry::s_dictionary.GetKey("Facing Pos");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    AddCRCValue(block, s_threshold, m_facingAngleThreshold);
    AddCRCVector(block, s_pos, m_facingPos);
    PopCRCSection(block);
}

void FaceToState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(m_facingPos, m_facingAngleThreshold, m_keepFacing);
}

void FaceToState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    // The field order must mirror SaveTo, since the values are read back by position.
    stream.Transfer(m_facingPos, m_facingAngleThreshold, m_keepFacing);
}

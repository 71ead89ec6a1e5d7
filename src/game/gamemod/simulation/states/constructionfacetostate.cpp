/*
 * Turns builders towards their work before they build. FacePointOf supplies the point for both the
 * claim test and the face order, so a member is turned to the same direction it is judged by. The
 * claim ends once the heading is within the tolerance, or when the structure is gone or the member
 * can no longer build it.
 */
#include "game/gamemod/simulation/states/constructionfacetostate.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/states/constructionmovetostate.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/facetostate.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateconstruction.h"
#include "game/gamemod/simulation/states/stateids.h"

ConstructionFaceToState::ConstructionFaceToState() : SquadParallelState(PSID_ConstructionFaceTo) {}

Entity* ConstructionFaceToState::GetStructure() const
{
    // Another kind of target yields null, which makes the claim fail and the update order nothing.
    return m_target.GetKind() == Target::TK_Entity ? m_target.GetEntity() : nullptr;
}

Math::Vector3f ConstructionFaceToState::FacePointOf(const Entity& member,
                                                    const Entity& structure) const
{
    Math::Vector3f spot;
    Math::Vector3f direction;
    // A direction of zero length has no heading to turn to, so the structure's position is used
    // instead.
    if (GetMemberConstructionSpot(member, structure, spot, direction) &&
        Math::LengthSq(direction) > 0.0f)
    {
        // The direction becomes a point one step away from the member: at (10, 0, 5) with
        // direction (0, 0, 1) the point is (10, 0, 6). HasWorkFor subtracts the position again and
        // gets the direction back.
        return member.GetPosition() + direction;
    }
    return structure.GetPosition();
}

bool ConstructionFaceToState::HasWorkFor(const Entity& member) const
{
    const EntityController* controller = member.GetController();
    const auto* moving = controller != nullptr
                             ? ExtensionCast<const MovingExt*>(controller->QI(EXTID_Moving))
                             : nullptr;
    const Entity* structure = GetStructure();
    // Capabilities 0 and 1 are both accepted. The structure is tested for null before
    // CanEntityBuild is asked.
    if (moving == nullptr || (moving->GetCapability() != 0 && moving->GetCapability() != 1) ||
        structure == nullptr || !StateConstruction::CanEntityBuild(member, structure))
    {
        return false;
    }
    return IsTurnedAwayFrom(member.GetHeading(),
                            FacePointOf(member, *structure) - member.GetPosition(), m_tolerance);
}

void ConstructionFaceToState::Update(const std::vector<Entity*>& members)
{
    const Entity* structure = GetStructure();
    if (structure != nullptr && g_World != nullptr)
    {
        // Works on both groups, so it has to run before the base update at the end.
        for (uint32_t id : FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Move, false))
        {
            if (const Entity* member = g_World->GetEntityFromID(id))
            {
                // Members are ordered one by one because their spots can give them different
                // directions to face.
                OrderEntityGroupFace({id}, FacePointOf(*member, *structure));
            }
        }
    }
    SquadParallelState::Update(members);
}

void ConstructionFaceToState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("ConstructionFaceToState");
    static const Dictionary::Key s_tolerance = keyedCRCEntry::s_dictionary.GetKey("Tolerance");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    // The target's values are added straight into this section, between the base's and the
    // tolerance.
    m_target.GetSyncToken(block);
    AddCRCValue(block, s_tolerance, m_tolerance);
    PopCRCSection(block);
}

void ConstructionFaceToState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(m_target, m_tolerance);
}

void ConstructionFaceToState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    // Reads in the order SaveTo writes: the base's data, the target, then the tolerance.
    stream.Transfer(m_target, m_tolerance);
}

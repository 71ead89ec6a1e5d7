/*
 * Gives the build order to squad members that have reached their work at the structure. The
 * structure is kept by ID and looked up on each use, so the work test, the update and the sync
 * token all cope with it vanishing between calls. The work test applies the same spot and
 * footprint measures as the move state, and the update then sends one group command for the
 * builders that need it.
 */
#include "game/gamemod/simulation/states/constructionstate.h"

#include <memory>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/constructionmovetostate.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateconstruction.h"
#include "game/gamemod/simulation/states/stateids.h"

ConstructionState::ConstructionState() : SquadParallelState(PSID_Construction) {}

void ConstructionState::SetStructure(const Entity* structure)
{
    m_structureID = structure != nullptr ? structure->GetID() : 0;
}

Entity* ConstructionState::GetStructure() const
{
    return m_structureID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_structureID)
                                                    : nullptr;
}

bool ConstructionState::HasWorkFor(const Entity& member) const
{
    const Entity* structure = GetStructure();
    if (structure == nullptr || !StateConstruction::CanEntityBuild(member, structure) ||
        GetEntityConstructionExt(*structure)->IsSelfConstructing())
    {
        return false;
    }
    Math::Vector3f spot;
    Math::Vector3f direction;
    // A member that holds a spot is judged by that spot alone: standing 2 away from it is not
    // enough, even inside the build radius. The limit of 1 equals the one at which
    // ConstructionMoveToState stops claiming the member, so no gap lies between the two states.
    if (GetMemberConstructionSpot(member, *structure, spot, direction))
    {
        return DistanceSqr2D(member.GetPosition(), spot) < 1.0f;
    }
    return IsWithinReachOfStructure(member, *structure, m_radius);
}

void ConstructionState::Update(const std::vector<Entity*>& members)
{
    const Entity* structure = GetStructure();
    // The last argument asks for reissue, so a builder that dropped out of its construction state
    // is ordered again along with the newcomers.
    const std::vector<uint32_t> builders =
        FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Construction, true);
    if (structure != nullptr && !builders.empty() && g_World != nullptr)
    {
        std::optional<WorldCommand> order = MakeEntityGroupCommand(CMD_BuildStructure, builders);
        Target target;
        target.SetEntity(*structure);
        // The order is queued only after the target has been packed into it.
        if (order.has_value() && SetCommandSingleTargetData(*order, target))
        {
            g_World->QueueStepCommand(*order);
        }
    }
    SquadParallelState::Update(members);
}

void ConstructionState::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so the dictionary is asked only on the first call.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("ConstructionState");
    static const Dictionary::Key s_building = keyedCRCEntry::s_dictionary.GetKey("Building ID");
    static const Dictionary::Key s_radius = keyedCRCEntry::s_dictionary.GetKey("Radius");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    // Tests the looked-up structure and not the ID: a nonzero ID whose entity is gone gives the
    // same comment as no structure at all.
    if (GetStructure() != nullptr)
    {
        AddCRCValue(block, s_building, m_structureID);
    }
    else
    {
        AddCRCComment(block, "Building Invalid");
    }
    AddCRCValue(block, s_radius, m_radius);
    PopCRCSection(block);
}

void ConstructionState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    // LoadFrom reads the values back in this order, so the two lists must change together.
    stream.Transfer(m_structureID, m_radius);
}

void ConstructionState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    stream.Transfer(m_structureID, m_radius);
}

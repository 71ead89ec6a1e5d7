/*
 * Sends squad members into their jumps, one command per member, because each has its own landing
 * point. Configure sets up a start, HasWorkFor limits who may jump, and Update issues the orders
 * and records them in m_sent. That record prevents a second order, counts towards the jumper limit
 * and shows whether the squad has already paid for the jump.
 */
#include "game/gamemod/simulation/states/jumpstate.h"

#include "game/gamemod/simulation/extensions/squadjumpext.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/jumpextinfo.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/syncvectors.h"

JumpState::JumpState(const Squad& squad) : SquadParallelState(PSID_Jump), m_squad(squad) {}

// Clearing m_sent begins a new start: members may be ordered again, the jumper count restarts and
// the next order is charged.
void JumpState::Configure(const Math::Vector3f& target, const JumpInfo& info,
                          std::vector<Spot> spots)
{
    m_targetPoint = target;
    m_info = info;
    m_sent.clear();
    m_spots = std::move(spots);
}

bool JumpState::WasSent(uint32_t entityID) const
{
    return std::find(m_sent.begin(), m_sent.end(), entityID) != m_sent.end();
}

// A member without a spot of its own lands at the common target point. Spots are ground
// coordinates, so their y is the world's z; the height comes from the terrain, or from the target
// point when there is no world.
Math::Vector3f JumpState::GetLandingPoint(uint32_t entityID) const
{
    Math::Vector2f point{m_targetPoint.x, m_targetPoint.z};
    const auto spot = std::find_if(m_spots.begin(), m_spots.end(),
                                   [entityID](const Spot& s) { return s.entityID == entityID; });
    if (spot != m_spots.end())
    {
        point = spot->position;
    }
    const float height = g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(
                                                  point.x, point.y, CollisionSystem::QT_All)
                                            : m_targetPoint.y;
    return {point.x, height, point.y};
}

bool JumpState::HasWorkFor(const Entity& member) const
{
    const std::vector<uint32_t>& group = GetCurrentGroup();
    const bool inGroup = std::find(group.begin(), group.end(), member.GetID()) != group.end();
    // Members already held or sent skip the limit, so reaching it never drops a jumper. A limit of
    // 0 or less means no limit.
    if (m_info.numberOfJumpers > 0 && !inGroup && !WasSent(member.GetID()))
    {
        // The jumpers of this start: those sent and those held now, each counted once.
        size_t taken = m_sent.size();
        for (uint32_t id : group)
        {
            // With a limit of 3, sent {4, 5} and group {5, 6}, taken is 2 + 1 = 3, so member 7 is
            // refused.
            taken += WasSent(id) ? 0u : 1u;
        }
        if (taken >= static_cast<size_t>(m_info.numberOfJumpers))
        {
            return false;
        }
    }
    if (m_info.useSpecialOnCompletionActions)
    {
        // The member lands without the special actions the jump asks for: a data fault, the
        // member still jumps.
        const PropertyBagGroup* blueprint = member.GetBlueprint();
        const JumpExtInfo* own = blueprint != nullptr ? QueryJumpExtInfo(*blueprint) : nullptr;
        if (own == nullptr || own->specialOnCompletionActions.empty())
        {
            dbContent::LogMessage(dbContent::MT_Warning, dbContent::CT_Blueprint,
                                  blueprint != nullptr ? blueprint->GetFilename().c_str() : nullptr,
                                  "Missing jump special on completion actions");
        }
    }
    // A member in its jump state stays claimed even though it was sent, which holds it until the
    // jump ends. Outside that state, a sent member is released and an unsent one is claimed.
    if (GetEntityStateID(member) == ESID_Jump)
    {
        return true;
    }
    return !WasSent(member.GetID());
}

// The cost follows the horizontal distance from this one member to its landing point; a squad
// without the jump extension pays nothing.
void JumpState::Charge(const Entity& member, const Math::Vector3f& landing) const
{
    if (const SquadJumpExt* jump = SquadJumpExt::OfSquad(&m_squad))
    {
        jump->SpendJumpEnergy(std::sqrt(DistanceSqr2D(member.GetPosition(), landing)));
    }
}

void JumpState::Update(const std::vector<Entity*>& members)
{
    if (g_World == nullptr)
    {
        return;
    }
    for (const Entity* member : members)
    {
        if (WasSent(member->GetID()))
        {
            continue;
        }
        const Math::Vector3f landing = GetLandingPoint(member->GetID());
        std::optional<WorldCommand> order = MakeEntityGroupCommand(CMD_Jump, {member->GetID()});
        JumpData data;
        data.target.SetPosition(landing);
        data.jumpInfo = m_info;
        data.skipFacing = m_info.skipFacing;
        // A member whose order cannot be built or packed is neither charged for nor recorded, so a
        // later update tries it again.
        if (!order || !PackCustomData(*order, data))
        {
            continue;
        }
        // An empty m_sent marks the first successful order of this start, so the squad pays once
        // however many members jump. The test must come before the push_back below.
        if (m_sent.empty())
        {
            Charge(*member, landing);
        }
        g_World->QueueStepCommand(*order);
        m_sent.push_back(member->GetID());
    }
}

void JumpState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("JumpState");
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("m_targetPoint");
    static const Dictionary::Key s_sent = keyedCRCEntry::s_dictionary.GetKey("Ent IDs");
    static const Dictionary::Key s_spots = keyedCRCEntry::s_dictionary.GetKey("Spot Map");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("X");
    static const Dictionary::Key s_y = keyedCRCEntry::s_dictionary.GetKey("Y");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    AddCRCVector(block, s_target, m_targetPoint);
    PushCRCSection(block, s_sent);
    // Ids go in by order of sending, and the spots below in the order Configure received them, so
    // both sequences affect the checksum.
    for (uint32_t id : m_sent)
    {
        AddCRCValue(block, s_id, static_cast<int32_t>(id));
    }
    PopCRCSection(block);
    PushCRCSection(block, s_spots);
    for (const Spot& spot : m_spots)
    {
        // Y here is the spot's second ground coordinate, the world's z, not a height.
        AddCRCValues(block, CRCField{s_id, spot.entityID}, CRCField{s_x, spot.position.x},
                     CRCField{s_y, spot.position.y});
    }
    PopCRCSection(block);
    PopCRCSection(block);
}

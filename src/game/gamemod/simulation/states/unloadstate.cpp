/*
 * Lines a squad's members up at an unload destination and sends each one out with its own delayed
 * CMD_Unload. Configure stores the shared record and works out one spot per member from the
 * squad's member list. HasWorkFor picks the members to claim, and Update turns the newly claimed
 * ones into commands that carry their spot and delay. Configure must run before the first Update,
 * since a default record and no spots would be sent otherwise.
 */
#include "game/gamemod/simulation/states/unloadstate.h"

#include <bit>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stategarrison.h"

namespace
{
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}

// The fast inverse square root: a first guess from the float's bits, then two Newton steps. For s
// = 1 the guess is about 0.966, then 0.9983, then 0.999996.
float InverseSqrt(float s)
{
    float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(s) >> 1));
    y = y * (1.5f - 0.5f * s * y * y);
    y = y * (1.5f - 0.5f * s * y * y);
    return y;
}
}  // namespace

// The result's y holds the world z. From (0, 0) to (3, 4) on the ground, s is 25 and the facing is
// about (0.6, 0.8).
Math::Vector2f UnloadFacing(const Math::Vector3f& pointA, const Math::Vector3f& destination)
{
    Math::Vector2f d{destination.x - pointA.x, destination.z - pointA.z};
    float s = d.x * d.x + d.y * d.y;
    if (s < 0.000001f)
    {
        d.x = 1.0f;
        s = d.x * d.x + d.y * d.y;
    }
    const float inverse = InverseSqrt(s);
    return {d.x * inverse, d.y * inverse};
}

UnloadState::UnloadState(const Squad& squad) : SquadParallelState(PSID_Unload), m_squad(squad) {}

// `facing` must have unit length, as the spacing is scaled by it. Earlier spots and delays are
// dropped.
void UnloadState::Configure(const GarrisonLoadData& record, int32_t stagger,
                            const Math::Vector2f& facing)
{
    m_record = record;
    m_stagger = stagger;
    m_facing = facing;
    m_delays.clear();
    m_spots.clear();
    const std::vector<uint32_t>& members = m_squad.GetMemberIDs();
    const Math::Vector2f across{-facing.y, facing.x};
    // The empty squad is handled apart because size() - 1 would wrap around. Three members give
    // middle 1 and offsets -1.5, 0 and 1.5; four give -2.25, -0.75, 0.75 and 2.25.
    const float middle = 0.5f * static_cast<float>(members.size() > 0 ? members.size() - 1 : 0);
    for (size_t i = 0; i < members.size(); ++i)
    {
        const float offset = (static_cast<float>(i) - middle) * kSpotSpacing;
        m_spots.push_back(
            {members[i],
             {record.destination.x + across.x * offset, record.destination.z + across.y * offset}});
    }
}

void UnloadState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(m_record, m_stagger, m_facing);
}

// The read order must match SaveTo. The spots come from the squad's members at load time, and the
// ordered delays start empty.
void UnloadState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    GarrisonLoadData record;
    int32_t stagger = 0;
    Math::Vector2f facing{1.0f, 0.0f};
    stream.Transfer(record, stagger, facing);
    Configure(record, stagger, facing);
}

bool UnloadState::HasWorkFor(const Entity& member) const
{
    const HoldableExt* holdable = GetHoldableExt(&member);
    const StateGarrison* garrison = StateGarrison::Of(&member);
    if (GetSquadHoldableExt(&m_squad) == nullptr || garrison == nullptr ||
        (holdable != nullptr && (holdable->IsBeingThrown() || holdable->IsStayInPlace())))
    {
        return false;
    }
    return garrison->GetLoadOperation() != StateGarrison::LO_Unload ||
           garrison->HasGarrisonOverrideInstalled();
}

void UnloadState::Update(const std::vector<Entity*>& members)
{
    const std::vector<uint32_t> newcomers =
        FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), 0, false);
    int32_t index = 0;
    for (uint32_t id : newcomers)
    {
        Entity* member = FindEntity(id);
        if (member == nullptr || g_World == nullptr)
        {
            continue;
        }
        // Counted after the lookup, so an id without an entity leaves no gap in the delays. With a
        // stagger of 8 the members found wait 8, 16 and 24 ticks.
        ++index;
        GarrisonLoadData record = m_record;
        record.ticks = record.useTeleport ? 0 : index * m_stagger;
        // A member without a spot, such as one that joined after Configure, keeps the record's
        // shared destination.
        for (const Spot& spot : m_spots)
        {
            if (spot.entityID == id)
            {
                record.destination = {
                    spot.position.x,
                    g_World->GetCollisionSystem().QueryTerrainHeight(
                        spot.position.x, spot.position.y, CollisionSystem::QT_All),
                    spot.position.y};
            }
        }
        std::unique_ptr<WorldCommand> command = WorldDoCommandEntity(
            CMD_Unload, false, g_World->GetPlayerFromID(m_squad.GetOwnerID()), *member);
        if (command != nullptr && PackCustomData(*command, record))
        {
            m_delays.push_back(record.ticks);
            g_World->QueueStepCommand(*command);
        }
    }
    SquadParallelState::Update(members);
}

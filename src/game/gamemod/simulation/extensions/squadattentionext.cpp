/*
 * Looks around a squad at intervals and sends a game event for the best target found. OnEvent
 * decides on each step whether a scan is due, and Scan compares the find with the tick and weight
 * last stored for its kind before it may report. Those stored values therefore steer later scans,
 * which is why they are both synced and saved. The scan and report counters stay outside both and
 * affect no decision here.
 */
#include "game/gamemod/simulation/extensions/squadattentionext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

namespace
{
// One count shared by all squads; it is neither saved nor synced.
uint64_t s_reports = 0;

// Starts from zero, so a squad whose members have no sight extension scans with radius 0.
float MaxSightRadius(const Squad& squad)
{
    float radius = 0.0f;
    ForEachSquadMember(&squad, true,
                       [&radius](const Entity* member)
                       {
                           const EntityController* controller = member->GetController();
                           if (const auto* sight =
                                   controller != nullptr
                                       ? ExtensionCast<const SightExt*>(controller->QI(EXTID_Sight))
                                       : nullptr)
                           {
                               radius = std::max(radius, sight->GetSightRadius());
                           }
                       });
    return radius;
}

// Negative tick counts become 0, so a countdown that has already run out shows as 0.0 in the debug
// text.
float Seconds(int32_t ticks)
{
    return TicksToSeconds()(std::max(ticks, 0));
}
}  // namespace

// Execution is on from the start because both the scan and the countdown hang on SE_Execute.
SquadAttentionExt::SquadAttentionExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart)
{
}

std::unique_ptr<Extension> SquadAttentionExt::Make(SquadController& controller,
                                                   const SquadExtensionEntry&)
{
    return std::make_unique<SquadAttentionExt>(controller);
}

int32_t SquadAttentionExt::GetExtensionID() const
{
    return SEXTID_Attention;
}

// Gives null when the squad has no controller or the controller has no such extension, so callers
// must check.
SquadAttentionExt* SquadAttentionExt::Of(const Squad& squad)
{
    const SquadController* controller = squad.GetController();
    return controller != nullptr
               ? ExtensionCast<SquadAttentionExt*>(controller->QI(SEXTID_Attention))
               : nullptr;
}

uint64_t SquadAttentionExt::GetReportCount()
{
    return s_reports;
}

void SquadAttentionExt::ResetReportCount()
{
    s_reports = 0;
}

void SquadAttentionExt::OnEvent(const SimEvent& event)
{
    if (event.code != SimEvent::SE_Execute || g_World == nullptr)
    {
        return;
    }
    const int32_t now = static_cast<int32_t>(g_World->GetTick());
    const Squad& squad = GetSquad();
    const AttentionTuning& tuning = AttentionTuning::Current();
    // Adding the squad id shifts each squad's turn. With an interval of 8, squad 3 scans at tick
    // 21 (24 % 8 is 0) and squad 4 at tick 20. The sum is made in 64 bits so that a large id
    // cannot overflow it.
    const int64_t phase = static_cast<int64_t>(now) + squad.GetID();
    // The interval is tested first, since a zero would make the modulo divide by zero; zero or
    // less turns scanning off.
    if (tuning.updateInterval > 0 && phase % tuning.updateInterval == 0 &&
        !squad.GetMemberIDs().empty() && g_World->GetPlayerFromID(squad.GetOwnerID()) != nullptr)
    {
        Scan(now, tuning);
    }
    // Runs on every executed step, whether or not a scan was due, and stops at zero.
    if (m_spottedTimer > 0)
    {
        --m_spottedTimer;
    }
}

void SquadAttentionExt::Scan(int32_t now, const AttentionTuning& tuning)
{
    ++m_scans;
    const Squad& squad = GetSquad();
    // The comparison is strict: with a timer of 40 and a last sighting at tick 100, a unit is due
    // again from tick 141.
    const bool unitDue = now - m_lastSpottedUnitTick > tuning.unitTimer;
    const bool objectDue = now - m_lastSpottedObjectTick > tuning.objectTimer;
    const Player* player = g_World->GetPlayerFromID(squad.GetOwnerID());
    // Units and objects compete in one search that yields a single entity, so a scan updates the
    // record of one kind at most.
    const SpottedEntity found =
        FindSpottedEntity(GetSquadPosition(squad), MaxSightRadius(squad), player,
                          kAttentionUnits | kAttentionObjects, tuning);
    if (found.entity == nullptr)
    {
        return;
    }
    // An entity that belongs to a squad counts as a unit and anything else as an object. Each kind
    // has its own tick and weight, so spotting an object does not delay the next unit.
    if (GetEntitySquad(*found.entity) != nullptr)
    {
        // Before the timer runs out, a find must be strictly heavier than the last. After weight
        // 5, another 5 is dropped, while a 6 passes and restarts the timer. Once due, a lighter
        // find passes too and lowers the stored weight.
        if (!unitDue && m_lastSpottedUnitWeight >= found.weight)
        {
            return;
        }
        m_lastSpottedUnitTick = now;
        m_lastSpottedUnitWeight = found.weight;
    }
    else
    {
        if (!objectDue && m_lastSpottedObjectWeight >= found.weight)
        {
            return;
        }
        m_lastSpottedObjectTick = now;
        m_lastSpottedObjectWeight = found.weight;
    }
    // Tested after the tick and weight are stored, so a sighting made during a fight uses up its
    // timer. The same target stays unreported after the fight until the timer runs out again.
    if (WasSquadAttackedWithin(&squad, tuning.updateInterval) ||
        DidSquadAttackWithin(&squad, tuning.updateInterval))
    {
        return;
    }
    if (GameEventSys* events = GameEventSys::Instance())
    {
        // Counted only where an event system exists to send the report to.
        ++s_reports;
        events->SendEvent(SquadGameEvent(GameEventSys::GE_SquadSpottedTarget, player, squad.GetID(),
                                         found.entity->GetID()));
    }
}

void SquadAttentionExt::GetSyncToken(CRCBlock& block) const
{
    // The names pair by position with the arguments of Add below, so a new value needs its name at
    // the same place in both lists.
    static const CRCRun s_run{"ExtensionID",
                              "Type: SquadAttentionExt",
                              "m_lastSpottedObjectTick",
                              "m_lastSpottedUnitTick",
                              "m_spottedTimer",
                              "m_lastSpottedObjectWeight",
                              "m_lastSpottedUnitWeight",
                              ""};
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_lastSpottedObjectTick, m_lastSpottedUnitTick,
              m_spottedTimer, m_lastSpottedObjectWeight, m_lastSpottedUnitWeight, CRCClose{});
}

std::string SquadAttentionExt::GetDebugString() const
{
    const AttentionTuning tuning = AttentionTuning::Read();
    const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
    return db::Format(
        "Spotting Object Countdown: %.1f\nSpotting Unit Countdown: %.1f\nSpotted Countdown: "
        "%.1f\nLast spotted object weight: %d\nLast spotted unit weight %d\n",
        static_cast<double>(Seconds(tuning.objectTimer - (now - m_lastSpottedObjectTick))),
        static_cast<double>(Seconds(tuning.unitTimer - (now - m_lastSpottedUnitTick))),
        static_cast<double>(Seconds(m_spottedTimer)), m_lastSpottedObjectWeight,
        m_lastSpottedUnitWeight);
}

void SquadAttentionExt::SaveExt(fs::Chunky& chunky) const
{
    // LoadExt reads these five values back by position, so the order here and there must change
    // together, along with kSaveVersion.
    chunky.WriteDataChunk("SATN", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_lastSpottedObjectTick);
    out.WriteInt32(m_lastSpottedUnitTick);
    out.WriteInt32(m_spottedTimer);
    out.WriteInt32(m_lastSpottedObjectWeight);
    out.WriteInt32(m_lastSpottedUnitWeight);
    chunky.PopChunk();
}

bool SquadAttentionExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SATN", kSaveVersion);
    // Five 32-bit values need at least 20 bytes. A shorter chunk is refused before any field is
    // touched, and it is still popped so that the reader is left outside it.
    if (header.GetVersion() != kSaveVersion || header.GetSize() < 5 * sizeof(int32_t))
    {
        chunky.PopChunk();
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    m_lastSpottedObjectTick = in.ReadInt32();
    m_lastSpottedUnitTick = in.ReadInt32();
    // A negative saved countdown is raised to zero, the lowest value that the step countdown
    // itself reaches.
    m_spottedTimer = std::max(in.ReadInt32(), 0);
    m_lastSpottedObjectWeight = in.ReadInt32();
    m_lastSpottedUnitWeight = in.ReadInt32();
    chunky.PopChunk();
    return true;
}

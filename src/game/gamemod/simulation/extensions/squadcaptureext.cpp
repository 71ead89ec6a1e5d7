/*
 * Remembers the one strategic point a squad is capturing and keeps that point's list of capturers
 * in step with it. CanPointAcceptSquad sets the point and ReleaseCapture clears it; the events for
 * a squad that is killed or emptied lead to the same release. The point is held as an entity id
 * and looked up on each use, so no pointer to it is kept between calls. Members that join or leave
 * have their own capture state switched to match.
 */
#include "game/gamemod/simulation/extensions/squadcaptureext.h"

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/queries/capturequeries.h"
#include "game/gamemod/simulation/states/stateids.h"

// Needs no per-step execution: the work is done on events and direct calls.
SquadCaptureExt::SquadCaptureExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> SquadCaptureExt::Make(SquadController& controller,
                                                 const SquadExtensionEntry&)
{
    return std::make_unique<SquadCaptureExt>(controller);
}

int32_t SquadCaptureExt::GetExtensionID() const
{
    return SEXTID_Capture;
}

void SquadCaptureExt::OnEvent(const SimEvent& event)
{
    SquadExtension::OnEvent(event);
    if (event.code == SimEvent::SE_Killed || event.code == SimEvent::SE_SquadEmptied ||
        event.code == SimEvent::SE_SquadEmptiedHeld)
    {
        ReleaseCapture();
    }
    else if (event.code == SimEvent::SE_MemberJoined || event.code == SimEvent::SE_MemberLeft)
    {
        // A member may capture only while it belongs to a squad that can.
        Entity* member = g_World != nullptr ? g_World->GetEntityFromID(event.values[0]) : nullptr;
        EntityController* controller = member != nullptr ? member->GetController() : nullptr;
        if (controller != nullptr)
        {
            // One call serves both events: the comparison is true for a member that joined and
            // false for one that left.
            controller->SetStateEnabled(ESID_Capture, event.code == SimEvent::SE_MemberJoined);
        }
    }
}

void SquadCaptureExt::GetSyncToken(CRCBlock& /*block*/) const {}

void SquadCaptureExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SCPX", kSaveVersion);
    chunky.GetAdapter().WriteUInt32(m_pointID);
    chunky.PopChunk();
}

bool SquadCaptureExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // Must return before the chunk is read, because such a save holds none; the current point
    // stays as it was.
    if (version == 1)
    {
        return true;  // saved before the current point was kept
    }
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SCPX", kSaveVersion);
    if (header.GetVersion() != kSaveVersion || header.GetSize() < sizeof(uint32_t))
    {
        chunky.PopChunk();
        return false;
    }
    m_pointID = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    return true;
}

Entity* SquadCaptureExt::GetCurrentPoint() const
{
    return m_pointID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_pointID) : nullptr;
}

bool SquadCaptureExt::CanPointAcceptSquad(Entity* point)
{
    StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    if (ext == nullptr)
    {
        return false;
    }
    // Moving to another point leaves the old one first, so the squad is not listed at both.
    // Offering the same point again skips the release.
    if (point->GetID() != m_pointID)
    {
        ReleaseCapture();
    }
    // Stored before the point answers, so a refused squad has a current point too; ReleaseCapture
    // checks the list for that reason.
    m_pointID = point->GetID();
    return ext->AddCapturer(GetSquad());
}

void SquadCaptureExt::ReleaseCapture()
{
    // The point must be looked up before the id is cleared, as GetCurrentPoint gives null for id 0
    // and the squad would stay in the list.
    StrategicPointExt* ext = GetEntityStrategicPointExt(GetCurrentPoint());
    m_pointID = 0;
    if (ext != nullptr && ext->IsCapturer(GetSquad()))
    {
        ext->RemoveCapturer(GetSquad());
    }
}

Entity* SquadCaptureExt::GetCaptureTarget() const
{
    // A current point alone is not enough, since it may come from a refused offer; the squad's
    // capture state must be running too.
    return GetController().IsStateActive(SSID_Capture) != nullptr ? GetCurrentPoint() : nullptr;
}

float SquadCaptureExt::GetCaptureRate(const Entity* point) const
{
    return GetSquadCaptureRate(&GetSquad(), point);
}

SquadCaptureExt* GetSquadCaptureExt(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadCaptureExt*>(controller->QI(SEXTID_Capture))
                                 : nullptr;
}

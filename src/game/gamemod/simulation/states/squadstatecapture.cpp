/*
 * Takes a squad to a strategic point and then runs one capture sub-state through a processor until
 * the work is finished or the point can no longer be captured. Begin keeps the point's ID and not
 * its pointer, so later steps look the entity up again and end the state when it is gone. The move
 * hands over to the capture once a member stands within the secure radius, and the capture falls
 * back to the move when nobody does. Saving writes the point, the radius, the sub-state and the
 * processor in one order, which restoring must repeat.
 */
#include "game/gamemod/simulation/states/squadstatecapture.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/capturequeries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatemove.h"

SquadStateCapture::SquadStateCapture(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateCapture"),
      m_capture(controller.GetSquad()),
      m_processor(true, false, controller)
{
    // m_capture is declared before m_processor, so it is built first and destroyed last, and the
    // pointer handed over here stays valid for the processor's whole life.
    m_processor.AddState(&m_capture);
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& event) { return OnMove(event); },
        "STATE_MOVE");
    AddInternalState(
        STATE_CAPTURE, 0, IK_Plain, [this](const Event& event) { return OnCapture(event); },
        "STATE_CAPTURE");
}

std::unique_ptr<BaseState> SquadStateCapture::Create(SquadController& controller)
{
    return std::make_unique<SquadStateCapture>(controller);
}

const Entity* SquadStateCapture::ReadPoint(const WorldCommand& command)
{
    const uint32_t id = command.GetCommandID();
    if ((id != SCMD_Capture && id != SCMD_DefaultAction) ||
        command.GetCustomDataKind() != CustomDataKind::SingleTargetData)
    {
        return nullptr;
    }
    Target target;
    // A position or a squad unpacks just as well but names no point, so it gives null like an
    // unreadable payload.
    if (!UnpackCommandSingleTarget(command, target) || target.GetKind() != Target::TK_Entity)
    {
        return nullptr;
    }
    return target.GetEntity();
}

Entity* SquadStateCapture::GetPoint() const
{
    // An ID of 0 means that no point was set, which is the value before Begin has run. Callers
    // take null as the end of the capture.
    return m_pointID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_pointID) : nullptr;
}

bool SquadStateCapture::AcceptsCommand(const WorldCommand* command) const
{
    const Entity* point = command != nullptr ? ReadPoint(*command) : nullptr;
    return point != nullptr && CanSquadCapturePoint(&GetSquad(), point, true);
}

bool SquadStateCapture::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    const Entity* point = ReadPoint(command);
    // Returning true leaves the running capture alone, so a repeated order does not send the squad
    // through the move again. An order for a different point is not absorbed.
    return point != nullptr && m_pointID != 0 && point->GetID() == m_pointID;
}

uint32_t SquadStateCapture::DefaultCommand(const Entity* target,
                                           const Math::Vector3f& /*position*/) const
{
    const Squad* squad = &GetSquad();
    if (target == nullptr || SquadHasHunkeringUnconsciousMember(squad) ||
        !CanSquadCapturePoint(squad, target, true))
    {
        return 0;
    }
    return SCMD_Capture;
}

int32_t SquadStateCapture::Begin(const WorldCommand* command)
{
    const Entity* point = command != nullptr ? ReadPoint(*command) : nullptr;
    if (point == nullptr)
    {
        return NO_TRANSITION;
    }
    m_pointID = point->GetID();
    m_capture.SetPoint(point);
    // The radius is kept plain for the move and squared for the range test: a point without a
    // value of its own gets 15, and IsInRange then compares with 225.
    m_captureRadius = BlueprintAccess::Instance().GetValue(
        point->GetBlueprint(), "strategic_point_ext", "secure_radius", kDefaultSecureRadius);
    m_capture.SetCaptureRadiusSqr(m_captureRadius * m_captureRadius);
    return STATE_MOVE;
}

bool SquadStateCapture::IsInRange() const
{
    const Entity* point = GetPoint();
    if (point == nullptr)
    {
        return false;
    }
    const float radiusSqr = m_capture.GetCaptureRadiusSqr();
    const std::vector<Entity*> members = GetSquadMembers(&GetSquad(), false);
    // One member inside the circle is enough, and height does not count. An empty member list
    // gives false.
    return std::any_of(
        members.begin(), members.end(),
        [&](const Entity* member)
        { return DistanceSqr2D(member->GetPosition(), point->GetPosition()) <= radiusSqr; });
}

int32_t SquadStateCapture::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            const Entity* point = GetPoint();
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (point == nullptr || move == nullptr)
            {
                return END_STATE;
            }
            // The move aims 1 inside the secure radius, so that arriving also means being in
            // range: a radius of 15 gives 14, while 1.5 would give 0.5 and is raised to 1.
            Target position;
            position.SetPosition(point->GetPosition());
            // The nested move runs or has ended at once; its news follows at the next update.
            move->StartMoveRadii(position, std::max(m_captureRadius - 1.0f, 1.0f), 1.0f, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
            if (IsExitRequested())
            {
                return END_STATE;
            }
            if (event.done)
            {
                // A finished move that left nobody in range ends the state; starting the same move
                // again could repeat without end.
                return IsInRange() ? STATE_CAPTURE : END_STATE;
            }
            if (GetPoint() == nullptr)
            {
                return END_STATE;
            }
            // The first member to arrive starts the capture, without waiting for the others.
            return IsInRange() ? STATE_CAPTURE : NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateCapture::OnCapture(const Event& event)
{
    if (event.type != SEV_Update)
    {
        // Events other than updates go to the processor, so it starts and stops together with this
        // internal state.
        m_processor.FollowStateEvent(event.type);
        return NO_TRANSITION;
    }
    Entity* point = GetPoint();
    if (point == nullptr)
    {
        return END_STATE;
    }
    // An exit request takes this branch even with nobody in range: the processor gets its updates
    // and can finish, and the squad does not walk back to the point.
    if (IsInRange() || IsExitRequested())
    {
        const bool finished = m_processor.Update();
        // Visibility is not asked for here, unlike in AcceptsCommand, so a point that drops out of
        // sight does not break off a capture under way.
        const bool goesOn = !finished && CanSquadCaptureNow(&GetSquad(), true) &&
                            CanSquadCapturePoint(&GetSquad(), point, false);
        return goesOn ? NO_TRANSITION : END_STATE;
    }
    return STATE_MOVE;
}

std::vector<uint8_t> SquadStateCapture::SaveMembers() const
{
    // An idle state saves an empty record, which RestoreMembers accepts as nothing to do.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { WriteMembers(stream); });
}

bool SquadStateCapture::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // The point and radius are read into copies, the sub-state and the processor in place.
    uint32_t point = 0;
    float radius = kDefaultSecureRadius;
    // The check at the end refuses a radius that is negative, infinite or not a number. The point
    // and the radius are then still in the copies, so the members keep their old values.
    const bool read = savedmembers::ReadRecordInPlace(
        bytes, "squad capture state",
        [&](WorldCommandWriteStream& stream) { WriteMembers(stream); },
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(point, radius);
            m_capture.LoadFrom(stream);
            m_processor.LoadWithFixed(stream);
        },
        [&] { return std::isfinite(radius) && radius >= 0.0f; });
    if (read)
    {
        m_pointID = point;
        m_captureRadius = radius;
    }
    return read;
}

void SquadStateCapture::WriteMembers(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_pointID, m_captureRadius);
    m_capture.SaveTo(stream);
    m_processor.SaveWithFixed(stream);
}

void SquadStateCapture::AppendDebugString(std::string& text) const
{
    const Entity* point = GetPoint();
    if (const StrategicPointExt* ext = GetEntityStrategicPointExt(point))
    {
        text += ext->GetDebugString();
    }
}

void SquadStateCapture::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("EntToCapID");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    // A point that no longer exists is hashed as 0, not as the ID still held.
    AddCRCValue(block, s_id, GetPoint() != nullptr ? m_pointID : 0u);
    PopCRCSection(block);
}

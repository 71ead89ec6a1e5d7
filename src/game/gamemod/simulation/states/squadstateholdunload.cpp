/*
 * Unloads carried squads from a transport squad, from accepting the order to the end of the
 * unload. AcceptsCommand screens the order, then Begin turns its payload into the stored squad id,
 * player and position, passes them to m_holdUnload and picks the first internal state. OnMove and
 * OnStop are optional lead-ins that hand over to STATE_DEFAULT, where the processor drives
 * m_holdUnload until it reports completion. HandleCommand compares later orders with the stored
 * squad id, and an exit it requests during a lead-in ends the state before the unloading starts.
 */
#include "game/gamemod/simulation/states/squadstateholdunload.h"

#include <cmath>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatemove.h"

namespace
{
// Non-finite coordinates are rejected before the bounds test, which sees only x and z; the height
// just has to be finite.
bool IsGroundPosition(const Target& target)
{
    if (target.GetKind() != Target::TK_Position)
    {
        return false;
    }
    const Math::Vector3f p = target.GetPosition();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
           GroundDynamicsUtils::IsPointInsideWorld2D({p.x, p.z});
}
}  // namespace

SquadStateHoldUnload::SquadStateHoldUnload(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateHoldUnload"),
      m_holdUnload(controller.GetSquad()),
      m_processor(false, false, controller)
{
    // The processor is given a pointer to a member of this object. m_holdUnload is declared before
    // m_processor, so it is constructed first and destroyed last.
    m_processor.AddState(&m_holdUnload);
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& e) { return OnMove(e); },
        "STATE_MOVE");
    AddInternalState(
        STATE_STOP, SSID_Stop, IK_Nested, [this](const Event& e) { return OnStop(e); },
        "STATE_STOP");
    AddInternalState(
        STATE_DEFAULT, 0, IK_Plain, [this](const Event& e) { return OnDefault(e); },
        "STATE_DEFAULT");
}

std::unique_ptr<BaseState> SquadStateHoldUnload::Create(SquadController& controller)
{
    return std::make_unique<SquadStateHoldUnload>(controller);
}

Squad* SquadStateHoldUnload::GetSquadToUnload() const
{
    // The squad is kept as an id and looked up on each call, so no pointer to it is stored between
    // updates. Id 0 means no squad was named and yields null.
    return g_World != nullptr && m_squadID != 0 ? g_World->GetSquadFromID(m_squadID) : nullptr;
}

bool SquadStateHoldUnload::ReadPayload(const WorldCommand& command, Payload& out)
{
    // Parsing fills a local copy that reaches the caller only on success, so a false return leaves
    // out untouched.
    Payload read;
    if (command.GetCustomDataType() == SingleTargetData::kDataType)
    {
        SingleTargetData data;
        if (!SingleTargetData::Read(command, data))
        {
            return false;
        }
        const Target& target = data.GetTarget();
        if (IsGroundPosition(target))
        {
            read.hasPosition = true;
            read.position = target.GetPosition();
        }
        else if (target.GetKind() == Target::TK_Squad)
        {
            // Recorded separately from the pointer, so an order that names a squad stays
            // distinguishable from one that names none even if the pointer is null.
            read.namesSquad = true;
            read.squad = target.GetSquad();
        }
        else
        {
            return false;
        }
    }
    else if (command.GetCustomDataType() == DualTargetData::kDataTypes[0])
    {
        DualTargetData data;
        // In this two-target form the facing slot carries the squad, not a direction; both parts
        // are required.
        if (!UnpackCustomData(command, data) || !IsGroundPosition(data.target) ||
            data.facing.GetKind() != Target::TK_Squad)
        {
            return false;
        }
        read.hasPosition = true;
        read.position = data.target.GetPosition();
        read.namesSquad = true;
        read.squad = data.facing.GetSquad();
    }
    else
    {
        return false;
    }
    out = read;
    return true;
}

bool SquadStateHoldUnload::HoldsSquads() const
{
    // One living, spawned member with an occupied hold is enough; dead or unspawned members do not
    // count.
    for (uint32_t id : GetSquad().GetMemberIDs())
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (member != nullptr && member->IsAliveAndSpawned() && IsHoldOccupied(member))
        {
            return true;
        }
    }
    return false;
}

bool SquadStateHoldUnload::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr || command->GetCommandID() != SCMD_UnloadSquads || !HoldsSquads())
    {
        return false;
    }
    if (!command->HasCustomData())
    {
        return true;
    }
    // Only whether the payload can be read matters here; its contents are dropped and Begin reads
    // them again.
    Payload payload;
    return ReadPayload(*command, payload);
}

bool SquadStateHoldUnload::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    if (command.GetCommandID() == SCMD_UnloadSquads)
    {
        Payload payload;
        const bool read = !command.HasCustomData() || ReadPayload(command, payload);
        const uint32_t named = payload.squad != nullptr ? payload.squad->GetID() : 0;
        // Both tests are needed. With m_squadID 7, an order naming squad 7 matches, while one
        // without data fails the first test. With m_squadID 0, an order without data matches
        // (false == false, 0 == 0), but one naming a squad whose pointer is null gives true ==
        // false and does not. The position is not compared, so a repeat that differs only there is
        // absorbed and m_position stays.
        if (read && payload.namesSquad == (m_squadID != 0) && named == m_squadID)
        {
            return true;
        }
    }
    RequestExit();
    return false;
}

int32_t SquadStateHoldUnload::Begin(const WorldCommand* command)
{
    Payload payload;
    const bool read =
        command != nullptr && command->HasCustomData() && ReadPayload(*command, payload);
    if (!read)
    {
        payload = Payload{};
    }
    // A named squad skips both lead-ins and starts unloading at once. The player is then the named
    // squad's owner, not the sender of the order.
    if (payload.squad != nullptr)
    {
        m_squadID = payload.squad->GetID();
        m_playerID = payload.squad->GetOwnerID();
        m_positionSet = payload.hasPosition;
        // Zeroed when no position was given, because GetSyncToken adds the coordinates regardless
        // of m_positionSet and a leftover value would enter the checksum.
        m_position = payload.hasPosition ? payload.position : Math::Vector3f{0.0f, 0.0f, 0.0f};
        m_holdUnload.Configure(m_squadID, m_playerID, m_position, m_positionSet);
        return STATE_DEFAULT;
    }
    // Without a named squad there is always a position: the ordered one, or else where the
    // transport squad is now. The first is walked to, the second is preceded by a stop.
    m_positionSet = true;
    m_squadID = 0;
    m_playerID = command != nullptr ? command->GetPlayerID() : GetSquad().GetOwnerID();
    m_position = payload.hasPosition ? payload.position : GetSquadPosition(GetSquad());
    m_holdUnload.Configure(0, m_playerID, m_position, true);
    return payload.hasPosition ? STATE_MOVE : STATE_STOP;
}

int32_t SquadStateHoldUnload::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            // With no nested move to drive, the unload begins where the squad stands.
            if (move == nullptr)
            {
                return STATE_DEFAULT;
            }
            Target destination;
            destination.SetPosition(m_position);
            move->StartMoveDistance(destination, -1.0f, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            // An exit requested during the walk takes effect when the move reports done, and the
            // unload is then skipped.
            return IsExitRequested() ? END_STATE : STATE_DEFAULT;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateHoldUnload::OnStop(const Event& event)
{
    // The nested stop needs no setup on entry, so only its completion is handled.
    if (event.type != SEV_News || !event.done)
    {
        return NO_TRANSITION;
    }
    return IsExitRequested() ? END_STATE : STATE_DEFAULT;
}

int32_t SquadStateHoldUnload::OnDefault(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            m_processor.Enter();
            return NO_TRANSITION;
        case SEV_Update:
            return m_processor.Update() ? END_STATE : NO_TRANSITION;
        case SEV_Exit:
            m_processor.Exit();
            return NO_TRANSITION;
        // The chain is told of the request before the state ends.
        case SEV_ExitRequested:
            m_processor.RequestExit();
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

void SquadStateHoldUnload::AppendDebugString(std::string& text) const
{
    const Squad* squad = GetSquadToUnload();
    text += "Squad: ";
    text += squad != nullptr && squad->GetBlueprint() != nullptr
                ? squad->GetBlueprint()->GetFilename()
                : std::string("none");
}

std::vector<uint8_t> SquadStateHoldUnload::SaveMembers() const
{
    // An inactive state saves an empty record, which RestoreMembers accepts as nothing to restore.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // The order of these three writes is the record's format; RestoreMembers must read
            // them back in the same order.
            stream.Transfer(m_position, m_squadID, m_playerID, m_positionSet);
            m_holdUnload.SaveTo(stream);
            m_processor.SaveWithFixed(stream);
        });
}

bool SquadStateHoldUnload::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    WorldCommandReadStream stream(bytes);
    stream.Transfer(m_position, m_squadID, m_playerID, m_positionSet);
    m_holdUnload.LoadFrom(stream);
    m_processor.LoadWithFixed(stream);
    // The verdict comes only after the members have been overwritten, so after false they may no
    // longer hold their earlier values.
    return stream.Finish("squad hold unload state");
}

void SquadStateHoldUnload::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so each name is looked up once, on the first call, and reused by all
    // instances.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_set = key("Position Set");
    static const Dictionary::Key s_squad = key("Unload Squad ID");
    static const Dictionary::Key s_player = key("Unload Player ID");
    static const Dictionary::Key s_x = key("Squad Position x");
    static const Dictionary::Key s_y = key("Squad Position y");
    static const Dictionary::Key s_z = key("Squad Position z");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    // The order of the fields affects the checksum, so it has to be the same wherever tokens are
    // compared.
    AddCRCValues(block, CRCField{s_set, m_positionSet}, CRCField{s_squad, m_squadID},
                 CRCField{s_player, m_playerID}, CRCField{s_x, m_position.x},
                 CRCField{s_y, m_position.y}, CRCField{s_z, m_position.z});
    PopCRCSection(block);
}

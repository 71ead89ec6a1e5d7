/*
 * Decides which move type governs a squad and keeps the matching blueprint actions running.
 * Changes of the squad's own type, of the overrides and of the moving mark end in ApplyMoveType or
 * ApplyOnMoveActions, which find the current type's bag and hand one of its action lists to the
 * updater. Two group handles remember what was started, so that it can be stopped before its
 * successor runs. The updater itself advances on the execute event.
 */
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"

#include <algorithm>
#include <string>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/movetypebag.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"

uint32_t SquadMoveTypeExt::GetDefaultMoveType()
{
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    const int32_t id =
        tuning != nullptr ? tuning->moveTypes[ModTuning::PathfindingInfo::MT_Default] : -1;
    // The tuning holds a signed id and the class an unsigned one, so negative ids are caught
    // before the cast. An id of -2 would otherwise become 0xFFFFFFFE, which is not kNoMoveType and
    // would be looked up as a real id.
    return id >= 0 ? static_cast<uint32_t>(id) : kNoMoveType;
}

const MoveTypeBag* SquadMoveTypeExt::FindMoveTypeBag(uint32_t moveType)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr && moveType != kNoMoveType
                                        ? groups->GetGroup(BGT_MoveType, moveType)
                                        : nullptr;
    // A group that has not finished loading counts as absent, so the bag is asked for only on a
    // complete one.
    return group != nullptr && group->IsLoadComplete() ? RequireMoveTypeBag(*group) : nullptr;
}

SquadMoveTypeExt::SquadMoveTypeExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart), m_baseMoveType(GetDefaultMoveType())
{
}

std::unique_ptr<Extension> SquadMoveTypeExt::Make(SquadController& controller,
                                                  const SquadExtensionEntry&)
{
    return std::make_unique<SquadMoveTypeExt>(controller);
}

int32_t SquadMoveTypeExt::GetExtensionID() const
{
    return SEXTID_MoveType;
}

void SquadMoveTypeExt::OnEvent(const SimEvent& event)
{
    if (event.code == SimEvent::SE_Execute)
    {
        m_actions.Update();
    }
}

bool SquadMoveTypeExt::PerformCommand(const WorldCommand& command)
{
    uint32_t moveType = 0;
    // The data is unpacked only after the id and the data kind fit; a failure of any of the three
    // leaves the command unhandled and the move type as it was.
    if (command.GetCommandID() != SCMD_SetMoveType ||
        command.GetCustomDataKind() != CustomDataKind::FlagData ||
        !GetCommandFlagData(command, moveType))
    {
        return false;
    }
    SetBaseMoveType(moveType);
    return true;
}

void SquadMoveTypeExt::SetBaseMoveType(uint32_t moveType)
{
    if (moveType != m_baseMoveType)
    {
        m_baseMoveType = moveType;
        // Under an override the new value is only stored. With own type 3 and an override to 7,
        // setting 5 leaves 7 in force; when that override is removed, RemoveOverride sees 7 turn
        // into 5 and applies it.
        if (m_overrides.empty())
        {
            ApplyMoveType();
        }
    }
}

uint32_t SquadMoveTypeExt::GetCurrentMoveType() const
{
    // The front entry has the highest priority because AddOverride sorts after each insertion and
    // erasing keeps the order.
    return m_overrides.empty() ? m_baseMoveType : m_overrides.front().moveType;
}

void SquadMoveTypeExt::AddOverride(float priority, uint32_t moveType)
{
    // Read before the list changes, so that actions restart only when the ruling type differs.
    // With type 7 at priority 2 in front, adding type 9 at priority 1 restarts nothing, while
    // adding it at priority 3 does.
    const uint32_t before = GetCurrentMoveType();
    m_overrides.push_back({moveType, priority});
    // The stable sort keeps a newcomer behind older entries of equal priority, so a tie does not
    // take over the squad.
    std::stable_sort(m_overrides.begin(), m_overrides.end(),
                     [](const Override& a, const Override& b) { return a.priority > b.priority; });
    if (GetCurrentMoveType() != before)
    {
        ApplyMoveType();
    }
}

void SquadMoveTypeExt::RemoveOverride(float priority, uint32_t moveType)
{
    // Priorities are compared exactly, so the caller must pass the same float it gave to
    // AddOverride. Of identical entries one goes per call, so each addition needs its own removal.
    const auto at = std::find_if(m_overrides.begin(), m_overrides.end(),
                                 [&](const Override& o)
                                 { return o.moveType == moveType && o.priority == priority; });
    if (at == m_overrides.end())
    {
        return;
    }
    const uint32_t before = GetCurrentMoveType();
    m_overrides.erase(at);
    if (GetCurrentMoveType() != before)
    {
        ApplyMoveType();
    }
}

void SquadMoveTypeExt::SetMoving(bool moving)
{
    m_moving = moving;
    // Stopped even when the squad was already moving, so a repeated call restarts the on-move
    // actions instead of running them twice.
    StopGroup(m_onMove);
    if (moving)
    {
        ApplyOnMoveActions();
    }
}

void SquadMoveTypeExt::StopGroup(int32_t& handle)
{
    if (handle != -1)
    {
        m_actions.StopGroup(handle);
        // Clearing the handle makes a second stop do nothing, and keeps a finished group's number
        // from being used again.
        handle = -1;
    }
}

int32_t SquadMoveTypeExt::RunOnSquad(bool onMove)
{
    const MoveTypeBag* bag = FindMoveTypeBag(GetCurrentMoveType());
    Squad& squad = GetSquad();
    if (bag == nullptr || !Player::IsValidID(squad.GetOwnerID()))
    {
        // The caller stores this -1 as its handle, and StopGroup then knows there is nothing to
        // stop.
        return -1;
    }
    Target target;
    target.SetSquad(squad);
    return m_actions.AddActionList(onMove ? bag->actionsOnMove : bag->actionsOnSet,
                                   ConstOwnerPointer(&squad), target, DefaultActionExecuteContext(),
                                   3);
}

void SquadMoveTypeExt::ApplyOnMoveActions()
{
    m_onMove = RunOnSquad(true);
}

void SquadMoveTypeExt::ApplyMoveType()
{
    // Both groups of the old type end before the new on-set list starts, so the two types' actions
    // do not overlap. Callers change the own type or the overrides first, since RunOnSquad reads
    // the current type from them.
    StopGroup(m_onMove);
    StopGroup(m_onSet);
    m_onSet = RunOnSquad(false);
    if (m_moving)
    {
        ApplyOnMoveActions();
    }
}

void SquadMoveTypeExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_head{"ExtensionID", "Type: SquadMoveTypeExt", "MoveType",
                               "MoveTypeOverrides"};
    static const CRCRun s_tail{"", ""};
    static const Dictionary::Key s_moveType = keyedCRCEntry::s_dictionary.GetKey("MoveType");
    static const Dictionary::Key s_priority = keyedCRCEntry::s_dictionary.GetKey("Priority");
    // The two sections opened here stay open around the loop and are closed by the two CRCClose
    // after it.
    s_head.Add(block, GetTokenID(), CRCOpen{}, m_baseMoveType, CRCOpen{});
    for (size_t i = 0; i < m_overrides.size(); ++i)
    {
        PushCRCSection(block, keyedCRCEntry::s_dictionary.GetKey(std::to_string(i)));
        AddCRCValues(block, CRCField{s_moveType, m_overrides[i].moveType},
                     CRCField{s_priority, m_overrides[i].priority});
        PopCRCSection(block);
    }
    s_tail.Add(block, CRCClose{}, CRCClose{});
}

void SquadMoveTypeExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SQMT", kSaveVersion);
    chunky.GetAdapter().WriteUInt32(m_baseMoveType);
    chunky.GetAdapter().WriteBool(m_moving);
    chunky.PopChunk();
}

bool SquadMoveTypeExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!SquadExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SQMT", kSaveVersion);
    if (header.GetVersion() != kSaveVersion)
    {
        // The chunk is closed on refusal too, so the reader is not left inside it.
        chunky.PopChunk();
        return false;
    }
    const uint32_t moveType = chunky.GetAdapter().ReadUInt32();
    const bool moving = chunky.GetAdapter().ReadBool();
    chunky.PopChunk();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // Checked before either field is set, so a refused type leaves both as they were. kNoMoveType
    // passes, being the valid state of a squad without a default.
    if (moveType != kNoMoveType &&
        (groups == nullptr || groups->GetGroup(BGT_MoveType, moveType) == nullptr))
    {
        return false;
    }
    // Set directly and not through SetBaseMoveType, so loading itself starts no actions.
    m_baseMoveType = moveType;
    m_moving = moving;
    return true;
}

SquadMoveTypeExt* SquadMoveTypeExt::OfSquad(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadMoveTypeExt*>(controller->QI(SEXTID_MoveType))
                                 : nullptr;
}

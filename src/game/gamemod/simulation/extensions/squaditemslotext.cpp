/*
 * Ties a squad's slot-item container to the running simulation. The constructor gives the
 * container its slot count, OnEvent passes it the steps and the members that come and go, and
 * PerformCommand lets the squad's owner drop items from it. SaveExt and LoadExt wrap its data in
 * one folder chunk and must agree on the tag and version. Loading takes two stages: LoadExt reads
 * the records, and SE_GameLoaded later has the container resolve its uses.
 */
#include "game/gamemod/simulation/extensions/squaditemslotext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"

SquadItemSlotExt::SquadItemSlotExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart), m_slotItems(ConstOwnerPointer(&GetSquad()))
{
    // The blueprint value is a float, so the cast drops a fraction and the max keeps a negative
    // count out of the container: 2.9 gives 2 slots, -1 gives 0.
    const float slots = BlueprintAccess::Instance().GetValue(
        GetSquad().GetBlueprint(), "squad_item_slot_ext", "num_slots", 0.0f);
    m_slotItems.SetNumSlotsTotal(std::max(0, static_cast<int32_t>(slots)));
}

std::unique_ptr<Extension> SquadItemSlotExt::Make(SquadController& controller,
                                                  const SquadExtensionEntry&)
{
    return std::make_unique<SquadItemSlotExt>(controller);
}

int32_t SquadItemSlotExt::GetExtensionID() const
{
    return SEXTID_ItemSlot;
}

void SquadItemSlotExt::OnEvent(const SimEvent& event)
{
    SquadExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Execute:
            m_slotItems.Update();
            break;
        case SimEvent::SE_MemberJoined:
            // The event carries the member's id, and the lookup can come back null; the join is
            // then ignored, since AssignUsingEntity takes a reference.
            if (Entity* member =
                    g_World != nullptr ? g_World->GetEntityFromID(event.values[0]) : nullptr)
            {
                m_slotItems.AssignUsingEntity(*member);
            }
            break;
        case SimEvent::SE_MemberLeft:
            // Without a world the removal still runs; it is skipped just when a world exists and
            // reports the game over.
            if (g_World == nullptr || !g_World->IsGameOver())
            {
                m_slotItems.OnEntityRemoved(event.values[0]);
            }
            break;
        case SimEvent::SE_GameLoaded:
            m_slotItems.ResolveLoadedUses();
            break;
        default:
            break;
    }
}

void SquadItemSlotExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: SquadItemSlotExt");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("SlotsCount");
    // The base's entries go in first. The token depends on the order of its entries, so moving
    // this call would change it.
    SquadExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    const int32_t level = g_World != nullptr ? g_World->SyncCheckingLevel() : 0;
    if (level == 0 || level == 1)
    {
        AddCRCValue(block, s_count, static_cast<uint32_t>(m_slotItems.GetItems().size()));
    }
    if (level == 1)
    {
        m_slotItems.GetSyncToken(block);
    }
    PopCRCSection(block);
}

std::string SquadItemSlotExt::GetDebugString() const
{
    return m_slotItems.GetDebugString();
}

void SquadItemSlotExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("SISX", kSaveVersion);
    m_slotItems.Save(chunky);
    chunky.PopChunk();
}

bool SquadItemSlotExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // The version is tested before a chunk is opened here, so this refusal leaves the container
    // untouched and needs no pop.
    if (!SquadExtension::LoadExt(chunky, version) || version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadFolderChunk("SISX", kSaveVersion);
    if (header.GetVersion() != kSaveVersion)
    {
        // The folder is already open, so it has to be popped before the refusal too; otherwise the
        // reader would stay inside it for whatever is loaded next.
        chunky.PopChunk();
        dbTracef("SquadItemSlotExt: refused a slot-item folder of version %u", header.GetVersion());
        return false;
    }
    m_slotItems.Load(chunky);
    chunky.PopChunk();
    return true;
}

bool SquadItemSlotExt::PerformCommand(const WorldCommand& command)
{
    if (command.GetCommandID() != SCMD_SlotItemRemove)
    {
        return SquadExtension::PerformCommand(command);
    }
    const Squad& squad = GetSquad();
    if (command.GetPlayerID() != squad.GetOwnerID())
    {
        dbTracef(
            "SquadItemSlotExt: refused a slot-item removal from player %u for squad %u of "
            "player %u",
            command.GetPlayerID(), squad.GetID(), squad.GetOwnerID());
        return false;
    }
    if (command.GetCustomDataType() == WorldCommand::kNoCustomData)
    {
        // Removing index 0 each time needs no index that shifts as the list shrinks. A removal
        // that fails ends the loop, which would otherwise retry the same item forever; the command
        // still counts as handled.
        while (!m_slotItems.GetItems().empty() && m_slotItems.RemoveItemAt(0))
        {
        }
        return true;
    }
    uint32_t id = 0;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // The order inside the condition matters: GetCommandFlagData fills id, which GetGroup then
    // reads. A failure at either step, or a missing manager, leaves item null.
    const PropertyBagGroup* item = GetCommandFlagData(command, id) && groups != nullptr
                                       ? groups->GetGroup(SlotItemBag::kGroupType, id)
                                       : nullptr;
    if (item == nullptr)
    {
        dbTracef("SquadItemSlotExt: a slot-item removal names no slot item (%u)", id);
        return true;
    }
    size_t index = 0;
    if (m_slotItems.FindItem(item, index) != nullptr)
    {
        m_slotItems.RemoveItemAt(index);
    }
    return true;
}

const SquadItemSlotExt* GetSquadItemSlotExt(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr
               ? ExtensionCast<const SquadItemSlotExt*>(controller->QI(SEXTID_ItemSlot))
               : nullptr;
}

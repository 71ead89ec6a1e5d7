/*
 * Ties a squad to its hold through an entity id and a state, and keeps the modifier set the squad
 * has in force there alongside them. Callers change the record through the SetHold overloads: the
 * entity form checks the request against the hold's own lists and then writes through the id form,
 * which also does the clearing. Squad events and ClearHold end the link. The instant-load command
 * goes the other way and asks the hold to load the squad.
 */
#include "game/gamemod/simulation/extensions/squadholdableext.h"

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

SquadHoldableExt::SquadHoldableExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> SquadHoldableExt::Make(SquadController& controller,
                                                  const SquadExtensionEntry&)
{
    return std::make_unique<SquadHoldableExt>(controller);
}

int32_t SquadHoldableExt::GetExtensionID() const
{
    return SEXTID_Holdable;
}

Entity* SquadHoldableExt::GetHoldEntity() const
{
    // Resolved again on each call, so a destroyed hold gives null here while m_holdEntityID still
    // keeps its old value.
    return m_holdEntityID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_holdEntityID)
                                                     : nullptr;
}

// Defined here because the header only forward-declares AppliedModifierSet, and unique_ptr needs
// the complete type to delete it.
SquadHoldableExt::~SquadHoldableExt() = default;

void SquadHoldableExt::SetHold(Entity* hold, int32_t state)
{
    if (hold != nullptr)
    {
        const HoldExt* holdExt = GetEntityHoldExt(hold);
        // A refused request leaves the earlier record and modifiers as they were; HS_None with an
        // entity does not clear anything.
        if (holdExt == nullptr || state == HS_None)
        {
            return;
        }
        // The hold must list the squad before it calls this. HS_Unloading passes without a list
        // check.
        if ((state == HS_Loading && !holdExt->IsSquadLoading(GetSquad())) ||
            (state == HS_Held && !holdExt->IsSquadHeld(GetSquad())))
        {
            return;
        }
        SetHold(hold->GetID(), state);
        if (state == HS_Held)
        {
            // A nonzero id does not clear modifiers in the id overload, so a repeated HS_Held
            // takes the earlier set back here before the table is applied again.
            ClearAppliedModifiers();
            const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
            // A blueprint of another type or one not fully loaded gives null info: the squad is
            // still held, but applies no modifiers.
            const SquadHoldableExtInfo* info =
                blueprint != nullptr && blueprint->GetType() == SquadHoldableExtInfo::kGroupType &&
                        blueprint->IsLoadComplete()
                    ? QuerySquadHoldableExtInfo(*blueprint)
                    : nullptr;
            if (info != nullptr && !info->modifierTable.empty())
            {
                m_appliedModifiers =
                    ModMatchRules::Instance().ApplyModifiers(info->modifierTable, *hold);
            }
        }
        return;
    }
    SetHold(0u, HS_None);
}

void SquadHoldableExt::SetHold(uint32_t holdEntityID, int32_t state)
{
    m_holdEntityID = holdEntityID;
    // Id 0 forces the state to none: SetHold(0u, HS_Held) stores 0, not 2.
    m_state = holdEntityID != 0 ? state : static_cast<int32_t>(HS_None);
    // Going from held (2) to unloading (3) with the same id keeps the modifiers in force; they end
    // when the id becomes 0.
    if (holdEntityID == 0)
    {
        ClearAppliedModifiers();
    }
}

size_t SquadHoldableExt::GetAppliedModifierCount() const
{
    return m_appliedModifiers != nullptr ? m_appliedModifiers->GetCount() : 0;
}

void SquadHoldableExt::ClearAppliedModifiers()
{
    if (m_appliedModifiers != nullptr)
    {
        m_appliedModifiers->Clear();
        m_appliedModifiers.reset();
    }
}

void SquadHoldableExt::ClearHold()
{
    // Must come before SetHold, which zeroes the id that GetHoldEntity looks up.
    if (HoldExt* holdExt = GetEntityHoldExt(GetHoldEntity()))
    {
        holdExt->RemoveUnloadingSquad(GetSquad());
    }
    SetHold(nullptr, HS_None);
}

void SquadHoldableExt::OnEvent(const SimEvent& event)
{
    SquadExtension::OnEvent(event);
    if (event.code != SimEvent::SE_MemberLeft && event.code != SimEvent::SE_SquadEmptied &&
        event.code != SimEvent::SE_SquadEmptiedHeld)
    {
        return;
    }
    // The first test is on the id, so a record whose entity has left the world still counts as a
    // hold.
    if (!HasHoldEntity() || IsSharedHold(GetHoldEntity()))
    {
        return;
    }
    // One spawned member left is enough to keep the hold.
    if (GetSquadMembers(&GetSquad(), true).empty())
    {
        ClearHold();
    }
}

bool SquadHoldableExt::PerformCommand(const WorldCommand& command)
{
    if (SquadExtension::PerformCommand(command))
    {
        return true;
    }
    if (command.GetCommandID() != SCMD_InstantLoad ||
        !IsCustomDataKindOf<LoadData>(command.GetCustomDataKind()))
    {
        return false;
    }
    LoadData data;
    if (!UnpackCustomData(command, data))
    {
        return true;  // a damaged record loads nothing
    }
    const Target& target = data.target;
    // With cheats off, an overload request is still tried, but as an ordinary load within
    // capacity.
    const bool overload = data.overload;
    // Loading beyond the capacity is a cheat.
    const bool ignoreCapacity = overload && ModMatchRules::Instance().AreCheatCommandsAllowed();
    Entity* hold = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    // The entry check and the load get the same ignoreCapacity, so both judge capacity by one
    // rule.
    if (CanSquadEnterHold(hold, &GetSquad(), false, ignoreCapacity, false))
    {
        GetEntityHoldExt(hold)->LoadSquadImmediately(GetSquad(), false, ignoreCapacity);
    }
    // The command counts as handled even when the hold refused the squad.
    return true;
}

void SquadHoldableExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: SquadHoldableExt");
    SquadExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    // Without a resolvable hold the section is still pushed and popped, only empty.
    if (const Entity* hold = GetHoldEntity())
    {
        hold->GetSyncToken(block);
    }
    PopCRCSection(block);
}

std::string SquadHoldableExt::GetDebugString() const
{
    const Entity* hold = GetHoldEntity();
    const PropertyBagGroup* blueprint = hold != nullptr ? hold->GetBlueprint() : nullptr;
    std::string text = SquadExtension::GetDebugString();
    // Prints the resolved entity's id, so a vanished hold shows 0 even while the record keeps its
    // id.
    text += "SquadHoldableExt: hold(" +
            (blueprint != nullptr ? blueprint->GetFilename() : std::string("<null>")) + ", " +
            std::to_string(hold != nullptr ? hold->GetID() : 0u) + ")\n";
    text += "SquadHoldableState(" + std::to_string(m_state) + ")\n";
    if (FindSharedHoldOwner(&GetSquad()) != nullptr)
    {
        text += " In Shared Hold.\n";
    }
    return text;
}

const SquadHoldableExt* GetSquadHoldableExt(const Squad* squad)
{
    return GetSquadHoldableExtMutable(squad);
}

SquadHoldableExt* GetSquadHoldableExtMutable(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadHoldableExt*>(controller->QI(SEXTID_Holdable))
                                 : nullptr;
}

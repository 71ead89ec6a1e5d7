/*
 * Ties a unit to a slot of a hold and keeps its commands, weapons, pathfinding and melee visuals
 * in step with it. Slots are stored as pairs of hold id and slot id and resolved at each use.
 * SetSlot moves the unit between slots; OnEnterHold and OnLeaveHold switch its weapons and
 * pathfinding; OnEvent handles placing, removal and death while its squad is held. The marks
 * m_stayInPlace and m_beingThrown silence the slot commands from an ejection or removal until the
 * next OnEnterHold.
 */
#include "game/gamemod/simulation/extensions/holdableext.h"

#include <cmath>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/savedchunk.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/states/garrisondynamicsoverride.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// A unit's melee wargear is hidden while it is sent to a hold slot and shown again when it is
// sent away or leaves the hold.
void ShowMeleeWargear(Entity& unit, bool show)
{
    if (WargearExt* wargear = WargearExt::Of(unit))
    {
        wargear->SetShowMeleeVisuals(show);
    }
}

Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}

// Makes the entity command for the unit's owner and executes it at once.
template <typename Record>
void IssueCommand(Entity& unit, uint32_t commandID, const Record& data)
{
    if (g_World == nullptr)
    {
        return;
    }
    const Player* owner = g_World->GetPlayerFromID(unit.GetOwnerID());
    std::unique_ptr<WorldCommand> command = WorldDoCommandEntity(commandID, false, owner, unit);
    // Nothing is executed when the command could not be made or its data could not be packed.
    if (command != nullptr && PackCustomData(*command, data))
    {
        g_World->DoCommand(*command);
    }
}
}  // namespace

HoldableExt::HoldableExt(EntityController& controller) : EntityExtension(controller, 0) {}

std::unique_ptr<Extension> HoldableExt::Make(EntityController& controller,
                                             const EntityExtensionEntry&)
{
    return std::make_unique<HoldableExt>(controller);
}

int32_t HoldableExt::GetExtensionID() const
{
    return EXTID_Holdable;
}

HoldableExt* GetHoldableExt(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<HoldableExt*>(controller->QI(EXTID_Holdable))
                                 : nullptr;
}

HoldableExt::SlotRef HoldableExt::RefOf(const HoldSlot* slot)
{
    return slot != nullptr ? SlotRef{slot->GetHoldEntity().GetID(), slot->GetSlotID()} : SlotRef{};
}

// Looks the hold up by id on each call, so a hold that has been deleted gives null instead of a
// dangling pointer. Callers must expect null even when the reference itself is set.
HoldSlot* HoldableExt::Resolve(const SlotRef& ref)
{
    HoldExt* hold = GetEntityHoldExt(FindEntity(ref.holdID));
    return hold != nullptr ? hold->GetHold().GetSlots().FindSlot(ref.slotID) : nullptr;
}

HoldSlot* HoldableExt::GetSlot() const
{
    return Resolve(m_slot);
}

HoldSlot* HoldableExt::GetPreviousSlot() const
{
    return Resolve(m_previousSlot);
}

// Hands the target slot out once: the reference is cleared even when its hold no longer exists, so
// a second call answers null.
HoldSlot* HoldableExt::TakeTargetSlot()
{
    HoldSlot* slot = Resolve(m_targetSlot);
    m_targetSlot = SlotRef{};
    return slot;
}

int32_t HoldableExt::GetTicksSincePlaced() const
{
    return Now() - m_placed;
}

// Takes the unit off the slot's side only; m_slot stays set until the caller overwrites it or
// calls Forget.
void HoldableExt::Release(const SlotRef& ref)
{
    if (HoldSlot* slot = Resolve(ref))
    {
        slot->RemoveEntity(GetEntity());
    }
}

// Clears the unit's side of the link and restarts the placed tick. The previous slot is
// overwritten only when there is a slot to remember: with m_slot at hold 7, slot 2, the first call
// remembers that pair and a second call in a row keeps it.
void HoldableExt::Forget()
{
    if (m_slot.holdID != 0)
    {
        m_previousSlot = m_slot;
    }
    m_slot = {};
    m_placed = Now();
    m_priority = 0.0f;
}

// Sets both the disabled flag of the combat extension and whether that extension executes, so the
// two agree. A unit that is dead, not spawned or without combat is left as it is.
void HoldableExt::SetWeaponsActive(bool active)
{
    Entity& entity = GetEntity();
    EntityController& controller = GetController();
    CombatExt* combat = ExtensionCast<CombatExt*>(controller.QI(EXTID_Combat));
    if (!entity.IsAliveAndSpawned() || combat == nullptr)
    {
        return;
    }
    combat->SetWeaponsDisabled(!active);
    if (active)
    {
        controller.EnableExtensionExecute(EXTID_Combat);
    }
    else
    {
        controller.DisableExtensionExecute(EXTID_Combat);
    }
}

void HoldableExt::OnEnterHold(bool fromSave)
{
    // A saved occupant's pathfinding, weapons and marks come back with their own saved state.
    if (fromSave)
    {
        return;
    }
    TakeEntityOutOfPathfinding(GetEntity());
    SetWeaponsActive(false);
    // Ends the silence left by an earlier ejection or removal; while either mark is set,
    // MayIssueFor refuses commands for the new slot.
    m_beingThrown = false;
    m_stayInPlace = false;
}

void HoldableExt::OnLeaveHold()
{
    if (HoldSlot* slot = GetSlot())
    {
        // The command needs the resolved slot and goes out while the unit is still in it; Forget
        // comes last because Release reads m_slot.
        IssueMoveAwayFromSlot(*slot);
        Release(m_slot);
        Forget();
    }
    SetWeaponsActive(true);
    ReturnToPathfinding();
    ShowMeleeWargear(GetEntity(), true);
    m_placementState = PS_None;
}

void HoldableExt::ReturnToPathfinding()
{
    Entity& entity = GetEntity();
    const EntityDynamics* dynamics = GetController().GetDynamics();
    // A dead unit stays out of pathfinding, and so does one whose dynamics are neither ground nor
    // flight.
    if (!entity.HasEntityFlag(Entity::EF_Alive) || dynamics == nullptr ||
        (dynamics->GetDynamicsType() != EntityDynamics::DT_Ground &&
         dynamics->GetDynamicsType() != EntityDynamics::DT_Flight))
    {
        return;
    }
    PutEntityBackIntoPathfinding(entity);
}

// Changes the slot, with null for none. Going from slot A straight to slot B releases A without a
// move-away command, as the move to B replaces it; that command is issued only when no new slot
// follows. Passing the slot the unit already has sends no command but still renews the placed tick
// and the priority.
void HoldableExt::SetSlot(HoldSlot* slot, float priority, bool request)
{
    HoldSlot* current = GetSlot();
    if (slot != current)
    {
        if (current != nullptr && slot == nullptr)
        {
            IssueMoveAwayFromSlot(*current);
        }
        if (current != nullptr)
        {
            Release(m_slot);
            m_previousSlot = m_slot;
        }
        if (slot != nullptr)
        {
            IssueMoveToSlot(*slot, request);
            slot->AddEntity(GetEntity());
        }
    }
    else if (request && m_placementState == PS_Requested)
    {
        // The same slot asked for again while the placement was requested counts as the unit
        // having arrived.
        m_placementState = PS_InPlace;
    }
    m_slot = RefOf(slot);
    m_placed = Now();
    m_priority = priority;
}

// Drops the slot without a move-away command, unlike SetSlot with null.
void HoldableExt::ClearSlot()
{
    Release(m_slot);
    Forget();
    m_placementState = PS_None;
}

void HoldableExt::OnJoinCombat()
{
    if (m_slot.holdID != 0)
    {
        Release(m_slot);
        Forget();
    }
    // Forget has already set this for a unit that had a slot; the line matters for one that had
    // none.
    m_placed = Now();
    m_placementState = PS_None;
}

void HoldableExt::OnSlotEjected(const HoldSlot& slot)
{
    // Compared by ids, so a notice about a slot the unit has since left changes nothing.
    if (m_slot.holdID == slot.GetHoldEntity().GetID() && m_slot.slotID == slot.GetSlotID())
    {
        IssueMoveAwayFromSlot(slot);
        Forget();
    }
}

// Both slot commands pass through here: slots that are not combat slots get none, nor does a unit
// being thrown or told to stay in place.
bool HoldableExt::MayIssueFor(const HoldSlot& slot) const
{
    return slot.IsCombatSlot() && !m_stayInPlace && !m_beingThrown;
}

void HoldableExt::IssueMoveToSlot(const HoldSlot& slot, bool flag)
{
    if (!MayIssueFor(slot))
    {
        return;
    }
    SlotData data;
    data.target.SetEntity(slot.GetHoldEntity());
    data.slotID = slot.GetSlotID();
    data.flag = flag;
    IssueCommand(GetEntity(), CMD_MoveToSlot, data);
    // MayIssueFor has let only combat slots through, so this hides the melee wargear.
    ShowMeleeWargear(GetEntity(), !slot.IsCombatSlot());
}

void HoldableExt::IssueMoveAwayFromSlot(const HoldSlot& slot)
{
    if (!MayIssueFor(slot))
    {
        return;
    }
    SlotData data;
    data.target.SetEntity(slot.GetHoldEntity());
    data.slotID = slot.GetSlotID();
    data.flag = false;
    IssueCommand(GetEntity(), CMD_MoveAwayFromSlot, data);
    // Runs the unit's state processor now, so it has been updated after the command before the
    // caller releases the slot.
    GetController().GetStateProcessor().Update();
    ShowMeleeWargear(GetEntity(), true);
}

// The entity holding the unit's squad, or null while the squad is loading or unloading. The events
// that rely on it do nothing during those two phases.
Entity* HoldableExt::HeldSquadHolder() const
{
    const Squad* squad =
        g_World != nullptr ? g_World->GetSquadFromID(GetEntity().GetSquadID()) : nullptr;
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    if (holdable == nullptr || holdable->GetHoldableState() == SquadHoldableExt::HS_Loading ||
        holdable->GetHoldableState() == SquadHoldableExt::HS_Unloading)
    {
        return nullptr;
    }
    return holdable->GetHoldEntity();
}

void HoldableExt::EjectFromHold()
{
    Entity* holder = HeldSquadHolder();
    if (holder == nullptr)
    {
        return;
    }
    // Copied before Forget clears m_slot. A unit without a current slot falls back on the one it
    // had last, and the hold gets null if that cannot be resolved.
    const SlotRef remembered = m_slot.holdID != 0 ? m_slot : m_previousSlot;
    m_stayInPlace = true;
    Release(m_slot);
    Forget();
    m_placementState = PS_None;
    if (HoldExt* hold = GetEntityHoldExt(holder))
    {
        // Set before the hold acts, so that any slot change during the ejection issues no command.
        m_beingThrown = true;
        hold->EjectOccupant(GetEntity(), Resolve(remembered));
    }
}

void HoldableExt::OnEvent(const SimEvent& event)
{
    switch (event.code)
    {
        // A unit placed while its squad is already held joins the others inside: it is loaded at
        // once, its states are updated, and then the hold is told that it arrived.
        case SimEvent::SE_Placed:
        {
            Entity* holder = HeldSquadHolder();
            HoldExt* hold = GetEntityHoldExt(holder);
            // The dereference of holder below relies on a null holder giving a null hold here.
            if (hold == nullptr)
            {
                return;
            }
            IssueInstantLoad(GetEntity(), *holder);
            GetController().GetStateProcessor().Update();
            hold->MarkEntityArrived(GetEntity(), false);
            return;
        }
        case SimEvent::SE_Removed:
        {
            Entity* holder = HeldSquadHolder();
            if (holder == nullptr)
            {
                return;
            }
            // Set first, so that slot changes caused by RemoveOccupant issue no commands to a unit
            // that is going away.
            m_stayInPlace = true;
            ClearSlot();
            if (HoldExt* hold = GetEntityHoldExt(holder))
            {
                hold->RemoveOccupant(GetEntity());
            }
            return;
        }
        // Should both events come while the squad is still held, the second finds m_slot empty and
        // ejects by way of the previous slot.
        case SimEvent::SE_Killed:
        case SimEvent::SE_DeathNotice:
            EjectFromHold();
            return;
        default:
            return;
    }
}

void HoldableExt::GetSyncToken(CRCBlock& block) const
{
    // The names stand in the order of the values passed to Add, so a new value needs its name at
    // the matching place.
    static const CRCRun s_run{"HoldableExt",      "slotID",         "Placed", "Priority",
                              "m_bIsBeingThrown", "m_bStayInPlace", ""};
    const HoldSlot* slot = GetSlot();
    s_run.Add(block, CRCOpen{},
              slot != nullptr ? static_cast<uint32_t>(slot->GetSlotID()) : 0xFFFFFFFFu, m_placed,
              m_priority, m_beingThrown, m_stayInPlace, CRCClose{});
}

namespace
{
// Two slot references, the placed tick, the rating, two marks and the placement state.
constexpr uint64_t kSavedBytes = 4 * 4 + 4 + 4 + 1 + 1 + 4;
// Chunk version 2 adds the target slot.
constexpr uint64_t kSavedBytesWithTarget = kSavedBytes + 4 + 4;
}  // namespace

// Writes 38 bytes in the order LoadExt reads them: 16 for two references, 14 for the other values,
// 8 for the target slot. The target comes last, so the older 30-byte layout is a plain prefix of
// this one.
void HoldableExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("HBLX", 2);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    for (const SlotRef* ref : {&m_slot, &m_previousSlot})
    {
        out.WriteUInt32(ref->holdID);
        out.WriteInt32(ref->slotID);
    }
    out.WriteInt32(m_placed);
    out.WriteFloat(m_priority);
    out.WriteBool(m_beingThrown);
    out.WriteBool(m_stayInPlace);
    out.WriteInt32(m_placementState);
    out.WriteUInt32(m_targetSlot.holdID);
    out.WriteInt32(m_targetSlot.slotID);
    chunky.PopChunk();
}

bool HoldableExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version == 1)
    {
        return true;
    }
    // Version 2 saves hold chunk version 1, without the target slot; the current version holds
    // chunk version 2. The third reference keeps its default for the older layout.
    const bool withTarget = version == kSaveVersion;
    if ((version != 2 && !withTarget) ||
        !OpenSavedChunk(chunky, "HBLX", withTarget ? 2 : 1,
                        withTarget ? kSavedBytesWithTarget : kSavedBytes))
    {
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    SlotRef refs[3];  // the slot, the previous one, the target slot
    for (size_t i = 0; i < 2; ++i)
    {
        refs[i].holdID = in.ReadUInt32();
        refs[i].slotID = in.ReadInt32();
    }
    const int32_t placed = in.ReadInt32();
    const float priority = in.ReadFloat();
    const bool thrown = in.ReadBool();
    const bool stay = in.ReadBool();
    const int32_t placementState = in.ReadInt32();
    if (withTarget)
    {
        refs[2].holdID = in.ReadUInt32();
        refs[2].slotID = in.ReadInt32();
    }
    chunky.PopChunk();
    // The slot is kept by its hold's id (0 for none) and the slot id.
    const auto valid = [](const SlotRef& ref)
    { return ref.holdID == 0 ? ref.slotID == -1 : ref.slotID >= 0; };
    // All values were read into locals first, so rejected data leaves the extension unchanged. A
    // reference of hold 0 with slot 3 fails, as does hold 7 with slot -1.
    if (!valid(refs[0]) || !valid(refs[1]) || !valid(refs[2]) || std::isnan(priority) ||
        placementState < PS_None || placementState > PS_InPlace)
    {
        return false;
    }
    m_slot = refs[0];
    m_previousSlot = refs[1];
    m_targetSlot = refs[2];
    m_placed = placed;
    m_priority = priority;
    m_beingThrown = thrown;
    m_stayInPlace = stay;
    m_placementState = placementState;
    return true;
}

std::string HoldableExt::GetDebugString() const
{
    const BaseState* state = GetController().GetStateProcessor().GetCurrentState();
    const StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetController());
    // True only in the garrison state, with straight-line dynamics whose installed override is the
    // garrison one; another kind of override fails the cast.
    const bool inOverride =
        state != nullptr && state->GetStateID() == ESID_Garrison && ground != nullptr &&
        dynamic_cast<const GarrisonDynamicsOverride*>(ground->GetInstalledOverride()) != nullptr;
    return inOverride ? "IsInGarrisonOverride( TRUE ) \n" : "IsInGarrisonOverride( FALSE ) \n";
}

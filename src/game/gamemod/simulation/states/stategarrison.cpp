/*
 * Runs a unit's whole stay in a hold as a small state machine: walk up, wait, glide in, sit in
 * limbo, move to and from firing slots, then glide out and walk off. Command handlers mostly just
 * write members such as m_loadOperation and m_nextSlotID; the internal states' updates read them
 * and choose the next step. While the unit is not walking by itself, m_override, lent to its
 * ground dynamics, drives its position. m_lastKnownState outlives a run, so Begin resumes where
 * the unit last settled. After a restore, OnRestored must reinstall the override before the
 * dynamics' first step.
 */
#include "game/gamemod/simulation/states/stategarrison.h"

#include <algorithm>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/syncvectors.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
// Tag handed to the world's random draw for the slot approach time in OnMoveToSlot.
const FourLetterID kApproachDraw("DORK");

// ID 0 means no entity, which is how AbortGarrison's cleared m_holdID comes to read as a null hold
// everywhere else.
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}

// Current tick as a signed number, for comparison with the override's end tick; 0 when there is no
// world.
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

const HoldExtInfo* HoldInfoOf(const Entity* hold)
{
    const PropertyBagGroup* blueprint = hold != nullptr ? hold->GetBlueprint() : nullptr;
    return blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
}

// A negative slot ID stands for "no slot", so -1 in m_nextSlotID or m_currentSlotID yields null
// here without a search.
HoldSlot* SlotOf(const Entity* hold, int32_t slotID)
{
    HoldExt* ext = GetEntityHoldExt(hold);
    return ext != nullptr && slotID >= 0 ? ext->GetHold().GetSlots().FindSlot(slotID) : nullptr;
}

// Straight-line distance in all three axes, so a height difference also lengthens a glide's tick
// count in TicksFor.
float Distance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return Numbrel::Sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

// Only STATE_MOVE nests another entity state, the ordinary move; the rest are plain handlers. The
// handlers capture this, so the object has to stay at one address for as long as they are
// registered.
StateGarrison::StateGarrison(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateGarrison"), m_override(GetEntity())
{
    AddInternalState(
        STATE_MOVE, ESID_Move, IK_Nested, [this](const Event& e) { return OnMove(e); },
        "STATE_MOVE");
    AddInternalState(
        STATE_LOAD, 0, IK_Plain, [this](const Event& e) { return OnLoad(e); }, "STATE_LOAD");
    AddInternalState(
        STATE_LOADING, 0, IK_Plain, [this](const Event& e) { return OnLoading(e); },
        "STATE_LOADING");
    AddInternalState(
        STATE_UNLOAD, 0, IK_Plain, [this](const Event& e) { return OnUnload(e); }, "STATE_UNLOAD");
    AddInternalState(
        STATE_UNLOADING, 0, IK_Plain, [this](const Event& e) { return OnUnloading(e); },
        "STATE_UNLOADING");
    AddInternalState(
        STATE_MOVETOSLOT, 0, IK_Plain, [this](const Event& e) { return OnMoveToSlot(e); },
        "STATE_MOVETOSLOT");
    AddInternalState(
        STATE_MOVEFROMSLOT, 0, IK_Plain, [this](const Event& e) { return OnMoveFromSlot(e); },
        "STATE_MOVEFROMSLOT");
    AddInternalState(
        STATE_LIMBO, 0, IK_Plain, [this](const Event& e) { return OnLimbo(e); }, "STATE_LIMBO");
    AddInternalState(
        STATE_INSLOT, 0, IK_Plain, [this](const Event& e) { return OnInSlot(e); }, "STATE_INSLOT");
}

// The controller's dynamics, and with them the installed override, go before its states.
StateGarrison::~StateGarrison() = default;

std::unique_ptr<BaseState> StateGarrison::Create(EntityController& controller)
{
    return std::make_unique<StateGarrison>(controller);
}

// Finds the garrison state through the entity's controller; null for a null entity, one without a
// controller, or a controller that does not provide this state.
StateGarrison* StateGarrison::Of(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<StateGarrison*>(controller->QIState(kStateID))
                                 : nullptr;
}

// The hold is kept by ID and looked up at each use, so callers must test the result every time and
// not carry it over from an earlier update.
Entity* StateGarrison::GetHold() const
{
    return FindEntity(m_holdID);
}

HoldSlot* StateGarrison::GetNextSlot() const
{
    return SlotOf(GetHold(), m_nextSlotID);
}

HoldSlot* StateGarrison::GetCurrentSlot() const
{
    return SlotOf(GetHold(), m_currentSlotID);
}

bool StateGarrison::HoldHasExt() const
{
    return GetEntityHoldExt(GetHold()) != nullptr;
}

// Used to turn down or shorten a repeated load, and to let slot commands take effect only for the
// hold the unit really belongs to.
bool StateGarrison::IsInHold(const Entity& hold) const
{
    // Inside, arriving, or already one of its occupants (a squad that is being loaded at once
    // seats its members before it is listed as held).
    const HoldExt* ext = GetEntityHoldExt(&hold);
    return ext != nullptr && (ext->IsEntityInsideOrArriving(GetEntity()) ||
                              ext->GetHold().GetCombatHold().IsOccupant(GetEntity().GetID()));
}

// Reads the last settled state, not the current one. The answer therefore stays true while the
// unit moves to or from a slot and while it waits in STATE_UNLOAD, and it turns false when
// ResetGarrison or AbortGarrison puts the value back to STATE_MOVE.
bool StateGarrison::IsInLimboOrSlot() const
{
    return m_lastKnownState == STATE_LIMBO || m_lastKnownState == STATE_INSLOT;
}

// Commands

bool StateGarrison::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr)
    {
        return false;
    }
    // The data kind is checked first because the handlers unpack one of exactly these two records.
    const CustomDataKind kind = command->GetCustomDataKind();
    if (kind != CustomDataKind::GarrisonLoadData && kind != CustomDataKind::SlotData)
    {
        return false;
    }
    // Only a plain load is examined further: its target must have a controller and a hold
    // extension, and the unit must not be in it already. Whether the hold is alive is tested
    // later, in HandleLoadCommand and HandleSlotCommand.
    if (command->GetCommandID() == CMD_Load && kind == CustomDataKind::GarrisonLoadData)
    {
        GarrisonLoadData data;
        if (!UnpackCustomData(*command, data))
        {
            return false;
        }
        const Entity* hold = data.hold.GetEntity();
        if (hold == nullptr || hold->GetController() == nullptr ||
            GetEntityHoldExt(hold) == nullptr || IsInHold(*hold))
        {
            return false;
        }
    }
    return true;
}

// The load and slot orders are turned into member values; nothing here switches the internal
// state. The result for those orders is false when the data cannot be unpacked or the hold is not
// alive and spawned.
bool StateGarrison::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    const uint32_t id = command.GetCommandID();
    switch (id)
    {
        case CMD_Load:
        case CMD_InstantLoad:
        case CMD_Unload:
        {
            GarrisonLoadData data;
            return UnpackCustomData(command, data) && HandleLoadCommand(data, id);
        }
        case CMD_MoveToSlot:
        case CMD_MoveAwayFromSlot:
        {
            SlotData data;
            return UnpackCustomData(command, data) && HandleSlotCommand(data, id);
        }
        default:
            break;
    }
    const HoldExt* hold = GetEntityHoldExt(GetHold());
    const Squad* squad =
        g_World != nullptr ? g_World->GetSquadFromID(GetEntity().GetSquadID()) : nullptr;
    if (hold != nullptr && squad != nullptr && hold->IsSquadLoading(*squad))
    {
        return true;  // a squad still loading swallows every other order
    }
    // Any other order gets true, like the swallowed ones above, unless the unit is still in
    // STATE_MOVE or the order is an ability; those two cases return false.
    return !(GetCurrentState() == STATE_MOVE || id == CMD_Ability);
}

// The command is applied first because it may change m_lastKnownState, which is the internal state
// to start in. CMD_Load sets STATE_MOVE and CMD_InstantLoad sets STATE_LIMBO, while CMD_Unload
// leaves it alone, so a unit in a slot starts in STATE_INSLOT and works its way out from there. A
// null or refused command just resumes the last settled state.
int32_t StateGarrison::Begin(const WorldCommand* command)
{
    if (command != nullptr)
    {
        HandleCommand(*command, false);
    }
    return m_lastKnownState;
}

// Validates the hold before touching any member, so a refused order leaves the previous one
// intact.
bool StateGarrison::HandleLoadCommand(const GarrisonLoadData& data, uint32_t commandID)
{
    Entity* hold = data.hold.GetEntity();
    if (hold == nullptr || !hold->IsAliveAndSpawned())
    {
        return false;
    }
    m_combatSlotID = data.slotID;
    // The three points serve both directions. Loading walks to m_posMoveTo and glides from there
    // to m_posUnload; unloading glides from m_posUnload to m_posIntermediate and then walks to
    // m_posMoveTo.
    m_posUnload = data.pointA;
    m_posIntermediate = data.pointB;
    m_posMoveTo = data.destination;
    m_ticksLeft = data.ticks;
    m_speedMultiplier = data.speedMultiplier;
    m_useTeleport = data.useTeleport;
    m_slotCommandFlag = false;
    switch (commandID)
    {
        case CMD_Load:
            if (IsInHold(*hold))
            {
                return true;  // already inside: the copied values only
            }
            // A fresh load starts outside: both slot IDs are cleared so that nothing left from an
            // earlier hold pulls the unit to a slot once it reaches limbo.
            m_lastKnownState = STATE_MOVE;
            m_nextSlotID = -1;
            m_currentSlotID = -1;
            m_loadOperation = LO_Load;
            m_holdID = hold->GetID();
            m_teleport = false;
            break;
        case CMD_InstantLoad:
            m_holdID = hold->GetID();
            m_nextSlotID = -1;
            m_currentSlotID = -1;
            m_loadOperation = LO_Load;
            // Starting in limbo skips the walk, the wait and the glide.
            m_lastKnownState = STATE_LIMBO;
            m_teleport = true;
            break;
        // m_lastKnownState is deliberately not among the values set here: the unit leaves from
        // wherever it is. From a slot the path is STATE_INSLOT, STATE_MOVEFROMSLOT, STATE_LIMBO,
        // STATE_UNLOAD, STATE_UNLOADING and a last STATE_MOVE.
        case CMD_Unload:
            m_holdID = hold->GetID();
            m_nextSlotID = -1;
            m_currentSlotID = -1;
            m_loadOperation = LO_Unload;
            break;
        default:
            break;
    }
    return true;
}

// Turns a slot order into m_nextSlotID and m_currentSlotID, which OnLimbo and OnInSlot act on at
// their next update. For a hold the unit is not in, only the slot ID and the flag are stored and
// the order still counts as handled.
bool StateGarrison::HandleSlotCommand(const SlotData& data, uint32_t commandID)
{
    Entity* hold = data.target.GetEntity();
    if (hold == nullptr || !hold->IsAliveAndSpawned())
    {
        return false;
    }
    m_combatSlotID = data.slotID;
    m_slotCommandFlag = data.flag;
    if (!IsInHold(*hold))
    {
        return true;
    }
    // An enabled slot of this hold becomes the next one (the current one clears the pending
    // move); a disabled or unknown slot clears it. Moving away forgets the slot it names.
    const HoldSlot* slot = SlotOf(hold, data.slotID);
    if (commandID == CMD_MoveToSlot)
    {
        // For a unit in slot 2, an order to enabled slot 5 gives m_nextSlotID 5, and OnInSlot then
        // backs it out first. An order to slot 2 itself gives -1, so the unit stays put.
        const bool usable = slot != nullptr && slot->IsEnabled() && data.slotID != m_currentSlotID;
        m_nextSlotID = usable ? data.slotID : -1;
    }
    else if (commandID == CMD_MoveAwayFromSlot && slot != nullptr)
    {
        // Clearing the current slot is what makes OnInSlot leave for STATE_MOVEFROMSLOT; no other
        // signal is sent.
        if (data.slotID == m_currentSlotID)
        {
            m_currentSlotID = -1;
        }
        else if (data.slotID == m_nextSlotID)
        {
            // Naming the pending slot cancels the move and also gives up the slot held now, so the
            // unit ends up in limbo and not back in its old slot.
            m_nextSlotID = -1;
            m_currentSlotID = -1;
        }
    }
    return true;
}

// Overrides and weapons

bool StateGarrison::HasGarrisonOverrideInstalled() const
{
    const StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    return ground != nullptr && ground->GetInstalledOverride() == &m_override;
}

// Cheap to repeat, as it does nothing when the override is already in place; that is why the
// updates can call it every time. Otherwise it replaces whatever override is installed. The
// dynamics only get the address of a member of this state.
void StateGarrison::InstallOverride()
{
    StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    if (ground == nullptr || ground->GetInstalledOverride() == &m_override)
    {
        return;
    }
    ground->SetDynamicsOverride(&m_override);
}

// Takes out the override only if it is this state's, so leaving the garrison does not disturb one
// installed by someone else.
void StateGarrison::RemoveOverride()
{
    if (HasGarrisonOverrideInstalled())
    {
        StraightLineDynamics::OfMover(GetEntityController())->SetDynamicsOverride(nullptr);
    }
}

// Unlike RemoveOverride, clears the slot whoever filled it. AbortGarrison and ResetGarrison use it
// because the unit must be moved by its normal dynamics afterwards.
void StateGarrison::RemoveAnyOverride() const
{
    if (StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController()))
    {
        ground->SetDynamicsOverride(nullptr);
    }
}

// Keeps two switches in step: the disabled flag on the combat extension and whether the controller
// executes that extension at all. Does nothing for an entity that is dead or not spawned, or that
// has no combat extension.
void StateGarrison::SetWeapons(bool on) const
{
    CombatExt* combat = CombatExt::Of(GetEntity());
    if (!GetEntity().IsAliveAndSpawned() || combat == nullptr)
    {
        return;
    }
    combat->SetWeaponsDisabled(!on);
    if (on)
    {
        GetEntityController().EnableExtensionExecute(EXTID_Combat);
    }
    else
    {
        GetEntityController().DisableExtensionExecute(EXTID_Combat);
    }
}

// A path of zero length and zero ticks at the hold's position pins the unit there. Without a hold
// the previous path is left as it was.
void StateGarrison::ParkAtHold()
{
    if (const Entity* hold = GetHold())
    {
        m_override.Start(hold->GetPosition(), hold->GetPosition(), 0, 0.0f, true);
    }
}

float StateGarrison::MoveSpeed() const
{
    return GarrisonDynamicsOverride::SpeedFor(GetEntity()) * m_speedMultiplier;
}

// Whole ticks needed to cover the distance, rounded down. From (0,0,0) to (3,0,4) is 5 units,
// which at 0.3 per tick gives 16.67 and so 16 ticks.
int32_t StateGarrison::TicksFor(const Math::Vector3f& from, const Math::Vector3f& to,
                                float speed) const
{
    // Written as a negated comparison so that a NaN speed is caught along with zero and negative
    // ones; 0 ticks then means the glide has no duration.
    if (!(speed > 0.0f))
    {
        return 0;
    }
    const float ticks = Distance(from, to) / speed;
    // 2147483520 is the largest float below 2^31. Clamping to it keeps the conversion to int32_t
    // defined for huge or infinite quotients, and a NaN quotient lands there too because the
    // comparison fails.
    return ticks < 2147483520.0f ? static_cast<int32_t>(ticks) : 2147483520;
}

// Ends the garrison from outside, in any phase. With m_holdID at 0 the updates that look for the
// hold return END_STATE, STATE_UNLOADING reacts to the exit request, and a unit still walking up
// passes from STATE_MOVE to STATE_LOAD, which finds no hold and ends. The last known state goes
// back to STATE_MOVE so that a later Begin does not resume inside.
void StateGarrison::AbortGarrison()
{
    m_lastKnownState = STATE_MOVE;
    RequestExit();
    m_holdID = 0;
    RemoveAnyOverride();
}

// Makes the unit an ordinary mobile one again. OnUnloading calls it on every exit, whether the
// next step is the walk or the end of the state. m_loadOperation is left at LO_Unload, because
// OnMove needs it to tell the final walk from the approach.
void StateGarrison::ResetGarrison()
{
    m_lastKnownState = STATE_MOVE;
    m_slotCommandFlag = false;
    RemoveAnyOverride();
    SetWeapons(true);
    // Out of the hold: back in pathfinding and mobile again before the walk to the destination,
    // though the hold lets the squad go only once all its members are out (a member still held
    // as in the hold would end its walk at once).
    if (HoldableExt* holdable = GetHoldableExt(&GetEntity()))
    {
        holdable->ReturnToPathfinding();
    }
    if (auto* moving = ExtensionCast<MovingExt*>(GetEntityController().QI(EXTID_Moving)))
    {
        moving->SetCapability(moving->GetDefaultCapability());
    }
}

// The internal states

int32_t StateGarrison::OnMove(const Event& event)
{
    switch (event.type)
    {
        // Serves two walks, up to the hold when loading and away from it after unloading. Both go
        // to m_posMoveTo through a normal CMD_Move order given to the nested move state.
        case SEV_Enter:
        {
            m_lastKnownState = STATE_MOVE;
            auto* move = ExtensionCast<StateMove*>(QIState(ESID_Move));
            if (move == nullptr || g_World == nullptr)
            {
                return END_STATE;
            }
            Target target;
            target.SetPosition(m_posMoveTo);
            std::unique_ptr<WorldCommand> order = WorldDoCommandEntity(
                CMD_Move, false, g_World->GetPlayerFromID(GetEntity().GetOwnerID()), GetEntity());
            if (order != nullptr && SingleTargetData(target).Write(*order))
            {
                move->Enter(order.get());
            }
            return NO_TRANSITION;
        }
        case SEV_News:
            if (IsExitRequested() || event.done)
            {
                // The nested walk has finished or an exit was asked for. After an unload that is
                // the end of the garrison; otherwise the unit is at the hold and begins its wait.
                return m_loadOperation == LO_Unload ? END_STATE : STATE_LOAD;
            }
            return NO_TRANSITION;
        case SEV_Exit:
            // The same rule holds in most exits below: the override comes out only when the whole
            // state ends. Between internal states it stays, so the dynamics never take a free step
            // in the middle of a garrison.
            if (event.nextState == END_STATE)
            {
                RemoveOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Waits out the load delay without installing an override. A unit already teleporting goes
// straight to limbo, the others glide in.
int32_t StateGarrison::OnLoad(const Event& event)
{
    if (event.type == SEV_Exit && event.nextState == END_STATE)
    {
        RemoveOverride();
        return NO_TRANSITION;
    }
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    if (!HoldHasExt())
    {
        return END_STATE;
    }
    // The test comes before the decrement: with 3 ticks left, three updates count down to 0 and
    // the fourth moves on.
    if (m_ticksLeft <= 0)
    {
        return m_teleport ? STATE_LIMBO : STATE_LOADING;
    }
    --m_ticksLeft;
    return NO_TRANSITION;
}

int32_t StateGarrison::OnLoading(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            if (!HoldHasExt())
            {
                return END_STATE;
            }
            InstallOverride();
            const float speed = MoveSpeed();
            // The glide runs from the door point to m_posUnload. The distance is the same either
            // way round, so the swapped arguments of TicksFor do not change the tick count.
            m_override.Start(m_posMoveTo, m_posUnload, TicksFor(m_posUnload, m_posMoveTo, speed),
                             speed, false);
            return NO_TRANSITION;
        }
        case SEV_Update:
            InstallOverride();  // a restored state finds the dynamics made anew
            if (!HoldHasExt())
            {
                RemoveOverride();
                return END_STATE;
            }
            // A teleporting unit does not wait for the glide to end.
            return Now() >= m_override.GetEndTick() || m_teleport ? STATE_LIMBO : NO_TRANSITION;
        case SEV_Exit:
            if (event.nextState == END_STATE)
            {
                RemoveOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateGarrison::OnLimbo(const Event& event)
{
    switch (event.type)
    {
        // Weapons go off here and the unit is pinned to the hold, but it is hidden only by an
        // update that finds nothing else to do. A unit merely passing through limbo on its way to
        // a slot or out of the hold therefore stays visible.
        case SEV_Enter:
            m_lastKnownState = STATE_LIMBO;
            InstallOverride();
            ParkAtHold();
            SetWeapons(false);
            return NO_TRANSITION;
        case SEV_Update:
            InstallOverride();  // a restored state finds the dynamics made anew
            if (GetHold() == nullptr)
            {
                return END_STATE;  // the hold is gone, or let the member go
            }
            // Unloading is tested before a pending slot, so an unload order wins over a slot
            // order.
            if (m_loadOperation == LO_Unload)
            {
                return STATE_UNLOAD;
            }
            if (m_nextSlotID >= 0)
            {
                return STATE_MOVETOSLOT;
            }
            if (GetHold() != nullptr)
            {
                // Repeated each update, so the unit's parked position follows a hold that moves.
                ParkAtHold();
                GetEntity().ClearEntityFlag(Entity::EF_Visible);
            }
            return NO_TRANSITION;
        case SEV_Exit:
            // Undoes the hiding on every way out, including the end of the state; otherwise a unit
            // could leave the hold invisible.
            GetEntity().SetEntityFlag(Entity::EF_Visible);
            if (event.nextState == END_STATE)
            {
                RemoveOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateGarrison::OnMoveToSlot(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            InstallOverride();
            SetWeapons(false);
            HoldSlot* slot = GetNextSlot();
            const Entity* hold = GetHold();
            if (slot == nullptr || hold == nullptr)
            {
                // Without this reset, OnLimbo would see the same slot ID at its next update and
                // send the unit straight back here, over and over.
                m_nextSlotID = -1;
                return STATE_LIMBO;
            }
            const HoldExtInfo* info = HoldInfoOf(hold);
            // Values used when the hold's blueprint has no hold info: 5 ticks of activation and an
            // approach of 3 units.
            const int32_t activation = info != nullptr ? info->activationTime : 5;
            const float approach = info != nullptr ? info->approachDistance : 3.0f;
            int32_t ticks = 0;
            const ModTuning::HoldInfo* tuning = GetHoldTuningBag();
            // A unit with a setup weapon uses its tuning value directly as the tick count, or two
            // seconds converted to ticks, and takes no random draw.
            if (GetEntitySetupWeapon(&GetEntity()) != nullptr)
            {
                ticks = tuning != nullptr
                            ? static_cast<int32_t>(tuning->windowApproachSpeedHeavyWeapon)
                            : SecondsToTicks()(2.0f);
            }
            else
            {
                const float regular =
                    tuning != nullptr ? tuning->windowApproachSpeedRegularWeapon : 1.0f;
                // One draw between the tuning's speed and 1 (either way round).
                const float u =
                    g_World != nullptr ? g_World->GetRandRange(regular, 1.0f, kApproachDraw) : 1.0f;
                // The fraction is cut off: a draw of 0.5 with an activation time of 5 gives 2.5
                // and so 2 ticks.
                ticks = static_cast<int32_t>(u * static_cast<float>(activation));
            }
            // At least one tick, since the approach speed below divides by this number.
            ticks = std::max(ticks, 1);
            const Math::Vector3f p = slot->GetPosition(&GetEntity(), 0.0f);
            const Math::Vector3f v = slot->GetDirection();
            // The start point lies behind the slot, against its direction. For a slot at (10,0,0)
            // facing (1,0,0) and an approach of 3, the unit starts at (7,0,0); over 5 ticks it
            // moves 0.6 per tick.
            const Math::Vector3f from{p.x - v.x * approach, p.y - v.y * approach,
                                      p.z - v.z * approach};
            m_override.Start(from, p, ticks, approach / static_cast<float>(ticks), true);
            // The pending slot becomes the current one and is cleared, otherwise OnInSlot would
            // take it for a new order and leave at once. A slot order that arrives during the
            // approach sets m_nextSlotID again and is served once the unit is in the slot.
            m_currentSlotID = m_nextSlotID;
            m_nextSlotID = -1;
            return NO_TRANSITION;
        }
        case SEV_Update:
            InstallOverride();  // a restored state finds the dynamics made anew
            if (GetHold() == nullptr)
            {
                return END_STATE;
            }
            return Now() >= m_override.GetEndTick() ? STATE_INSLOT : NO_TRANSITION;
        case SEV_Exit:
            if (event.nextState == END_STATE)
            {
                RemoveOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateGarrison::OnInSlot(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // Recorded so that a later Begin resumes in the slot after this run has ended.
            m_lastKnownState = STATE_INSLOT;
            InstallOverride();
            SetWeapons(true);
            // The approach may end a step short of the slot: the member stands at it, facing out.
            if (const HoldSlot* slot = GetCurrentSlot())
            {
                slot->PlaceOccupants();
            }
            return NO_TRANSITION;
        case SEV_Update:
            if (GetHold() == nullptr)
            {
                return END_STATE;
            }
            // Three reasons to leave: another slot is wanted, the current one was given up, or the
            // hold is unloading. All of them go back through limbo, which then picks the next
            // step. Moving from slot 2 to slot 5 thus runs STATE_MOVEFROMSLOT, STATE_LIMBO,
            // STATE_MOVETOSLOT and STATE_INSLOT.
            if (m_nextSlotID >= 0 || m_currentSlotID < 0 || m_loadOperation == LO_Unload)
            {
                return STATE_MOVEFROMSLOT;
            }
            // With nothing pending the state ends while the unit keeps its slot; m_lastKnownState
            // and m_currentSlotID hold its place for the next command.
            return END_STATE;
        case SEV_Exit:
            if (event.nextState == END_STATE)
            {
                RemoveOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateGarrison::OnMoveFromSlot(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // Given up before the unit starts back, so GetCurrentSlot returns null for the whole
            // way out.
            m_currentSlotID = -1;
            SetWeapons(false);
            InstallOverride();
            // Plays the path still stored in m_override backwards, so no new points are worked out
            // here. The path survives the override's removal from the dynamics because it belongs
            // to this state.
            m_override.Reverse();
            return NO_TRANSITION;
        case SEV_Update:
            InstallOverride();  // a restored state finds the dynamics made anew
            if (GetHold() == nullptr)
            {
                return END_STATE;
            }
            return Now() >= m_override.GetEndTick() ? STATE_LIMBO : NO_TRANSITION;
        case SEV_Exit:
            if (event.nextState == END_STATE)
            {
                RemoveOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateGarrison::OnUnload(const Event& event)
{
    switch (event.type)
    {
        // Waits inside the hold until the delay has run out and the weapons can fire without
        // setup. The weapons are switched on for this wait and off again when STATE_UNLOADING
        // begins.
        case SEV_Enter:
            InstallOverride();
            SetWeapons(true);
            NotifySetupWeapons(GetEntity(), false, true);
            return NO_TRANSITION;
        case SEV_Update:
            InstallOverride();  // a restored state finds the dynamics made anew
            // Both conditions are needed. If the delay is over but the weapons are not ready, the
            // counter simply runs on below zero, which the test for less than 1 allows.
            if (m_ticksLeft < 1 && CanEntityFireWithoutSetup(&GetEntity(), false, true))
            {
                return STATE_UNLOADING;
            }
            --m_ticksLeft;
            return NO_TRANSITION;
        case SEV_Exit:
            // Removed on every exit, not just at the end; OnUnloading installs it again if the
            // unit is to glide out.
            RemoveOverride();
            NotifySetupWeapons(GetEntity(), false, false);
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateGarrison::OnUnloading(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            Entity& entity = GetEntity();
            Math::Vector2f passable;
            // Moves the end of the glide to ground the unit can stand on. The search is flat:
            // passable.y carries the world's z, and the point's height stays as ordered. It has to
            // come before TicksFor, which measures to the corrected point.
            if (GroundDynamicsUtils::FindNearestPassablePointForEntity(
                    entity, {m_posIntermediate.x, m_posIntermediate.z}, passable))
            {
                m_posIntermediate.x = passable.x;
                m_posIntermediate.z = passable.y;
            }
            Math::Vector3f cellCentre;
            PathCell cell;
            // Looks for a free cell near the destination, with the unit itself passed to the
            // search. If one is found, the destination becomes its centre with the height taken
            // from the terrain; otherwise the ordered point stands. Both the teleport and the
            // final walk use the result.
            if (g_World != nullptr &&
                GroundDynamicsUtils::FindFreeCellNear({m_posMoveTo.x, m_posMoveTo.z},
                                                      kFreeCellRings, &entity, cellCentre, cell))
            {
                m_posMoveTo = {cellCentre.x,
                               g_World->GetCollisionSystem().QueryTerrainHeight(
                                   cellCentre.x, cellCentre.z, CollisionSystem::QT_All),
                               cellCentre.z};
            }
            const float speed = MoveSpeed();
            // A teleporting unit gets no glide and no override, since its normal dynamics have to
            // carry out the teleport request.
            if (!m_useTeleport)
            {
                InstallOverride();
                m_override.Start(m_posUnload, m_posIntermediate,
                                 TicksFor(m_posUnload, m_posIntermediate, speed), speed, true);
            }
            SetWeapons(false);
            return NO_TRANSITION;
        }
        case SEV_Update:
            if (!m_useTeleport)
            {
                InstallOverride();  // a restored state finds the dynamics made anew
            }
            if (IsExitRequested())
            {
                return END_STATE;
            }
            if (m_useTeleport)
            {
                if (EntityDynamics* dynamics = GetEntityController().GetDynamics())
                {
                    // The teleport goes to the same point as the walk that follows, so STATE_MOVE
                    // is still entered and ends the garrison in the usual way.
                    dynamics->RequestTeleport({m_posMoveTo.x, m_posMoveTo.z}, true);
                }
                return STATE_MOVE;
            }
            return Now() >= m_override.GetEndTick() ? STATE_MOVE : NO_TRANSITION;
        case SEV_Exit:
            // Runs before STATE_MOVE is entered, so the walk starts with normal dynamics,
            // pathfinding and mobility.
            ResetGarrison();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Saving

std::vector<uint8_t> StateGarrison::SaveMembers() const
{
    // An inactive state writes no bytes, which RestoreMembers accepts as success and answers by
    // leaving its members alone.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // The order of the fields is the record's format and must match the read in
            // RestoreMembers exactly. The override's path is saved, but not whether it was
            // installed; OnRestored settles that.
            stream.Transfer(m_holdID, m_combatSlotID, m_posUnload, m_posIntermediate, m_posMoveTo,
                            m_ticksLeft, m_speedMultiplier, m_useTeleport, m_slotCommandFlag,
                            m_nextSlotID, m_currentSlotID, m_loadOperation, m_lastKnownState,
                            m_teleport, m_override.GetPath());
        });
}

bool StateGarrison::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // The record is read into these locals and copied to the members by the second function, so
    // the reading step itself never leaves the state half changed.
    uint32_t holdID = 0;
    int32_t combatSlotID = -1;
    Math::Vector3f unload;
    Math::Vector3f intermediate;
    Math::Vector3f moveTo;
    int32_t ticksLeft = 0;
    float speedMultiplier = 1.0f;
    bool useTeleport = false;
    bool slotCommandFlag = false;
    int32_t nextSlotID = -1;
    int32_t currentSlotID = -1;
    int32_t loadOperation = LO_None;
    int32_t lastKnownState = STATE_MOVE;
    bool teleport = false;
    GarrisonDynamicsOverride::Path path;
    return savedmembers::ReadRecord(
        bytes, "garrison state",
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(holdID, combatSlotID, unload, intermediate, moveTo, ticksLeft,
                            speedMultiplier, useTeleport, slotCommandFlag, nextSlotID,
                            currentSlotID, loadOperation, lastKnownState, teleport, path);
        },
        [&]
        {
            m_holdID = holdID;
            m_combatSlotID = combatSlotID;
            m_posUnload = unload;
            m_posIntermediate = intermediate;
            m_posMoveTo = moveTo;
            m_ticksLeft = ticksLeft;
            m_speedMultiplier = speedMultiplier;
            m_useTeleport = useTeleport;
            m_slotCommandFlag = slotCommandFlag;
            m_nextSlotID = nextSlotID;
            m_currentSlotID = currentSlotID;
            m_loadOperation = loadOperation;
            m_lastKnownState = lastKnownState;
            m_teleport = teleport;
            m_override.SetPath(path);
        });
}

void StateGarrison::OnRestored()
{
    // The controller keeps no extension's execution switch: the weapons' switch comes back from
    // the internal state. The override goes back into the dynamics before the dynamics' first
    // step, which would otherwise move the member as if it were free.
    switch (GetCurrentState())
    {
        case STATE_LOADING:
        case STATE_UNLOADING:
        case STATE_MOVETOSLOT:
        case STATE_MOVEFROMSLOT:
        case STATE_LIMBO:
            InstallOverride();
            SetWeapons(false);
            break;
        // In these two phases the unit may fire, matching what their enter handlers set.
        case STATE_UNLOAD:
        case STATE_INSLOT:
            SetWeapons(true);
            break;
        // STATE_MOVE and STATE_LOAD use neither the override nor the weapon switch, so nothing has
        // to be put back.
        default:
            break;
    }
}

// Text and token

void StateGarrison::AppendDebugString(std::string& text) const
{
    ModEntityState::AppendDebugString(text);
    // Only the load delay is shown as a countdown, in brackets right after the state's name.
    if (GetCurrentState() == STATE_LOAD)
    {
        text += "(" + std::to_string(m_ticksLeft) + ")";
    }
    const Entity* hold = GetHold();
    if (hold == nullptr)
    {
        text += " ( no hold entity, what are we doing! )";
        return;
    }
    if (const HoldExt* ext = GetEntityHoldExt(hold))
    {
        text += " (hold entity debug info: " + ext->GetDebugString() + ")";
    }
    else
    {
        text += " ( no hold extension for the holding entity )";
    }
    const EntityController* controller = hold->GetController();
    const BaseState* state =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    if (state != nullptr)
    {
        // Includes the hold's own state text, collected separately so that it can be wrapped in
        // brackets.
        std::string inner;
        state->AppendDebugString(inner);
        text += " ( hold entity state: " + inner + " )";
    }
    else
    {
        text += " ( no current state for the hold entity. ) ";
    }
}

void StateGarrison::GetSyncToken(CRCBlock& block) const
{
    // The keys are function statics, so each name is looked up once, on the first call. The names
    // are labels in the token and need not match the members: the two slot entries, for instance,
    // carry slot IDs.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_hold = key("hold id");
    static const Dictionary::Key s_ticks = key("ticksleft");
    static const Dictionary::Key s_speed = key("speed multiplier");
    static const Dictionary::Key s_teleport = key("use teleport");
    static const Dictionary::Key s_slot = key("combatslotid");
    static const Dictionary::Key s_unload = key("m_posUnload");
    static const Dictionary::Key s_intermediate = key("m_posIntermediate");
    static const Dictionary::Key s_moveTo = key("m_posMoveTo");
    static const Dictionary::Key s_next = key("m_pNextCombatSlot");
    static const Dictionary::Key s_current = key("m_pCurrentCombatSlot");
    static const Dictionary::Key s_last = key("m_LastKnownState");
    static const Dictionary::Key s_instant = key("m_bTeleport");
    static const Dictionary::Key s_operation = key("m_loadOperation");
    // The core part comes before the state's own section.
    GetCoreSyncToken(block);
    PushCRCSection(block, GetSectionKey());
    const Entity* hold = GetHold();
    // The hold's ID comes from the entity that was found, so a hold that no longer resolves counts
    // as 0 even while m_holdID is still set. A combat slot of -1 enters as 4294967295.
    AddCRCValues(block, CRCField{s_hold, hold != nullptr ? hold->GetID() : 0u},
                 CRCField{s_ticks, m_ticksLeft}, CRCField{s_speed, m_speedMultiplier},
                 CRCField{s_teleport, m_useTeleport},
                 CRCField{s_slot, static_cast<uint32_t>(m_combatSlotID)});
    AddCRCVector(block, s_unload, m_posUnload);
    AddCRCVector(block, s_intermediate, m_posIntermediate);
    AddCRCVector(block, s_moveTo, m_posMoveTo);
    AddCRCValue(block, s_next, m_nextSlotID >= 0 ? static_cast<uint32_t>(m_nextSlotID) : 0u);
    AddCRCValue(block, s_current,
                m_currentSlotID >= 0 ? static_cast<uint32_t>(m_currentSlotID) : 0u);
    AddCRCValues(block, CRCField{s_last, m_lastKnownState}, CRCField{s_instant, m_teleport},
                 CRCField{s_operation, m_loadOperation});
    // Closes the section opened after the core part; the two calls must stay paired.
    PopCRCSection(block);
}

/*
 * Walks a squad out of the entity that holds it, or moves it to the destination when there is no
 * longer a hold to leave. Begin stores the command's data in m_payload, which OnUnload turns into
 * the record for m_unload and OnMove uses for its destination. m_processor runs m_unload, so
 * Configure has to come before the processor is entered. OnRestore chooses between unloading and
 * moving by asking the hold whether it still has the squad. Leaving STATE_UNLOAD clears the
 * squad's link to the hold and makes its members selectable again.
 */
#include "game/gamemod/simulation/states/squadstateunload.h"

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/squadstatemove.h"

namespace
{
// ID 0 stands for no entity and gives null, as does a missing world.
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}
}  // namespace

SquadStateUnload::SquadStateUnload(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateUnload"),
      m_unload(controller.GetSquad()),
      m_processor(true, false, controller)
{
    // The processor gets a pointer to the member m_unload, so both must live and stay in place
    // together. Adding it here, once, means it is already registered when a saved state is loaded.
    m_processor.AddState(&m_unload);
    AddInternalState(
        STATE_UNLOAD, 0, IK_Plain, [this](const Event& e) { return OnUnload(e); }, "STATE_UNLOAD");
    AddInternalState(
        STATE_RESTORE, 0, IK_Plain, [this](const Event& e) { return OnRestore(e); },
        "STATE_RESTORE");
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& e) { return OnMove(e); },
        "STATE_MOVE");
}

std::unique_ptr<BaseState> SquadStateUnload::Create(SquadController& controller)
{
    return std::make_unique<SquadStateUnload>(controller);
}

// Null has two causes, no holdable extension or no hold entity; OnUnload tells them apart by
// testing the extension too.
Entity* SquadStateUnload::GetHold() const
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(&GetSquad());
    return holdable != nullptr ? holdable->GetHoldEntity() : nullptr;
}

bool SquadStateUnload::AcceptsCommand(const WorldCommand* command) const
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(&GetSquad());
    if (command == nullptr || command->GetCommandID() != SCMD_Unload || holdable == nullptr)
    {
        return false;
    }
    // HasHoldEntity can be true while GetHoldEntity gives null, so a recorded hold must both be
    // found and be alive. A squad with no recorded hold is accepted only while it is already
    // unloading.
    if (holdable->HasHoldEntity())
    {
        const Entity* hold = holdable->GetHoldEntity();
        return hold != nullptr && hold->HasEntityFlag(Entity::EF_Alive);
    }
    return holdable->GetHoldableState() == SquadHoldableExt::HS_Unloading;
}

int32_t SquadStateUnload::Begin(const WorldCommand* command)
{
    // Unpacking into a local keeps m_payload whole if it fails; the unload then starts with the
    // values already there. m_position is a copy of the destination for the save record and the
    // sync token.
    UnloadData data;
    if (command != nullptr && UnpackCustomData(*command, data))
    {
        m_payload = data;
        m_position = data.destination;
    }
    return STATE_UNLOAD;
}

int32_t SquadStateUnload::OnUnload(const Event& event)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(&GetSquad());
    switch (event.type)
    {
        case SEV_Enter:
        {
            Entity* hold = GetHold();
            // Nothing to walk out of, so the processor is not entered. With no hold recorded, the
            // first update ends the state.
            if (holdable != nullptr && hold == nullptr)
            {
                return NO_TRANSITION;
            }
            GarrisonLoadData record;
            if (hold != nullptr)
            {
                record.hold.SetEntity(*hold);
            }
            record.slotID = -1;
            record.pointA = m_payload.pointA;
            record.pointB = m_payload.pointB;
            record.destination = m_payload.destination;
            record.ticks = 0;
            record.speedMultiplier = m_payload.speedMultiplier;
            record.useTeleport = m_payload.instant;
            m_unload.Configure(record, m_payload.staggerTicks,
                               UnloadFacing(m_payload.pointA, m_payload.destination));
            // Ordered out by its own player while still held: the hold lets it go first, and
            // this order walks it out.
            if (HoldExt* ext = GetEntityHoldExt(hold);
                ext != nullptr && ext->IsSquadHeld(GetSquad()) &&
                holdable->GetHoldableState() != SquadHoldableExt::HS_Unloading)
            {
                ext->LetOutForUnloadOrder(GetSquad());
            }
            m_processor.Enter();
            return NO_TRANSITION;
        }
        case SEV_Update:
            // The hold link can be cleared from outside while the members walk, so it is tested
            // before the processor gets its update.
            if (holdable == nullptr || !holdable->HasHoldEntity())
            {
                return END_STATE;
            }
            return m_processor.Update() ? END_STATE : NO_TRANSITION;
        case SEV_Exit:
        {
            m_processor.Exit();
            // Still having a hold here means nothing else has cleared the link; without this the
            // squad would go on counting as held after the unload.
            if (SquadHoldableExt* mutableHoldable = GetSquadHoldableExtMutable(&GetSquad());
                mutableHoldable != nullptr && mutableHoldable->HasHoldEntity())
            {
                mutableHoldable->ClearHold();
            }
            // Covers each member that still exists, however the state was left. IDs whose entity
            // is gone are skipped.
            for (uint32_t id : GetSquad().GetMemberIDs())
            {
                if (Entity* member = FindEntity(id))
                {
                    member->SetEntityFlag(Entity::EF_Selectable);
                }
            }
            return NO_TRANSITION;
        }
        default:
            return NO_TRANSITION;
    }
}

// Decides on the first update, not on entry. A squad that is loading, unloading or without a
// usable hold moves to the destination; one that the hold still has goes back to STATE_UNLOAD,
// whose entry builds the record again from m_payload.
int32_t SquadStateUnload::OnRestore(const Event& event)
{
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    const SquadHoldableExt* holdable = GetSquadHoldableExt(&GetSquad());
    const int32_t state = holdable != nullptr ? holdable->GetHoldableState() : 0;
    const HoldExt* ext = GetEntityHoldExt(GetHold());
    if (holdable == nullptr || state == SquadHoldableExt::HS_Loading ||
        state == SquadHoldableExt::HS_Unloading || ext == nullptr)
    {
        return STATE_MOVE;
    }
    return ext->IsSquadHeld(GetSquad()) ? STATE_UNLOAD : STATE_MOVE;
}

// Without a nested move state there is nothing to wait for, so the state ends at once. Otherwise
// it ends when the move reports done, whether or not the squad reached the destination.
int32_t SquadStateUnload::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (move == nullptr)
            {
                return END_STATE;
            }
            Target destination;
            destination.SetPosition(m_payload.destination);
            move->StartMoveDistance(destination, -1.0f, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
            return event.done ? END_STATE : NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// The payload and position come first, then m_unload, then the processor; RestoreMembers must read
// them in the same order.
std::vector<uint8_t> SquadStateUnload::SaveMembers() const
{
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            stream.Transfer(m_payload, m_position);
            m_unload.SaveTo(stream);
            m_processor.SaveWithFixed(stream);
        });
}

bool SquadStateUnload::RestoreMembers(std::span<const uint8_t> bytes)
{
    // An empty record is what an inactive state saves, so it counts as success and changes
    // nothing.
    if (bytes.empty())
    {
        return true;
    }
    WorldCommandReadStream stream(bytes);
    stream.Transfer(m_payload, m_position);
    m_unload.LoadFrom(stream);
    m_processor.LoadWithFixed(stream);
    return stream.Finish("squad unload state");
}

// The position comes from m_position, not from where the squad stands, so these entries stay the
// same during one unload.
void SquadStateUnload::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_x = key("Position x");
    static const Dictionary::Key s_y = key("Position y");
    static const Dictionary::Key s_z = key("Position z");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_x, m_position.x}, CRCField{s_y, m_position.y},
                 CRCField{s_z, m_position.z});
    PopCRCSection(block);
}

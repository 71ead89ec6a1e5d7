/*
 * Runs a squad's worship as one internal state that drives three sub-states (walk, turn, animate)
 * through a processor. Begin unpacks the order, resolves the formation blueprint and configures
 * the sub-states; OnWorship then enters, updates and exits the processor. m_done is the shared end
 * signal: bad orders, SetDone and permitted exit requests set it, and the next update acts on it.
 * Members who join ask for a new set-up, which also waits for that update. Saving and restoring go
 * through one fixed field order.
 */
#include "game/gamemod/simulation/states/squadstateworship.h"

#include <atomic>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/format.h"
#include "engine/math/vector2helpers.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
// Worships begun in this process, for the run's summary (worlds may step on several threads).
std::atomic<uint32_t> s_worshipsBegun{0};

constexpr const char* kWorshipKey = "ability_worship";
// Saved in place of a blueprint id when no formation is set; RestoreMembers skips the lookup when
// it reads this value.
constexpr uint32_t kNoFormation = 0xFFFFFFFFu;

// TK_Invalid does not count as placeless here: OnWorship tests for it separately, and the
// completion actions still use the last position of such a target.
bool HasNoPlace(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player;
}
}  // namespace

SquadStateWorship::SquadStateWorship(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateWorship"),
      m_destination(controller.GetSquad()),
      m_processor(false, false, controller)
{
    // The processor is handed pointers to these members. The class declares them before
    // m_processor, so they are constructed before it and destroyed after it; keep that order.
    m_processor.AddState(&m_destination);
    m_processor.AddState(&m_facing);
    m_processor.AddState(&m_animating);
    AddInternalState(
        STATE_WORSHIP, 0, IK_Plain, [this](const Event& event) { return OnWorship(event); },
        "STATE_WORSHIP");
}

std::unique_ptr<BaseState> SquadStateWorship::Create(SquadController& controller)
{
    return std::make_unique<SquadStateWorship>(controller);
}

bool SquadStateWorship::AcceptsCommand(const WorldCommand* command) const
{
    return command != nullptr && command->GetCommandID() == SCMD_Worship;
}

bool SquadStateWorship::HandleCommand(const WorldCommand& command, bool)
{
    // The queued flag is ignored, so a queued order gets the same answer as a direct one. Orders
    // outside this list are not absorbed, even while the worship cannot be interrupted.
    switch (command.GetCommandID())
    {
        case SCMD_Move:
        case SCMD_AttackMove:
        case SCMD_Load:
        case SCMD_Worship:
            // A worship that has been ended takes no more orders: they start the next state.
            return !m_canInterrupt && !m_done;
        default:
            return false;
    }
}

int32_t SquadStateWorship::Begin(const WorldCommand* command)
{
    // Failing orders still answer STATE_WORSHIP, but with m_done set, so the state is entered and
    // ends at its first update.
    if (command == nullptr || command->GetCommandID() == SCMD_DefaultAction)
    {
        m_done = true;
        return STATE_WORSHIP;
    }
    if (command->GetCommandID() != SCMD_Worship)
    {
        // Here m_done keeps its value, which is true in a fresh state and true again after an
        // exit.
        return STATE_WORSHIP;
    }
    SlotData data;
    if (command->GetCustomDataKind() != CustomDataKind::WorshipSlotData ||
        !UnpackSlotData(*command, data))
    {
        m_done = true;
        return STATE_WORSHIP;
    }
    m_target = data.target;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // The sign is tested before the cast, as a slot of -1 would otherwise become index 4294967295.
    const PropertyBagGroup* blueprint =
        groups != nullptr && data.slotID >= 0
            ? groups->GetGroup(BGT_Formation, static_cast<uint32_t>(data.slotID))
            : nullptr;
    m_formation = blueprint != nullptr ? RequireFormationBag(*blueprint) : nullptr;
    // The bag and its blueprint are kept as a pair: either both are set or both are null. Saving
    // relies on the blueprint's id, the update on the bag.
    m_formationGroup = m_formation != nullptr ? blueprint : nullptr;
    m_canInterrupt = data.flag;
    m_done = m_formation == nullptr || HasNoPlace(m_target);
    if (!m_done)
    {
        // Relaxed order is enough, because the counter stands alone and no other data is published
        // through it.
        s_worshipsBegun.fetch_add(1, std::memory_order_relaxed);
        SetUp();
    }
    return STATE_WORSHIP;
}

uint32_t SquadStateWorship::GetBegunCount()
{
    return s_worshipsBegun.load(std::memory_order_relaxed);
}

// Configures the three sub-states from m_target and m_formationGroup, so both must be set first.
// Begin calls it for a new worship, OnWorship again after a member has joined.
void SquadStateWorship::SetUp()
{
    Math::Vector3f place = m_target.GetPosition();
    // Only this copy is clamped. The facing and the heading use it, while the destination is also
    // given m_target itself.
    GroundDynamicsUtils::ClampPositionInsideWorld(place);
    Target squadTarget;
    squadTarget.SetSquad(GetSquad());
    const Math::Vector3f from = squadTarget.GetPosition();
    Math::Vector2f heading;
    // The heading lies in the ground plane, with world z stored in its y. A squad at x 0, z 0 and
    // a place at x 30, z 40 give (0.6, 0.8).
    Math::Vector2NormalizeSafe({place.x - from.x, place.z - from.z}, heading);
    m_destination.SetEnabled(true);
    // The members take the worship's own formation. A member that stopped short of its spot
    // is let go (it worships where it stands): sent again, one whose spot cannot be reached
    // would walk for ever and never worship.
    m_destination.SetFormation(m_formationGroup);
    m_destination.Configure(m_target, heading, false, 0, false, 0.0f);
    m_destination.SetFacing({place.x, 0.0f, place.z}, {heading.x, 0.0f, heading.y});
    m_destination.SetPreserveSpots(true);
    m_facing.SetEnabled(true);
    m_facing.SetFacePosition(place);
    m_animating.SetEnabled(true);
    m_animating.SetUp(dca::GetKey(kWorshipKey));
}

// Without a squad blueprint or its worship data, nothing is run and the worship itself goes on
// unchanged.
void SquadStateWorship::RunWorshipActions(bool start)
{
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    const SquadWorshipExtInfo* bag =
        blueprint != nullptr ? QuerySquadWorshipExtInfo(*blueprint) : nullptr;
    if (bag == nullptr)
    {
        return;
    }
    // The start actions take the target as it is; the completion actions none without a
    // target, and a position where the target has gone.
    Target against = m_target;
    if (!start && m_target.GetKind() == Target::TK_None)
    {
        return;
    }
    if (!start && m_target.GetKind() == Target::TK_Invalid)
    {
        against.SetPosition(m_target.GetPosition());
    }
    ExecuteActionList(DefaultActionExecuteContext(),
                      start ? bag->onStartActions : bag->onCompletionActions,
                      ConstOwnerPointer(&GetSquad()), against, 3);
}

int32_t SquadStateWorship::OnWorship(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // A worship that Begin marked as done passes through here too, so its start actions
            // run before the first update ends it.
            m_processor.Enter();
            RunWorshipActions(true);
            return NO_TRANSITION;
        case SEV_Update:
        {
            const Target::Kind kind = m_target.GetKind();
            // This is the one place that ends the state. Setting m_done elsewhere therefore takes
            // effect at the next update, and a target that becomes TK_Invalid during the worship
            // is noticed here as well.
            if (m_done || m_formation == nullptr || kind == Target::TK_None ||
                kind == Target::TK_Invalid || kind == Target::TK_Direction ||
                kind == Target::TK_Player)
            {
                return END_STATE;
            }
            // Several joins between two updates lead to a single new set-up, because the event
            // only raises a flag.
            if (m_resetupPending)
            {
                m_processor.Enter();
                SetUp();
                m_resetupPending = false;
            }
            m_processor.Update();
            return NO_TRANSITION;
        }
        case SEV_Exit:
            // The sub-states are left before the completion actions run. Those actions read
            // m_target, which is not cleared here; the formation and flags go back to their idle
            // values.
            m_processor.Exit();
            RunWorshipActions(false);
            m_formation = nullptr;
            m_formationGroup = nullptr;
            m_canInterrupt = false;
            m_done = true;
            return NO_TRANSITION;
        case SEV_ExitRequested:
            // The request is only recorded; the update does the leaving.
            if (m_canInterrupt)
            {
                m_done = true;
            }
            return NO_TRANSITION;
        case SEV_ControllerEvent:
            if (event.controllerEvent != nullptr &&
                event.controllerEvent->code == SimEvent::SE_MemberJoined)
            {
                m_resetupPending = true;
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

std::vector<uint8_t> SquadStateWorship::SaveMembers() const
{
    // An idle state saves an empty record, which RestoreMembers accepts as success without
    // touching any member.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { WriteMembers(stream); });
}

void SquadStateWorship::WriteMembers(WorldCommandWriteStream& stream) const
{
    // The formation is written as its blueprint's id, since a pointer means nothing after loading.
    const uint32_t formation =
        m_formationGroup != nullptr ? m_formationGroup->GetID() : kNoFormation;
    const bool keyed = m_animating.GetKey() != dca::Key::INVALID;
    // RestoreMembers must read the same fields in the same order. A field added here has to be
    // added there at the same position.
    stream.Transfer(m_target, m_resetupPending, m_done, formation, m_canInterrupt, keyed);
    m_destination.SaveTo(stream);
    m_facing.SaveTo(stream);
    m_animating.SaveTo(stream);
    m_processor.SaveWithFixed(stream);
}

bool SquadStateWorship::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // The plain values are read into copies, the sub-states and the processor in place.
    Target target;
    // Because of these copies, a failed read leaves the target, flags and formation as they were.
    bool resetupPending = false;
    bool done = true;
    uint32_t formation = kNoFormation;
    bool canInterrupt = false;
    bool keyed = false;
    const bool read = savedmembers::ReadRecordInPlace(
        bytes, "squad worship state",
        [&](WorldCommandWriteStream& stream) { WriteMembers(stream); },
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(target, resetupPending, done, formation, canInterrupt, keyed);
            m_destination.LoadFrom(stream);
            m_facing.LoadFrom(stream);
            // The key is set before the sub-state loads its own data, so the flag has to stand
            // ahead of that data in the record.
            if (keyed)
            {
                m_animating.SetUp(dca::GetKey(kWorshipKey));
            }
            m_animating.LoadFrom(stream);
            m_processor.LoadWithFixed(stream);
        });
    if (!read)
    {
        return false;
    }
    // A formation the blueprints no longer have ends the worship at its next update.
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint = formation != kNoFormation && groups != nullptr
                                            ? groups->GetGroup(BGT_Formation, formation)
                                            : nullptr;
    m_target = target;
    m_resetupPending = resetupPending;
    m_done = done;
    // The bag pointer is found again from the blueprint, which restores the pair that Begin sets
    // up.
    m_formation = blueprint != nullptr ? RequireFormationBag(*blueprint) : nullptr;
    m_formationGroup = m_formation != nullptr ? blueprint : nullptr;
    m_canInterrupt = canInterrupt;
    return true;
}

void SquadStateWorship::AppendDebugString(std::string& text) const
{
    if (HasNoPlace(m_target))
    {
        text += "Invalid targetPos\n";
        return;
    }
    const Math::Vector3f p = m_target.GetPosition();
    // The formation shown is the bag type's fixed number, so it prints as 1179798850 for every
    // formation and 0 for none.
    text += db::Format("targetPos(%.1f,%.1f,%.1f) formationID(%d) done(%s) can_interrupt(%s)\n",
                       static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                       static_cast<int32_t>(FormationID()), m_done ? "yes" : "no",
                       m_canInterrupt ? "yes" : "no");
}

void SquadStateWorship::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up once, at the first call, and reused for each later token.
    static const Dictionary::Key s_done = keyedCRCEntry::s_dictionary.GetKey("Done");
    static const Dictionary::Key s_interrupt = keyedCRCEntry::s_dictionary.GetKey("CanInterrupt");
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("Target");
    static const Dictionary::Key s_formation =
        keyedCRCEntry::s_dictionary.GetKey("Current FormationBag ID");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_done, static_cast<uint8_t>(m_done)},
                 CRCField{s_interrupt, static_cast<uint8_t>(m_canInterrupt)});
    // Each pushed section needs its own pop. The order of the values is part of the token, so
    // moving one changes the checksum.
    PushCRCSection(block, s_target);
    m_target.GetSyncToken(block);
    PopCRCSection(block);
    // This value tells only whether a formation is set: two squads with different formations add
    // the same number.
    AddCRCValue(block, s_formation, FormationID());
    PopCRCSection(block);
}

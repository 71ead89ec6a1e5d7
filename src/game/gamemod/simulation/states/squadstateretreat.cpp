/*
 * Brings a squad to a retreat target through a nested squad move, starting the move again or
 * giving up as its news comes in. Begin fixes the target, runs the toggled actions and picks the
 * first internal state; OnMove does the steady work, and OnEnd drops the target and actions when
 * the last state exits. m_retreatTicks is shared by two counts, updates of a running move and
 * restarts of an ended one, and IsStartingRetreat reads it for outside callers. StartMove hands
 * m_target straight to the nested move, so Begin ends the state early when there is no usable
 * target.
 */
#include "game/gamemod/simulation/states/squadstateretreat.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/moraleinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadleashqueries.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{

// Leaves out TK_None and TK_Invalid, so a command whose target is missing or already gone is
// refused before Begin sees it.
bool IsRetreatTargetKind(uint8_t kind)
{
    return kind == Target::TK_Position || kind == Target::TK_Entity || kind == Target::TK_Squad;
}

// The two kinds are alike only where no move is to go on. A running move treats TK_Invalid
// differently, because such a target still yields a last position to walk to.
bool IsGoneOrNone(const Target& target)
{
    const uint8_t kind = target.GetKind();
    return kind == Target::TK_None || kind == Target::TK_Invalid;
}

// Gives null when there is no world; the events take the result as a pointer.
const Player* OwnerOf(const Squad& squad)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
}
}  // namespace

// The handlers of the two nested states react to SEV_News from their substate, while the plain end
// state works on SEV_Update. Each handler captures this, so the object must stay at one address
// while the states are registered.
SquadStateRetreat::SquadStateRetreat(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateRetreat")
{
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& event) { return OnMove(event); },
        "STATE_MOVE");
    AddInternalState(
        STATE_WEAPONTRANSITION, SSID_WeaponTransition, IK_Nested,
        [this](const Event& event) { return OnWeaponTransition(event); }, "STATE_WEAPONTRANSITION");
    AddInternalState(
        STATE_RETREAT_END, 0, IK_Plain, [this](const Event& event) { return OnEnd(event); },
        "STATE_RETREAT_END");
}

std::unique_ptr<BaseState> SquadStateRetreat::Create(SquadController& controller)
{
    return std::make_unique<SquadStateRetreat>(controller);
}

bool SquadStateRetreat::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr || command->GetCommandID() != SCMD_Retreat ||
        !CanSquadRetreat(&GetSquad()))
    {
        return false;
    }
    switch (command->GetCustomDataKind())
    {
        case CustomDataKind::SingleTargetData:
        {
            Target target;
            return UnpackCommandSingleTarget(*command, target) &&
                   IsRetreatTargetKind(target.GetKind());
        }
        case CustomDataKind::FlagData:
        case CustomDataKind::NoCustomData:
        {
            // Just the yes or no counts here. The probe is dropped and Begin looks the target up
            // again, so the retreat uses the one found when the state starts.
            Target probe;
            return ModMatchRules::Instance().FindRetreatTarget(GetSquad(), probe, true);
        }
        default:
            return false;
    }
}

int32_t SquadStateRetreat::Begin(const WorldCommand* command)
{
    m_target.Reset();
    m_retreatType = 0;
    m_restartingMove = false;
    if (command != nullptr && command->GetCustomDataKind() == CustomDataKind::SingleTargetData)
    {
        // The reset after a failed unpack leaves no half-read target behind; the check for a
        // missing target below then ends the state.
        if (!UnpackCommandSingleTarget(*command, m_target))
        {
            m_target.Reset();
        }
    }
    else
    {
        // Flag data carries the retreat type and no place, so the target comes from the match
        // rules. Without flags the type stays 0.
        uint32_t flags = 0;
        if (command != nullptr && GetCommandFlagData(*command, flags))
        {
            m_retreatType = static_cast<int32_t>(flags);
        }
        ModMatchRules::Instance().FindRetreatTarget(GetSquad(), m_target, false);
    }
    // Leaving here comes before the actions and the event, so a retreat without a target is never
    // announced.
    if (IsGoneOrNone(m_target))
    {
        return END_STATE;
    }
    RunActions(RetreatActions(false));
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(SquadRetreatEvent(OwnerOf(GetSquad()), GetSquad().GetID(), m_target));
    }
    m_retreatTicks = 0;
    // Both tests must hold for the detour: a squad with a set-up weapon that can still fire
    // without set-up goes straight to STATE_MOVE.
    const Squad* squad = &GetSquad();
    return SquadHasSetupWeapon(squad) && !CanSquadFireWithoutSetup(squad, false, true)
               ? STATE_WEAPONTRANSITION
               : STATE_MOVE;
}

// A null squad, a missing controller or a missing retreat state all give false. IsActive is needed
// as well, because m_retreatTicks keeps its last value after a retreat has ended.
bool SquadStateRetreat::IsStartingRetreat(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    const auto* retreat =
        controller != nullptr
            ? ExtensionCast<const SquadStateRetreat*>(controller->QIState(kStateID))
            : nullptr;
    return retreat != nullptr && retreat->IsActive() && retreat->m_retreatTicks == 1;
}

const ActionList* SquadStateRetreat::RetreatActions(bool moving)
{
    const ModTuning::MoraleInfo* morale = GetMoraleTuningBag();
    if (morale == nullptr)
    {
        return nullptr;
    }
    const uint32_t gameType = ModMatchRules::Instance().GetGameType();
    return moving ? &morale->GetMovingRetreatActions(gameType)
                  : &morale->GetToggledRetreatActions(gameType);
}

// Null is a normal input, since RetreatActions returns it when there is no morale tuning. The
// squad is both the owner and the target of the actions.
void SquadStateRetreat::RunActions(const ActionList* list)
{
    if (list == nullptr)
    {
        return;
    }
    Target self;
    self.SetSquad(GetSquad());
    m_actions.AddActionList(*list, ConstOwnerPointer(&GetSquad()), self,
                            DefaultActionExecuteContext(), 3);
}

void SquadStateRetreat::ReportStuck() const
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    const Player* owner = OwnerOf(GetSquad());
    for (const Entity* member : GetSquadMembers(&GetSquad(), false))
    {
        events->SendEvent(
            EntityGameEvent(StateMove::kGameEventCantPath, owner, member->GetID(), 0));
    }
}

// One member outside the distance is enough for false. With no members listed the loop finds
// nobody missing and the squad counts as arrived.
bool SquadStateRetreat::HasArrived() const
{
    const Math::Vector3f goal = m_target.GetPosition();
    for (const Entity* member : GetSquadMembers(&GetSquad(), false))
    {
        if (!IsWithinDist(member->GetPosition(), goal, kArrivalDistance))
        {
            return false;
        }
    }
    return true;
}

// Sets a new base point for the stuck check but leaves m_retreatTicks alone, so a series of moves
// that end early still counts up to the limit.
int32_t SquadStateRetreat::StartMove()
{
    auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
    if (move == nullptr)
    {
        return END_STATE;
    }
    m_lastPosition = GetSquadPosition(GetSquad());
    // The nested move runs or has ended at once; its news follows at the next update.
    move->StartMoveRadii(m_target, kMoveRadius, kMoveRadius, 0);
    return NO_TRANSITION;
}

int32_t SquadStateRetreat::OnWeaponTransition(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            // Repeats the test made in Begin. While it holds, the members are notified and the
            // state passes to STATE_MOVE at once; otherwise the handler waits for the nested
            // transition to report that it is done.
            const Squad* squad = &GetSquad();
            if (SquadHasSetupWeapon(squad) && !CanSquadFireWithoutSetup(squad, false, true))
            {
                // The move holds the team while it packs up.
                NotifyGroupSetupWeapons(GetSquadMembers(squad, true), false, true);
                return STATE_MOVE;
            }
            return NO_TRANSITION;
        }
        case SEV_News:
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            return IsExitRequested() ? END_STATE : STATE_MOVE;
        // The request is just passed down. The state ends once the substate reports done, where
        // IsExitRequested is tested.
        case SEV_ExitRequested:
            RequestSubstateExit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateRetreat::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // The moving actions run on the first entry and are skipped on a restart. Clearing the
            // flag right after makes it cover a single entry.
            if (!m_restartingMove)
            {
                RunActions(RetreatActions(true));
            }
            m_restartingMove = false;
            return StartMove();
        case SEV_News:
        {
            if (event.done)
            {
                // Comes before the restart count, so a squad that arrives on its last try ends
                // without a stuck report. A target found gone at this point ends the retreat and
                // is not replaced by its last position.
                if (IsExitRequested() || IsGoneOrNone(m_target) || HasArrived())
                {
                    return STATE_RETREAT_END;
                }
                // With 199 on the counter the move starts again at 200; with 200 it becomes 201
                // and the squad reports stuck. Earlier updates of a running move have raised the
                // same counter, so fewer restarts may be left.
                if (++m_retreatTicks <= kStuckTicks)
                {
                    m_restartingMove = true;
                    return STATE_MOVE;
                }
                ReportStuck();
                return STATE_RETREAT_END;
            }
            const uint8_t kind = m_target.GetKind();
            if (kind == Target::TK_None)
            {
                return STATE_RETREAT_END;
            }
            if (kind == Target::TK_Invalid)
            {
                // The position is copied out first because SetPosition overwrites the target it is
                // read from. The nested move was started with the old target, so it must start
                // again to get the new one.
                const Math::Vector3f last = m_target.GetPosition();
                m_target.SetPosition(last);
                m_restartingMove = true;
                return STATE_MOVE;
            }
            const Squad* squad = &GetSquad();
            // Tested at each update of the running move, because what held when the command was
            // accepted can change on the way.
            if (!CanSquadRetreat(squad) || IsAnySquadMemberUnconscious(squad))
            {
                return STATE_RETREAT_END;
            }
            // From 0, the 201st update makes the counter 201 and triggers the check. A squad 15
            // away from m_lastPosition gives 225, below 400, and is stuck; one 25 away gives 625,
            // so the base point moves up and the count starts over. A move restarted at 151 is
            // checked 50 updates later, measured from where it restarted.
            if (++m_retreatTicks > kStuckTicks)
            {
                const Math::Vector3f now = GetSquadPosition(GetSquad());
                if (DistanceSqr2D(now, m_lastPosition) < kStuckDistanceSqr)
                {
                    ReportStuck();
                    return STATE_RETREAT_END;
                }
                m_lastPosition = now;
                m_retreatTicks = 0;
            }
            // Reached when the update neither ends nor restarts the move, so the actions advance
            // in step with a running move.
            m_actions.Update();
            return NO_TRANSITION;
        }
        case SEV_ExitRequested:
            RequestSubstateExit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateRetreat::OnEnd(const Event& event)
{
    switch (event.type)
    {
        case SEV_Update:
            return END_STATE;
        // Clearing on exit, not on the update, also covers leaving this state by another way.
        case SEV_Exit:
            m_target.Reset();
            m_actions.Clear();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// The order of the fields must match the one in RestoreMembers. An inactive state gives an empty
// record.
std::vector<uint8_t> SquadStateRetreat::SaveMembers() const
{
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        { stream.Transfer(m_target, m_retreatType, m_retreatTicks, m_lastPosition); });
}

// Values are read into locals and reach the members in the last callback, so the range test works
// on numbers that have not touched the state yet.
bool SquadStateRetreat::RestoreMembers(std::span<const uint8_t> bytes)
{
    Target target;
    int32_t type = 0;
    int32_t ticks = 0;
    Math::Vector3f last{0.0f, 0.0f, 0.0f};
    return savedmembers::ReadRecord(
        bytes, "squad retreat state",
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(target, type, ticks, last);
            // The ticks count up to one past the stuck limit, where the retreat ends.
            if (ticks < 0 || ticks > kStuckTicks + 1)
            {
                stream.Fail();
            }
        },
        [&]
        {
            m_target = target;
            m_retreatType = type;
            m_retreatTicks = ticks;
            m_lastPosition = last;
            m_restartingMove = false;
        });
}

// m_lastPosition and m_restartingMove are saved or reset elsewhere but do not enter the token. The
// keys are looked up on the first call and kept.
void SquadStateRetreat::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_type = keyedCRCEntry::s_dictionary.GetKey("Retreat Type");
    static const Dictionary::Key s_ticks = keyedCRCEntry::s_dictionary.GetKey("Retreat Ticks");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_target.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_type, m_retreatType}, CRCField{s_ticks, m_retreatTicks});
    PopCRCSection(block);
}

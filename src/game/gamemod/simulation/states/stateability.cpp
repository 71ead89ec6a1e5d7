/*
 * Carries out one ability order on an entity in up to three steps: a short move toward the target,
 * a turn, and the ability itself. Begin decodes the order into m_order and picks the first step.
 * The move and the turn are handed to a nested StateMove, whose done news leads to the next step.
 * The ability step starts the ability in the container of the entity or of its squad, and its
 * updates may send the entity back to turning while the ability runs. m_activated survives that
 * detour, so one order passes the start step once. Leaving for good stops a running ability and
 * gives the weapons back.
 */
#include "game/gamemod/simulation/states/stateability.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/abilitypayload.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/states/squadabilitytrigger.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
// A bit mask: a game type with either bit set lets AcceptsCommand take an order from a player who
// does not own the entity.
constexpr uint32_t kCampaignGameTypes = 2u | 8u;
// "directional_type" "user_specified_no_facing": the entity faces the target, not the direction.
constexpr int32_t kDirectionalNoFacing = 2;

Dictionary::Key Key(const char* name)
{
    return keyedCRCEntry::s_dictionary.GetKey(name);
}

bool IsEmpty(const Target& target)
{
    return target.GetKind() == Target::TK_None || target.GetKind() == Target::TK_Invalid;
}

// Gives -1 for an entity without the moving extension; callers compare the result with CAP_Mobile
// and CAP_Immobile.
int32_t Capability(const EntityController& controller)
{
    const auto* moving = ExtensionCast<const MovingExt*>(controller.QIDisabled(EXTID_Moving));
    return moving != nullptr ? moving->GetCapability() : -1;
}

}  // namespace

StateAbility::StateAbility(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateAbility")
{
    // STATE_MOVE and STATE_FACE nest the same ESID_Move state. What differs is the command their
    // handlers enter it with, CMD_Move or CMD_Face, and where its done news leads.
    AddInternalState(
        STATE_ABILITY, 0, IK_Plain, [this](const Event& event) { return OnAbility(event); },
        "STATE_ABILITY");
    AddInternalState(
        STATE_MOVE, ESID_Move, IK_Nested, [this](const Event& event) { return OnMove(event); },
        "STATE_MOVE");
    AddInternalState(
        STATE_FACE, ESID_Move, IK_Nested, [this](const Event& event) { return OnFace(event); },
        "STATE_FACE");
}

std::unique_ptr<BaseState> StateAbility::Create(EntityController& controller)
{
    return std::make_unique<StateAbility>(controller);
}

bool StateAbility::DecodeAbilityOrder(const WorldCommand& command, AbilityOrder& out)
{
    // The command ID is tested first, so the payload of another command is never unpacked as an
    // ability order.
    return command.GetCommandID() == CMD_Ability && UnpackAbilityPayload(command, out);
}

// A null command or one that is not an ability order is turned down silently; the two refusals
// further down are reported through RefuseAbilityOrder with their reason.
bool StateAbility::AcceptsCommand(const WorldCommand* command) const
{
    AbilityOrder order;
    if (command == nullptr || !DecodeAbilityOrder(*command, order))
    {
        return false;
    }
    const Entity& entity = GetEntity();
    const AbilityExt* own = FindAbilityExt(&entity);
    const SquadAbilityExt* squad = FindSquadAbilityExt(GetEntitySquad(entity));
    // One listing is enough: the entity may have the ability itself or take part in one that its
    // squad has.
    if (!(own != nullptr && own->ListsAbility(order.ability)) &&
        !(squad != nullptr && squad->ListsAbility(order.ability)))
    {
        RefuseAbilityOrder(*command, order.ability->GetID(), "the receiver lacks the ability");
        return false;
    }
    if (command->GetPlayerID() != entity.GetOwnerID() &&
        (ModMatchRules::Instance().GetGameType() & kCampaignGameTypes) == 0)
    {
        RefuseAbilityOrder(*command, order.ability->GetID(), "not the owner's order");
        return false;
    }
    return true;
}

// True for a repeat of the order in m_order: the same ability with equal primary targets. The
// secondary targets and the flags are not compared, so a repeat that differs just in its direction
// still counts as the same order.
bool StateAbility::HandleCommand(const WorldCommand& command, bool)
{
    AbilityOrder order;
    if (m_order.ability == nullptr || !DecodeAbilityOrder(command, order) ||
        order.ability != m_order.ability)
    {
        return false;
    }
    for (size_t i = 0; i < AbilityOrder::kTargets; ++i)
    {
        if (!(order.primary[i] == m_order.primary[i]))
        {
            return false;
        }
    }
    return true;
}

int32_t StateAbility::Begin(const WorldCommand* command)
{
    AbilityOrder order;
    if (command == nullptr || !DecodeAbilityOrder(*command, order))
    {
        m_order = AbilityOrder();
        return NO_TRANSITION;
    }
    // Ground positions outside the world are pulled to its inside before the order is stored, so
    // the move, the facing test and the activation all see the corrected point. Targets of other
    // kinds stay as they came.
    for (Target& target : order.primary)
    {
        if (target.GetKind() == Target::TK_Position)
        {
            const Math::Vector3f position = target.GetPosition();
            if (!GroundDynamicsUtils::IsPointInsideWorld2D({position.x, position.z}))
            {
                Math::Vector3f inside = position;
                GroundDynamicsUtils::ClampPositionInsideWorld(inside);
                // The mark is read before SetPosition and written back after it, so the corrected
                // target keeps it whatever SetPosition does to it.
                const uint8_t mark = target.GetMark();
                target.SetPosition(inside);
                target.SetMark(mark);
            }
        }
    }
    // The order must be stored before the lines below: GetBag, NeedsCloseIn and NextAfterMove all
    // read m_order. Clearing m_activated is what lets the new order pass the start step.
    m_order = order;
    m_activated = false;
    const AbilityBag* bag = GetBag();
    m_canEvacuate = bag != nullptr && bag->castersCanEvacuate;
    m_playerToCredit = CreditedPlayer(command->GetPlayerID());
    return NeedsCloseIn() ? STATE_MOVE : NextAfterMove();
}

// Gives the player to credit when someone other than the owner gave the order, and 0 for no
// separate credit: the owner's own order, no world, an unknown or killed player, or one who may
// not control the entity. OnAbility turns 0 into a null player.
uint32_t StateAbility::CreditedPlayer(uint32_t playerID) const
{
    const Entity& entity = GetEntity();
    if (playerID == entity.GetOwnerID() || g_World == nullptr)
    {
        return 0;
    }
    const Player* player = g_World->GetPlayerFromID(playerID);
    if (player == nullptr || player->IsKilled() ||
        !ModMatchRules::Instance().CanPlayerControlEntity(playerID, entity))
    {
        return 0;
    }
    return playerID;
}

const AbilityBag* StateAbility::GetBag() const
{
    return m_order.ability != nullptr ? RequireAbilityBag(*m_order.ability) : nullptr;
}

// Compares squared lengths, which saves the root: with a close-in distance of 5 and a target 13
// away, 169 > 25 asks for the move. The length includes the height difference. A distance of zero
// or less, an empty target or an entity that is not mobile skips the move.
bool StateAbility::NeedsCloseIn() const
{
    const AbilityBag* bag = GetBag();
    const Target& first = m_order.primary[0];
    if (bag == nullptr || IsEmpty(first) || !(bag->finalCloseInDistance > 0.0f) ||
        Capability(GetEntityController()) != MovingExt::CAP_Mobile)
    {
        return false;
    }
    const float distance = Math::LengthSq(first.GetPosition() - GetEntity().GetPosition());
    return distance > bag->finalCloseInDistance * bag->finalCloseInDistance;
}

bool StateAbility::AbilityNeedsFacing(const Entity& entity, const AbilityBag& bag,
                                      const Target& target)
{
    return IsTargetOutsideFacing(entity, bag, target);
}

// Wider than the test in NeedsCloseIn: an immobile entity never closes in, but it may still go
// through STATE_FACE.
bool StateAbility::CanMoveOrTurn() const
{
    const int32_t capability = Capability(GetEntityController());
    return capability == MovingExt::CAP_Mobile || capability == MovingExt::CAP_Immobile;
}

// Chooses the step after closing in. Begin also calls it when no move is needed, so both paths
// reach the ability by the same facing test.
int32_t StateAbility::NextAfterMove() const
{
    const AbilityBag* bag = GetBag();
    if (bag != nullptr && AbilityNeedsFacing(GetEntity(), *bag, FacingTarget()) && CanMoveOrTurn())
    {
        return STATE_FACE;
    }
    return STATE_ABILITY;
}

Target StateAbility::FacingTarget() const
{
    const AbilityBag* bag = GetBag();
    const Target& direction = m_order.secondary[0];
    if (m_order.directional && direction.GetKind() == Target::TK_Direction && bag != nullptr &&
        bag->directionalType != kDirectionalNoFacing)
    {
        Target facing;
        // The direction is an offset, not a place, so it is added to the entity's position to get
        // a point to look at: an entity at (10, 0, 10) with direction (0, 0, 1) faces (10, 0, 11).
        facing.SetPosition(GetEntity().GetPosition() + direction.GetPosition());
        return facing;
    }
    return m_order.primary[0];
}

// Null without an order or without the matching extension. For a squad caster the members of one
// squad get the same container, so they share one instance of the ability and its status.
AbilityContainer* StateAbility::GetAbilityContainer() const
{
    const AbilityBag* bag = GetBag();
    if (bag == nullptr)
    {
        return nullptr;
    }
    if (bag->squadCaster == AbilityBag::SC_Squad)
    {
        SquadAbilityExt* squad = FindSquadAbilityExt(GetEntitySquad(GetEntity()));
        return squad != nullptr ? &squad->GetAbilities() : nullptr;
    }
    AbilityExt* own = FindAbilityExt(&GetEntity());
    return own != nullptr ? &own->GetAbilities() : nullptr;
}

void StateAbility::SetWeaponsActive(bool active) const
{
    if (CombatExt* combat = CombatExt::Of(GetEntity()))
    {
        combat->SetAllWeaponsActive(active);
    }
}

// Before STATE_ABILITY is reached the answer is true, because the order still has work to do. In
// STATE_ABILITY the instance decides: it runs while its caster status is not free, and a missing
// instance counts as finished.
bool StateAbility::IsAbilityRunning() const
{
    if (GetCurrentState() != STATE_ABILITY)
    {
        return true;
    }
    const AbilityContainer* container = GetAbilityContainer();
    const Ability* instance =
        container != nullptr ? container->FindAbility(m_order.ability) : nullptr;
    return instance != nullptr && instance->GetCasterStatus() != Ability::kCasterFree;
}

void StateAbility::CancelAbility()
{
    const AbilityBag* bag = GetBag();
    // m_activated keeps an order that never reached its start step from stopping an instance it
    // has nothing to do with. The weapons are switched back on outside this test, so that also
    // happens when there is nothing to stop.
    if (m_activated && GetEntity().IsAliveAndSpawned() && IsAbilityRunning())
    {
        AbilityContainer* container = GetAbilityContainer();
        if (Ability* instance =
                container != nullptr ? container->FindAbility(m_order.ability) : nullptr)
        {
            instance->Stop(true, false);
        }
    }
    m_playerToCredit = 0;
    if (bag != nullptr && bag->disableCombat)
    {
        SetWeaponsActive(true);
    }
}

int32_t StateAbility::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* move = ExtensionCast<StateMove*>(QIState(ESID_Move));
            const AbilityBag* bag = GetBag();
            if (move == nullptr || bag == nullptr)
            {
                return NextAfterMove();
            }
            const Math::Vector3f from = GetEntity().GetPosition();
            const Math::Vector3f to = m_order.primary[0].GetPosition();
            const float distance = Numbrel::Sqrt(Math::LengthSq(to - from));
            // finalCloseInDistance is the length of the walk, not the gap left at its end: 13 away
            // with a value of 5 gives 5/13 of the way and ends 8 from the target. The min keeps
            // the step from passing the target, and the test for a distance above zero below
            // avoids dividing by zero.
            const float step = std::min(distance, bag->finalCloseInDistance);
            Target destination;
            destination.SetPosition(distance > 0.0f ? from + (to - from) * (step / distance)
                                                    : from);
            // The nested state takes its goal from a command, so one is built here in the name of
            // the entity's owner, even when another player gave the ability order.
            WorldCommand order(CMD_Move, WorldCommand::PT_Immediate, GetEntity().GetOwnerID());
            order.AddReceiver(WorldCommandReceiver::RT_Entity, GetEntity().GetID());
            if (PackMoveTarget(order, InitMoveTarget(destination)))
            {
                move->Enter(&order);
            }
            return NO_TRANSITION;
        }
        case SEV_News:
            // News without the done flag is ignored. The facing test runs now, from the place the
            // entity has reached, not from where it started.
            return event.done ? NextAfterMove() : NO_TRANSITION;
        case SEV_ExitRequested:
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateAbility::OnFace(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* move = ExtensionCast<StateMove*>(QIState(ESID_Move));
            if (move == nullptr)
            {
                // Without a StateMove the entity cannot be turned here, so the ability starts with
                // the facing it has.
                return STATE_ABILITY;
            }
            WorldCommand order(CMD_Face, WorldCommand::PT_Immediate, GetEntity().GetOwnerID());
            order.AddReceiver(WorldCommandReceiver::RT_Entity, GetEntity().GetID());
            if (PackMoveTarget(order, InitMoveTarget(FacingTarget())))
            {
                move->Enter(&order);
            }
            return NO_TRANSITION;
        }
        case SEV_News:
            return event.done ? STATE_ABILITY : NO_TRANSITION;
        case SEV_ExitRequested:
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateAbility::OnAbility(const Event& event)
{
    const AbilityBag* bag = GetBag();
    switch (event.type)
    {
        case SEV_Enter:
        {
            // The return from STATE_FACE enters this state again. With m_activated already set
            // nothing is started twice, and the weapons stay as the first entry left them.
            if (m_activated || bag == nullptr)
            {
                return NO_TRANSITION;
            }
            const Squad* squad = GetEntitySquad(GetEntity());
            if (squad != nullptr)
            {
                // Marked before the status test below, so the squad is marked even when this
                // member finds the ability already started.
                MarkSquadAbilityStarted(*squad);
            }
            AbilityContainer* container = GetAbilityContainer();
            const Ability* instance =
                container != nullptr ? container->FindAbility(m_order.ability) : nullptr;
            // No instance yet, or one that is ready, allows the activation. With a container
            // shared by the squad, this keeps a member from activating the ability again while its
            // instance is not ready.
            if (container != nullptr &&
                (instance == nullptr || instance->GetStatus() == AbilityContainer::kReady))
            {
                const Player* credit = g_World != nullptr && m_playerToCredit != 0
                                           ? g_World->GetPlayerFromID(m_playerToCredit)
                                           : nullptr;
                if (m_order.directional)
                {
                    container->ActivateAbilityWithDirections(m_order.ability, m_order.primary,
                                                             m_order.secondary, m_order.skipCost,
                                                             credit);
                }
                else
                {
                    container->ActivateAbility(m_order.ability, m_order.primary, m_order.skipCost,
                                               credit);
                }
            }
            // Runs whether or not the activation above took place, so members that found the
            // shared ability busy hold their fire too. CancelAbility or the exit request undoes
            // it.
            if (bag->disableCombat)
            {
                SetWeaponsActive(false);
            }
            // Says that the start step is done, not that the ability really started.
            m_activated = true;
            return NO_TRANSITION;
        }
        case SEV_ExitRequested:
            if (bag != nullptr && bag->disableCombat)
            {
                SetWeaponsActive(true);
            }
            return END_STATE;
        // A finished ability does not end the state here; an update ends it once an exit has been
        // requested. While the ability runs, a target that has left the allowed facing sends the
        // entity to STATE_FACE and back.
        case SEV_Update:
            if (IsExitRequested())
            {
                return END_STATE;
            }
            if (bag != nullptr && IsAbilityRunning() &&
                AbilityNeedsFacing(GetEntity(), *bag, m_order.primary[0]) && CanMoveOrTurn())
            {
                return STATE_FACE;
            }
            return NO_TRANSITION;
        case SEV_Exit:
            // Going to STATE_FACE also raises this event. The ability must go on during the turn,
            // so it is cancelled just when the state ends or an exit was requested.
            if (event.nextState == END_STATE || IsExitRequested())
            {
                CancelAbility();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

std::vector<uint8_t> StateAbility::SaveMembers() const
{
    // An inactive state saves an empty record, which RestoreMembers accepts as success and leaves
    // the members alone.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // The ability is stored by its group ID, 0 for none, since a pointer would mean
            // nothing after loading. The order of the transfers is the record's format and must
            // match RestoreMembers.
            const uint32_t ability = m_order.ability != nullptr ? m_order.ability->GetID() : 0;
            stream.Transfer(ability);
            for (const Target& target : m_order.primary)
            {
                stream.Transfer(target);
            }
            for (const Target& target : m_order.secondary)
            {
                stream.Transfer(target);
            }
            stream.Transfer(m_order.directional, m_order.useFlag, m_order.skipCost,
                            m_order.checkOwnership, m_playerToCredit, m_activated, m_canEvacuate);
        });
}

bool StateAbility::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // Everything is read into locals first, so a record that fails to read or names an unknown
    // ability leaves the members as they were.
    uint32_t ability = 0;
    AbilityOrder order;
    uint32_t credit = 0;
    bool activated = false;
    bool canEvacuate = false;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    bool known = true;
    const bool read = savedmembers::ReadRecord(
        bytes, "entity ability state",
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(ability);
            for (Target& target : order.primary)
            {
                stream.Transfer(target);
            }
            for (Target& target : order.secondary)
            {
                stream.Transfer(target);
            }
            stream.Transfer(order.directional, order.useFlag, order.skipCost, order.checkOwnership,
                            credit, activated, canEvacuate);
        },
        [&]
        {
            order.ability = groups != nullptr ? groups->GetGroup(BGT_Ability, ability) : nullptr;
            // The ID must lead to a group that has an ability bag, as the handlers take their
            // settings from it. Otherwise nothing is assigned and the restore returns false.
            known = order.ability != nullptr && RequireAbilityBag(*order.ability) != nullptr;
            if (known)
            {
                m_order = order;
                m_playerToCredit = credit;
                m_activated = activated;
                m_canEvacuate = canEvacuate;
            }
        });
    return read && known;
}

void StateAbility::AppendDebugString(std::string& text) const
{
    ModEntityState::AppendDebugString(text);
    if (m_order.ability == nullptr)
    {
        text += " Name(no-ability)";
    }
    else
    {
        text += db::Format(" Name(%s)", m_order.ability->GetFilename().c_str());
        // Also says "no" during the move and the turn, since IsAbilityRunning counts those as
        // running.
        text += db::Format(" Done(%s)", IsAbilityRunning() ? "no" : "yes");
    }
    switch (GetCurrentState())
    {
        case STATE_MOVE:
            text += " [DoMovement]\n";
            break;
        case STATE_FACE:
            text += " [DoFacing]\n";
            break;
        default:
            text += " [DoAbility]\n";
            break;
    }
}

void StateAbility::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up once, on the first call, and kept for later ones.
    static const Dictionary::Key s_ability = Key("Ability ID");
    static const Dictionary::Key s_directional = Key("Directional");
    static const Dictionary::Key s_skip = Key("SkipCost");
    static const Dictionary::Key s_activated = Key("AbilityActivated");
    static const Dictionary::Key s_evacuate = Key("CanEvacuate");
    static const Dictionary::Key s_player = Key("Player ID");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    // Both target lists are hashed for any order, directional or not. The order of the values is
    // part of the checksum, so a change here changes the token.
    for (size_t i = 0; i < AbilityOrder::kTargets; ++i)
    {
        m_order.primary[i].GetSyncToken(block);
        m_order.secondary[i].GetSyncToken(block);
    }
    // The ability enters by its ID, because the address of its group can differ between machines.
    AddCRCValues(block,
                 CRCField{s_ability, m_order.ability != nullptr ? m_order.ability->GetID() : 0u},
                 CRCField{s_directional, m_order.directional}, CRCField{s_skip, m_order.skipCost},
                 CRCField{s_activated, m_activated}, CRCField{s_evacuate, m_canEvacuate},
                 CRCField{s_player, m_playerToCredit});
    PopCRCSection(block);
}

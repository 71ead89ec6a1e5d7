/*
 * Runs an entity's melee fight as a state machine with four internal states: attacking, a paired
 * sync kill, a special attack, and waiting with no target. A melee order supplies the opponent,
 * and Begin starts the attack state. Requests for sync kills and special attacks only store
 * members and suspend combat; the attack state's next update sees them and switches over. Both of
 * those states fall back to the no-target state, which waits until an exit is requested. Each exit
 * handler undoes what its own state set up, and on the way to END_STATE it also calls
 * ReleaseOnEnd, which clears what the fight left behind.
 */
#include "game/gamemod/simulation/states/statemelee.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/syncdeathext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintkeys.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/synckillextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
// Both counters go up when a kill or special attack starts, not when it completes. They belong to
// the whole program rather than to one entity, and SaveMembers does not write them.
uint32_t g_syncKills = 0;
uint32_t g_specialAttacks = 0;

// The opponent of a melee order: an entity named by kind-1 data, else null.
Entity* OrderedOpponent(const WorldCommand& command)
{
    Target target;
    // The command ID is tested first, so the target is unpacked only from melee orders.
    if (command.GetCommandID() != CMD_MeleeAttack || !UnpackCommandSingleTarget(command, target) ||
        target.GetKind() != Target::TK_Entity)
    {
        return nullptr;
    }
    return target.GetEntity();
}

AnimatorDispatch& Animator()
{
    return AnimatorDispatch::Instance();
}

// The times of sync kills and special attacks are kept in simulation ticks. The animator and the
// debug text want seconds, so values pass through here on their way out.
float Seconds(int32_t ticks)
{
    return TicksToSeconds()(ticks);
}

// The angle between the ground direction and the entity's heading, 0 for a direction too short
// to tell.
// The angle between two ground directions; 0 when either is (nearly) zero.
float AngleBetween(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float lengthA = Numbrel::Sqrt(a.x * a.x + a.y * a.y);
    const float lengthB = Numbrel::Sqrt(b.x * b.x + b.y * b.y);
    if (lengthA < 1e-6f || lengthB < 1e-6f)
    {
        return 0.0f;
    }
    float cosine = (a.x * b.x + a.y * b.y) / (lengthA * lengthB);
    // Rounding can push the quotient slightly past 1 for parallel vectors, and arc cosine is
    // undefined there, so it is clamped first. For example (1, 0) and (0, 1) give cosine 0 and an
    // angle of about 1.57 radians.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    return Numbrel::Acos(cosine);
}

float FacingError(const Entity& entity, const Math::Vector2f& direction)
{
    const Math::Vector3f& heading = entity.GetHeading();
    return AngleBetween(direction, {heading.x, heading.z});
}

// Ground vectors drop the height: the result's y holds the world z difference. It is not
// normalized, and it is zero when both entities stand on the same ground point.
Math::Vector2f GroundDirection(const Entity& from, const Entity& to)
{
    return {to.GetPosition().x - from.GetPosition().x, to.GetPosition().z - from.GetPosition().z};
}

// The entity's transform from its position and heading (it keeps no tilt).
Math::Matrix43f EntityTransform(const Entity& entity)
{
    Math::Vector3f z = entity.GetHeading();
    z.y = 0.0f;
    const float length = Numbrel::Sqrt(z.x * z.x + z.z * z.z);
    // A heading with almost no ground part cannot be normalized, so the entity is then taken to
    // face along +z, which gives an identity rotation.
    z = length > 1e-6f ? Math::Vector3f{z.x / length, 0.0f, z.z / length}
                       : Math::Vector3f{0.0f, 0.0f, 1.0f};
    Math::Matrix43f m;
    // The x row is the cross product of up and forward, which keeps the three axes perpendicular
    // and of unit length. Heading (1, 0, 0) gives x row (0, 0, -1), and heading (0, 0, 1) gives
    // (1, 0, 0).
    m.SetRow(0, {z.z, 0.0f, -z.x});
    m.SetRow(1, {0.0f, 1.0f, 0.0f});
    m.SetRow(2, z);
    m.SetRow(3, entity.GetPosition());
    return m;
}

// Looks up a marker on the entity's blueprint and returns a pointer into the blueprint's own data,
// or null when the blueprint, its marker info or the name is missing.
const MarkerRecord* FindMarker(const Entity& entity, dca::Key marker)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const MarkerExtInfo* info = blueprint != nullptr ? QueryMarkerExtInfo(*blueprint) : nullptr;
    if (info == nullptr || marker == dca::Key::INVALID)
    {
        return nullptr;
    }
    // The wanted key and the record names come from two different string tables, so their numbers
    // cannot be compared; both are turned into text first. Sync kill markers are searched before
    // the others and so win when a name is in both lists.
    const char* wanted = dca::GetString(marker);
    for (const auto* list : {&info->syncKillMarkers, &info->otherMarkers})
    {
        for (const MarkerRecord& record : *list)
        {
            const char* name = Dictionary::Instance().GetString(record.name);
            if (wanted != nullptr && name != nullptr && std::string_view(wanted) == name)
            {
                return &record;
            }
        }
    }
    return nullptr;
}

// Null when the entity has no controller or the controller offers no health extension; callers
// here test the result before using it.
HealthExt* HealthOf(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health))
                                 : nullptr;
}
}  // namespace

StateMelee::StateMelee(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateMelee")
{
    // Every internal state has one handler, which receives its enter, update and exit events alike
    // and answers with the next state or NO_TRANSITION.
    AddInternalState(
        STATE_ATTACK, 0, IK_Plain, [this](const Event& event) { return OnAttack(event); },
        "STATE_ATTACK");
    AddInternalState(
        STATE_SYNCKILL, 0, IK_Plain, [this](const Event& event) { return OnSyncKill(event); },
        "STATE_SYNCKILL");
    AddInternalState(
        STATE_SPECIAL, 0, IK_Plain, [this](const Event& event) { return OnSpecial(event); },
        "STATE_SPECIAL");
    AddInternalState(
        STATE_NOTARGET, 0, IK_Plain, [this](const Event& event) { return OnNoTarget(event); },
        "STATE_NOTARGET");
}

std::unique_ptr<BaseState> StateMelee::Create(EntityController& controller)
{
    return std::make_unique<StateMelee>(controller);
}

// The controller may hold a melee state that is not running, so IsActive is tested as well.
// Requests from outside reach the state only through this check and thus cannot leave members set
// on an idle state.
StateMelee* StateMelee::OfRunning(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    auto* state =
        controller != nullptr ? ExtensionCast<StateMelee*>(controller->QIState(kStateID)) : nullptr;
    return state != nullptr && state->IsActive() ? state : nullptr;
}

// The current simulation tick, or 0 without a world. All start times in this state are taken from
// here, so elapsed times are differences of ticks.
int32_t StateMelee::Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

CombatExt* StateMelee::Combat() const
{
    return CombatExt::Of(GetEntity());
}

void StateMelee::SuspendCombat() const
{
    if (CombatExt* combat = Combat())
    {
        combat->Suspend();
    }
}

void StateMelee::ResumeCombat() const
{
    if (CombatExt* combat = Combat())
    {
        combat->Resume();
    }
}

void StateMelee::FaceTowards(const Entity& other) const
{
    if (EntityDynamics* dynamics = GetEntityController().GetDynamics())
    {
        const Math::Vector2f direction = GroundDirection(GetEntity(), other);
        // Two entities on the same ground point give no direction to turn to, so the current
        // facing is left as it is.
        if (direction.x != 0.0f || direction.y != 0.0f)
        {
            dynamics->RequestEntityFacing(direction);
        }
    }
}

// The victim is held by ID and looked up on each use, so one that has left the world yields null
// instead of a dangling pointer. ID 0 stands for no victim.
Entity* StateMelee::GetSyncKillVictim() const
{
    return m_syncKillEntityID != 0 && g_World != nullptr
               ? g_World->GetEntityFromID(m_syncKillEntityID)
               : nullptr;
}

// Commands

bool StateMelee::HandleCommand(const WorldCommand& command, bool queued)
{
    // Queued commands are left alone: they neither stop the fight nor change m_gotStop.
    if (queued)
    {
        return false;
    }
    // Any other command that is not queued sets this back to false, so the flag describes the
    // latest one only.
    m_gotStop = command.GetCommandID() == CMD_Stop;
    if (m_gotStop)
    {
        // The swing under way finishes first: the state ends itself once it has.
        RequestExit();
        GetEntityController().GetCommandQueue().Clear();
        return true;
    }
    // A repeated order against the current opponent counts as handled and the fight goes on
    // undisturbed. An order against someone else returns false. After OnNoTarget has reset
    // m_target, even an order against the former opponent no longer matches.
    const Entity* opponent = AcceptedOpponent(&command);
    return opponent != nullptr && opponent == m_target.GetEntity();
}

bool StateMelee::AcceptsCommand(const WorldCommand* command) const
{
    return AcceptedOpponent(command) != nullptr;
}

// Returns the opponent only if the entity has both the combat and melee extensions, the command is
// a melee attack, its player owns this entity, and it names an entity. Failing one of the first
// conditions returns null silently; a wrong player or a missing opponent is also traced.
Entity* StateMelee::AcceptedOpponent(const WorldCommand* command) const
{
    if (command == nullptr || Combat() == nullptr || MeleeExt::Of(GetEntity()) == nullptr ||
        command->GetCommandID() != CMD_MeleeAttack)
    {
        return nullptr;
    }
    Entity* opponent =
        command->GetPlayerID() == GetEntity().GetOwnerID() ? OrderedOpponent(*command) : nullptr;
    if (opponent == nullptr)
    {
        dbTracef("MOD -- Entity %" PRIu32 " refuses a melee order of player %" PRIu32,
                 GetEntity().GetID(), command->GetPlayerID());
    }
    return opponent;
}

// Takes over the opponent and its squad from the order. Without a usable order the target stays
// empty, and OnAttack then moves straight on to STATE_NOTARGET. Pending kill or special requests
// are not touched here, because ReleaseOnEnd cleared them when the previous fight ended.
int32_t StateMelee::Begin(const WorldCommand* command)
{
    m_target.Reset();
    m_targetSquadID = 0;
    if (Entity* opponent = command != nullptr ? OrderedOpponent(*command) : nullptr)
    {
        m_target.SetEntity(*opponent);
        const Squad* squad =
            g_World != nullptr ? g_World->GetSquadFromID(opponent->GetSquadID()) : nullptr;
        // The squad is stored by ID, with 0 for an opponent whose squad cannot be found.
        m_targetSquadID = squad != nullptr ? squad->GetID() : 0;
    }
    m_gotStop = false;
    return STATE_ATTACK;
}

// The weapon's requests

namespace
{
// The weapon bags on the entity's hardpoints, in hardpoint order.
std::vector<const WeaponBag*> WeaponBagsOf(const Entity& entity)
{
    std::vector<const WeaponBag*> bags;
    const CombatExt* combat = CombatExt::Of(entity);
    for (size_t i = 0; combat != nullptr && i < combat->GetHardpointCount(); ++i)
    {
        const WeaponHardPoint* hardpoint = combat->FindHardpoint(static_cast<int32_t>(i));
        const Weapon* weapon = hardpoint != nullptr ? hardpoint->GetCurrentWeapon() : nullptr;
        // Hardpoints without a weapon or bag are skipped, so a position in the result is not a
        // hardpoint number: if hardpoint 0 is empty and hardpoint 1 is armed, the bag of hardpoint
        // 1 has position 0. SaveMembers and RestoreMembers both count this way.
        if (weapon != nullptr && weapon->GetWeaponBag() != nullptr)
        {
            bags.push_back(weapon->GetWeaponBag());
        }
    }
    return bags;
}

// The sync kill of that id among the bags' lists, then the entity's own.
const SyncKillInfo* FindSyncKill(const Entity& entity, int32_t id)
{
    const auto find = [id](const SyncKillList& list) -> const SyncKillInfo*
    {
        for (const SyncKillInfo& kind : list)
        {
            if (kind.id == id)
            {
                return &kind;
            }
        }
        return nullptr;
    };
    // The first match wins, so a weapon's sync kill hides one with the same id on the entity's
    // blueprint. The result points into the list that holds it and is not a copy.
    for (const WeaponBag* bag : WeaponBagsOf(entity))
    {
        if (const SyncKillInfo* kind = find(bag->syncKills))
        {
            return kind;
        }
    }
    const SyncKillExtInfo* own =
        entity.GetBlueprint() != nullptr ? Query<SyncKillExtInfo>(*entity.GetBlueprint()) : nullptr;
    return own != nullptr ? find(own->synckillTypes) : nullptr;
}
}  // namespace

std::vector<uint8_t> StateMelee::SaveMembers() const
{
    // An inactive state has nothing to keep and saves as an empty record.
    if (!IsActive())
    {
        return {};
    }
    // The special attack's weapon as its place among the hardpoints' bags (-1 none).
    int32_t source = -1;
    const std::vector<const WeaponBag*> bags = WeaponBagsOf(GetEntity());
    for (size_t i = 0; i < bags.size(); ++i)
    {
        if (bags[i] == m_specialSource)
        {
            source = static_cast<int32_t>(i);
        }
    }
    // Pointers mean nothing in a saved record, so the sync kill is written as its id, with 0 for
    // none. RestoreMembers finds it again through FindSyncKill.
    const int32_t syncKill = m_syncKillType != nullptr ? m_syncKillType->id : 0;
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // The order and types of these fields are the record's format. RestoreMembers reads
            // the same list in the same order, so a change here has to be made there too.
            stream.Transfer(m_target, m_targetSquadID, m_timer, m_syncKillEntityID, m_syncKillStart,
                            syncKill, m_specialStart, source, m_specialIndex, m_gotStop,
                            m_requestTick);
        });
}

bool StateMelee::RestoreMembers(std::span<const uint8_t> bytes)
{
    // The record is read into locals, and the members are assigned only in the last callback, so
    // the reading callback itself never leaves the state half changed.
    Target target;
    uint32_t targetSquad = 0;
    uint32_t timer = 0;
    uint32_t syncKillEntity = 0;
    int32_t syncKillStart = 0;
    int32_t syncKill = 0;
    int32_t specialStart = 0;
    int32_t source = -1;
    int32_t specialIndex = -1;
    bool gotStop = false;
    int32_t requestTick = 0;
    return savedmembers::ReadRecord(
        bytes, "melee state",
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(target, targetSquad, timer, syncKillEntity, syncKillStart, syncKill,
                            specialStart, source, specialIndex, gotStop, requestTick);
            // Rejects values SaveMembers cannot have meant: a sync kill id outside 0 to kMaxID, or
            // an index below -1, the mark for none.
            if (syncKill < 0 || syncKill > SyncKillInfo::kMaxID || source < -1 || specialIndex < -1)
            {
                stream.Fail();
            }
        },
        [&]
        {
            const Entity& owner = GetEntity();
            // The saved position is looked up in the weapons the entity has now. If it carries
            // fewer than before, the position may lie past the end and the bag becomes null.
            const std::vector<const WeaponBag*> bags = WeaponBagsOf(owner);
            const WeaponBag* bag =
                source >= 0 && static_cast<size_t>(source) < bags.size() ? bags[source] : nullptr;
            m_target = target;
            m_targetSquadID = targetSquad;
            m_timer = timer;
            m_syncKillEntityID = syncKillEntity;
            m_syncKillStart = syncKillStart;
            m_syncKillType = syncKill != 0 ? FindSyncKill(owner, syncKill) : nullptr;
            m_specialStart = specialStart;
            m_specialSource = bag;
            // The index is kept only if the bag still has that attack: with two special attacks, 0
            // and 1 survive while 2 becomes -1. UpdateAttack and OnSpecial then see no valid
            // special attack.
            m_specialIndex = bag != nullptr && specialIndex >= 0 &&
                                     static_cast<size_t>(specialIndex) < bag->specialAttacks.size()
                                 ? specialIndex
                                 : -1;
            m_gotStop = gotStop;
            m_requestTick = requestTick;
            if ((syncKill != 0 && m_syncKillType == nullptr) ||
                (source >= 0 && m_specialSource == nullptr))
            {
                dbTracef(
                    "SIM -- Entity %u: a saved sync kill or special attack is no longer "
                    "among its weapons; dropped",
                    owner.GetID());
            }
        });
}

// Stores the request and suspends combat; the kill itself begins when UpdateAttack next runs and
// switches to STATE_SYNCKILL. A newer request replaces one that is still stored, and the trace
// shows the tick of the older one. Only the address of kind is kept, so it must stay alive until
// the kill is over.
void StateMelee::RequestSyncKill(Entity& victim, const SyncKillInfo& kind)
{
    const int32_t now = Now();
    if (m_syncKillType != nullptr)
    {
        dbTracef("DoSyncKill: Failed synckill request @ %d ; time: %d", m_requestTick, now);
    }
    m_requestTick = now;
    m_syncKillType = &kind;
    m_syncKillEntityID = victim.GetID();
    SuspendCombat();
}

// Stores the request for UpdateAttack in the same way. The bag is kept by address and must outlive
// the attack; the index is not checked here, as StartSpecialAttack has done that.
void StateMelee::RequestSpecialAttack(const WeaponBag& source, int32_t index)
{
    m_specialSource = &source;
    m_specialIndex = index;
    SuspendCombat();
}

// Returns true once the request is stored, which does not yet mean that the kill has begun. It
// fails only when the attacker has no running melee state.
bool StateMelee::DoSyncKill(Entity& attacker, Entity& victim, const SyncKillInfo& kind)
{
    StateMelee* state = OfRunning(attacker);
    if (state == nullptr)
    {
        dbTracef("DoSyncKill: Failed synckill request @ %d ; time: %d", 0, Now());
        return false;
    }
    state->RequestSyncKill(victim, kind);
    return true;
}

bool StateMelee::StartSpecialAttack(Entity& attacker, int32_t index,
                                    const PropertyBagGroup* weaponBlueprint)
{
    StateMelee* state = OfRunning(attacker);
    const WeaponBag* bag = GetWeaponBagOrNull(weaponBlueprint);
    // The index must name an entry of the bag's list: with three special attacks, 0 to 2 pass,
    // while -1 and 3 are refused. The sign is tested before the cast, which would turn a negative
    // index into a huge one.
    if (state == nullptr || bag == nullptr || index < 0 ||
        static_cast<size_t>(index) >= bag->specialAttacks.size())
    {
        return false;
    }
    state->RequestSpecialAttack(*bag, index);
    return true;
}

// STATE_ATTACK

int32_t StateMelee::OnAttack(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            Entity* opponent = m_target.GetEntity();
            if (opponent == nullptr)
            {
                return STATE_NOTARGET;
            }
            if (CombatExt* combat = Combat())
            {
                Target aimed;
                aimed.SetEntity(*opponent);
                // The target is set only if it differs, so entering the state does not issue the
                // same target to combat a second time.
                if (!(combat->GetPrimaryTarget() == aimed))
                {
                    combat->SetTarget(aimed, false, false);
                }
                if (!combat->IsMeleeMode())
                {
                    combat->SetMeleeMode(true);
                }
            }
            const PropertyBagGroup* blueprint = opponent->GetBlueprint();
            const MeleeExtInfo* info =
                blueprint != nullptr ? QueryMeleeExtInfo(*blueprint) : nullptr;
            const char* size = info != nullptr && info->meleeBaseSizeKey != dca::Key::INVALID
                                   ? dca::GetString(info->meleeBaseSizeKey)
                                   : nullptr;
            // The size comes from the opponent's blueprint but goes to this entity's animator, so
            // the attacker's animation can suit whom it is fighting. Opponents without a size
            // count as "large".
            Animator().SetTextVariable(GetEntity().GetID(), "melee_base_size",
                                       size != nullptr ? size : "large");
            FaceTowards(*opponent);
            return NO_TRANSITION;
        }
        case SEV_Update:
            return UpdateAttack();
        case SEV_Exit:
            if (CombatExt* combat = Combat(); combat != nullptr && combat->IsMeleeMode())
            {
                // Weapons are stopped only when the whole fight ends; a change to a sync kill or
                // special attack just drops melee mode. ReleaseOnEnd below restores the stopped
                // weapons, so it has to run after this.
                if (event.nextState == END_STATE)
                {
                    combat->StopMeleeWeapons();
                }
                combat->SetMeleeMode(false);
            }
            if (event.nextState == END_STATE)
            {
                ReleaseOnEnd();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// The order of the checks sets the priority: a sync kill comes before a special attack, and both
// come before a requested exit. A kill requested in the same tick as a Stop therefore still plays,
// and the exit is honoured later in STATE_NOTARGET.
int32_t StateMelee::UpdateAttack()
{
    if (GetSyncKillVictim() != nullptr && m_syncKillType != nullptr)
    {
        return STATE_SYNCKILL;
    }
    if (m_syncKillType != nullptr)
    {
        dbTracef("AttackState: Failed synckill request @ %d ; time: %d", m_requestTick, Now());
    }
    if (m_specialIndex >= 0 && m_specialSource != nullptr)
    {
        return STATE_SPECIAL;
    }
    CombatExt* combat = Combat();
    if (IsExitRequested())
    {
        if (combat == nullptr)
        {
            return END_STATE;
        }
        combat->StopMeleeWeapons();
        // After a Stop the state waits for the swing under way: it answers NO_TRANSITION on each
        // update until no melee weapon is swinging. An exit requested for another reason ends the
        // state at once.
        return !m_gotStop || !combat->IsAnyMeleeWeaponSwinging() ? END_STATE : NO_TRANSITION;
    }
    const Entity* opponent = m_target.GetEntity();
    Target aimed;
    if (opponent != nullptr)
    {
        aimed.SetEntity(*opponent);
    }
    // The fight goes on only while combat still aims at the ordered opponent and that opponent can
    // be meleed.
    if (opponent != nullptr && combat != nullptr && combat->GetPrimaryTarget() == aimed &&
        CanMeleeTarget(opponent, &GetEntity()) == MT_CanMelee)
    {
        KeepFacing(*opponent);
        return NO_TRANSITION;
    }
    // With the opponent lost, the state still lets a running melee animation finish before it
    // gives up the target.
    if (combat == nullptr || !combat->IsAnimatingMelee())
    {
        return STATE_NOTARGET;
    }
    return NO_TRANSITION;
}

// Asks for a new facing only when the opponent has moved out of tolerance, so small shifts do not
// cause a turn request on every update. The tolerance depends on whether the entity is following a
// path or standing. On a path without a facing goal, the request is always made.
void StateMelee::KeepFacing(const Entity& opponent) const
{
    const Math::Vector2f direction = GroundDirection(GetEntity(), opponent);
    const EntityDynamics* dynamics = GetEntityController().GetDynamics();
    if (dynamics != nullptr && dynamics->IsFollowingPath())
    {
        // On the way: where the dynamics are turning it counts, not where it faces yet.
        Math::Vector2f goal;
        if (dynamics->GetFacingGoal(goal) &&
            !(AngleBetween(goal, direction) > kMovingFacingTolerance))
        {
            return;
        }
    }
    else if (!(FacingError(GetEntity(), direction) > kFacingTolerance))
    {
        return;
    }
    FaceTowards(opponent);
}

// STATE_SPECIAL

int32_t StateMelee::OnSpecial(const Event& event)
{
    // Checked anew on each event, since the bag or index may be missing, for example after a
    // restore. Every use of the attack entry below depends on this test.
    const WeaponBag* source = SpecialSource();
    const bool valid = source != nullptr && m_specialIndex >= 0 &&
                       static_cast<size_t>(m_specialIndex) < source->specialAttacks.size();
    switch (event.type)
    {
        case SEV_Enter:
        {
            m_specialStart = Now();
            if (!valid)
            {
                return STATE_NOTARGET;
            }
            ++g_specialAttacks;
            const WeaponBag::SpecialAttack& attack =
                source->specialAttacks[static_cast<size_t>(m_specialIndex)];
            const char* key = dca::GetString(attack.name);
            Animator().SetTextVariable(GetEntity().GetID(), "special_attack",
                                       key != nullptr ? key : "");
            // Raises the posture decision delay by the attack's length in ticks. A duration of
            // zero or less is left out, as it would become a huge number in the unsigned cast.
            if (auto* posture = ExtensionCast<PostureExt*>(GetEntityController().QI(EXTID_Posture));
                posture != nullptr && attack.duration > 0)
            {
                posture->RaiseDecisionDelay(static_cast<uint32_t>(attack.duration));
            }
            return NO_TRANSITION;
        }
        case SEV_Update:
        {
            const int32_t duration =
                valid ? source->specialAttacks[static_cast<size_t>(m_specialIndex)].duration : 0;
            // A special attack begun at tick 100 with duration 16 ends on the first update at tick
            // 116 or later. If the attack is no longer valid, the duration counts as 0 and the
            // state leaves at once.
            return Now() >= m_specialStart + duration ? STATE_NOTARGET : NO_TRANSITION;
        }
        case SEV_Exit:
            Animator().SetTextVariable(GetEntity().GetID(), "special_attack", "");
            // Without this reset UpdateAttack would find the old request and start the same attack
            // again.
            m_specialIndex = -1;
            m_specialSource = nullptr;
            m_specialStart = 0;
            ResumeCombat();
            if (event.nextState == END_STATE)
            {
                ReleaseOnEnd();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// STATE_NOTARGET

int32_t StateMelee::OnNoTarget(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // Forgetting the opponent here means the state cannot resume the fight by itself; it
            // sits idle until an exit is requested.
            m_target.Reset();
            return NO_TRANSITION;
        case SEV_Update:
            return IsExitRequested() ? END_STATE : NO_TRANSITION;
        case SEV_Exit:
            if (event.nextState == END_STATE)
            {
                ReleaseOnEnd();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Shared by the exit handlers of all four states when the next state is END_STATE. The mode check
// is needed because OnAttack has already switched melee mode off when the fight ends from there.
// The target is left set; Begin resets it for the next fight.
void StateMelee::ReleaseOnEnd()
{
    if (CombatExt* combat = Combat())
    {
        if (combat->IsMeleeMode())
        {
            combat->SetMeleeMode(false);
        }
        combat->RestoreStoppedMeleeWeapons();
    }
    // Nothing of this fight outlives it: a later fight saves as one begun in a fresh program.
    m_syncKillEntityID = 0;
    m_syncKillType = nullptr;
    m_syncKillStart = 0;
    m_requestTick = 0;
    m_specialIndex = -1;
    m_specialSource = nullptr;
    m_specialStart = 0;
    ResumeCombat();
}

// STATE_SYNCKILL

int32_t StateMelee::OnSyncKill(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // StartSyncKill dereferences the type without a check, so a missing one has to be
            // caught here.
            if (m_syncKillType == nullptr)
            {
                return STATE_NOTARGET;
            }
            StartSyncKill();
            return NO_TRANSITION;
        case SEV_Update:
            return StepSyncKill();
        case SEV_Exit:
            EndSyncKill();
            if (event.nextState == END_STATE)
            {
                ReleaseOnEnd();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Sets up the whole kill in one go: health, animator variables and actions, physics hold and the
// kill's own action list. StepSyncKill then follows the timeline from m_syncKillStart, and
// EndSyncKill takes the setup back.
void StateMelee::StartSyncKill()
{
    const SyncKillInfo& kind = *m_syncKillType;
    Entity& attacker = GetEntity();
    Entity* victim = GetSyncKillVictim();
    ++g_syncKills;
    SuspendCombat();
    if (GameEventSys* events = GameEventSys::Instance(); events != nullptr && victim != nullptr)
    {
        const Player* owner =
            g_World != nullptr ? g_World->GetPlayerFromID(victim->GetOwnerID()) : nullptr;
        events->SendEvent(EntityGameEvent(GameEventSys::GE_EntitySyncKillBegin, owner,
                                          victim->GetID(), attacker.GetID()));
    }
    if (victim != nullptr && victim->GetController() != nullptr)
    {
        if (HealthExt* health = HealthOf(*victim))
        {
            health->SetLastAttacker(&attacker);
            health->SetSyncKillRunning(true);
            // The extra tick matches StepSyncKill, which leaves once the elapsed time exceeds
            // totalTime: for a total of 40 that is at 41. The extension is set before Kill, so it
            // is already in place when the victim dies.
            health->ExtendDeathSeconds(kind.totalTime + 1);
            // The victim dies at the start of the kill, not at its end, and the animations play on
            // a dead entity. One that is already dead, unconscious or invincible to team weapons
            // gets no Kill call but still goes through the rest.
            if (victim->IsAliveAndSpawned() && !IsEntityUnconscious(victim) &&
                !IsEntityInvincibleToTeamWeapons(victim))
            {
                health->Kill(0, &attacker, nullptr, false, false);
            }
        }
    }
    // Set before the early return, so a kill without a victim still runs its full time and ends
    // normally.
    m_syncKillStart = Now();
    if (victim == nullptr)
    {
        return;
    }
    FaceTowards(*victim);
    const uint32_t self = attacker.GetID();
    const uint32_t other = victim->GetID();
    // The kind's id indexes a table of blueprint keys. Attacker and victim get the same text,
    // which lets both animators pick matching halves of the kill.
    const char* id = dca::GetString(GetBlueprintKeys().syncKillIds[static_cast<size_t>(kind.id)]);
    Animator().SetTextVariable(self, "synckill_id", id != nullptr ? id : "");
    Animator().SetTextVariable(other, "synckill_id", id != nullptr ? id : "");
    Animator().SetTextVariable(self, "sync_kill_state", "sync_kill");
    Animator().SetTextVariable(self, "sync_kill_race", "off");
    // A victim that is to be attached first plays "sync_reaction"; StepSyncKill changes it to
    // "sync_death" one tick before attachTime. Without attaching it goes to "sync_death" right
    // away.
    Animator().SetTextVariable(other, "sync_kill_state",
                               kind.attachInsideKill ? "sync_reaction" : "sync_death");
    // The interpolate and attach actions below name "killer" as their target, so this variable is
    // set before they are started.
    Animator().SetActorVariable(other, "killer", self);
    const auto markerName = [](dca::Key key)
    {
        // A missing marker becomes an empty string, because the animator variables are given text
        // rather than null.
        const char* text = key != dca::Key::INVALID ? dca::GetString(key) : nullptr;
        return text != nullptr ? text : "";
    };
    if (kind.hasInterpolationMarker)
    {
        Animator().SetVariable(other, "interpolation_time", Seconds(kind.interpolationTime), false);
        Animator().SetTextVariable(other, "interpolation_target_name", "killer");
        Animator().SetTextVariable(other, "interpolation_target_marker",
                                   markerName(kind.interpolationMarker));
        Animator().SetTextVariable(other, "interpolate_type", "lerp");
        Animator().StartAction(other, "System\\sync_kill\\interpolate", 0, 0.0f, 0, 0);
    }
    if (kind.attachInsideKill)
    {
        Animator().SetTextVariable(other, "attach_self_marker",
                                   markerName(kind.attachMarkerVictim));
        Animator().SetTextVariable(other, "attach_target_name", "killer");
        Animator().SetTextVariable(other, "attach_target_marker", markerName(kind.attachMarker));
        Animator().StartAction(other, "System\\sync_kill\\attach", 0, Seconds(kind.attachTime), 0,
                               0);
        // These values replace the ones set for the first interpolation when the kill uses both,
        // so this block must stay after the first interpolate action has been started.
        Animator().SetVariable(other, "interpolation_time", kResyncSeconds, false);
        Animator().SetTextVariable(other, "interpolate_type", "resync");
        Animator().StartAction(other, "System\\sync_kill\\interpolate", 0, Seconds(kind.detachTime),
                               0, 0);
    }
    if (kind.hasThrowData)
    {
        // The victim stays where the kill puts it until it is thrown.
        if (SyncDeathExt* death = SyncDeathExt::Of(*victim))
        {
            death->BeginSyncDeath();
        }
    }
    // The separate ragdoll action is used only when the ragdoll begins during the kill, is not
    // powered, and the victim really dies instead of falling unconscious.
    if (kind.ragdollStartsInsideKill && !kind.poweredRagdoll && !IsEntityUnconsciousOnDeath(victim))
    {
        Animator().StartAction(other, "System\\sync_kill\\ragdoll_orphan", 0,
                               Seconds(kind.ragdollStart), 0, 0);
    }
    victim->SetEntityFlag(Entity::EF_InSyncKill);
    Target aimed;
    aimed.SetEntity(*victim);
    // The kind's own actions run last, with the attacker as owner and the victim as target, when
    // the flag, health and animator are already set up.
    ExecuteActionList(DefaultActionExecuteContext(), kind.actionsToRun,
                      ConstOwnerPointer(&attacker), aimed, 3);
}

// Plays the timeline by comparing elapsed ticks with exact moments, so it relies on one update per
// tick. With attachTime 10, detachTime 30 and totalTime 40, on a kill that attaches and throws,
// the victim switches to "sync_death" at 9, is placed at the throw marker at 29, is thrown at 30,
// and the state leaves at 41.
int32_t StateMelee::StepSyncKill()
{
    const SyncKillInfo* kind = m_syncKillType;
    if (kind == nullptr)
    {
        return STATE_NOTARGET;
    }
    Entity* victim = GetSyncKillVictim();
    // Tests for spawned rather than alive, because StartSyncKill has normally killed the victim
    // already. A victim whose ID no longer resolves does not end the kill; the time simply runs
    // out.
    if (victim != nullptr && !victim->HasEntityFlag(Entity::EF_Spawned))
    {
        return STATE_NOTARGET;
    }
    const int32_t elapsed = Now() - m_syncKillStart;
    if (victim != nullptr)
    {
        // Once the interpolation time is up, the simulation puts the victim exactly on the marker.
        // A time of 0 is left out.
        if (kind->hasInterpolationMarker && kind->interpolationTime > 0 &&
            elapsed == kind->interpolationTime)
        {
            AlignToMarker(*victim, kind->interpolationMarker, nullptr);
        }
        if (kind->attachInsideKill && elapsed == kind->attachTime - 1)
        {
            Animator().SetTextVariable(victim->GetID(), "sync_kill_state", "sync_death");
        }
        if (kind->attachInsideKill && kind->hasThrowData && elapsed == kind->detachTime - 1)
        {
            AlignToMarker(*victim, kind->throwMarker, nullptr);
        }
        if (kind->hasThrowData && elapsed == kind->detachTime)
        {
            ThrowVictim(*victim);
        }
    }
    return elapsed > kind->totalTime ? STATE_NOTARGET : NO_TRANSITION;
}

// Moves the victim to a marker of the attacker and, if asked, returns the marker's y axis in world
// space. With no such marker the victim stays where it is, the axis is straight up and the result
// is false.
bool StateMelee::AlignToMarker(Entity& victim, dca::Key marker, Math::Vector3f* axisY) const
{
    const MarkerRecord* record = FindMarker(GetEntity(), marker);
    if (record == nullptr)
    {
        if (axisY != nullptr)
        {
            *axisY = {0.0f, 1.0f, 0.0f};
        }
        return false;
    }
    const Math::Matrix43f local =
        Math::Matrix43FromQuaternion(record->orientation, record->position);
    // The marker in the attacker's frame, then the attacker's transform.
    const Math::Matrix43f placed = Math::Matrix43Multiply(EntityTransform(GetEntity()), local);
    victim.SetTransform(placed);
    if (axisY != nullptr)
    {
        *axisY = placed.Row(1);
    }
    return true;
}

// Throws the victim along the ground in the direction of the throw marker's y axis. Called only
// from StepSyncKill, which has checked m_syncKillType before it is dereferenced here.
void StateMelee::ThrowVictim(Entity& victim)
{
    const SyncKillInfo& kind = *m_syncKillType;
    Math::Vector3f axis{0.0f, 1.0f, 0.0f};
    AlignToMarker(victim, kind.throwMarker, &axis);
    axis.y = 0.0f;
    const float lengthSq = axis.x * axis.x + axis.z * axis.z;
    // Flattening (0, 0.8, 0.6) leaves (0, 0, 0.6), which is scaled back to (0, 0, 1), so a
    // flightDistance of 5 lands 5 units further along z. An axis that points almost straight up,
    // as when the marker is missing, is too short to scale and puts the destination at or near the
    // victim's own position.
    if (lengthSq >= 0.001f)
    {
        const float length = Numbrel::Sqrt(lengthSq);
        axis = {axis.x / length, 0.0f, axis.z / length};
    }
    // Read after AlignToMarker, which may just have moved the victim; the flight starts from the
    // new place.
    const Math::Vector3f from = victim.GetPosition();
    const float distance = kind.throwData.flightDistance;
    const Math::Vector3f destination{from.x + axis.x * distance, from.y,
                                     from.z + axis.z * distance};
    SyncDeathExt::StartSyncDeathKnockback(victim, destination, kind);
    Animator().SetTextVariable(victim.GetID(), "sync_kill_state", "off");
}

// Takes back the setup of StartSyncKill on both sides. The victim's part has to come first, since
// the lookup needs m_syncKillEntityID, which is cleared afterwards. The attacker's part runs even
// if the victim is gone.
void StateMelee::EndSyncKill()
{
    if (Entity* victim = GetSyncKillVictim())
    {
        if (HealthExt* health = HealthOf(*victim))
        {
            health->SetSyncKillRunning(false);
        }
        if (EntityController* controller = victim->GetController())
        {
            controller->SendModEvent(ModEvent(ModEvent_SyncKillFinished));
        }
        Animator().StartAction(victim->GetID(), "System\\sync_kill\\detach", 0, 0.0f, 0, 0);
        victim->ClearEntityFlag(Entity::EF_InSyncKill);
        // A victim the kill still holds (not thrown) is let go.
        if (SyncDeathExt* death = SyncDeathExt::Of(*victim))
        {
            death->EndSyncDeath();
        }
    }
    m_syncKillEntityID = 0;
    // Cleared so that UpdateAttack does not take the finished kill for a new request.
    m_syncKillType = nullptr;
    m_syncKillStart = 0;
    m_requestTick = 0;
    ResumeCombat();
    const uint32_t self = GetEntity().GetID();
    Animator().SetTextVariable(self, "sync_kill_state", "off");
    Animator().SetTextVariable(self, "melee_weapon_state", "idle");
    Animator().SetTextVariable(self, "sync_kill_race", "off");
}

// Sync token and debug text

void StateMelee::GetSyncToken(CRCBlock& block) const
{
    // The names are turned into dictionary keys once, on the first call, and reused for every
    // entity after that.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_squad = key("m_myTargetEntitySquad");
    static const Dictionary::Key s_victim = key("SyncKillEntity");
    static const Dictionary::Key s_killID = key("KillID");
    static const Dictionary::Key s_interpolate = key("KillInterpolateTime");
    static const Dictionary::Key s_release = key("KillReleaseTime");
    static const Dictionary::Key s_end = key("KillEndTime");
    static const Dictionary::Key s_timer = key("Timer");
    static const Dictionary::Key s_gotStop = key("GotStop");

    PushCRCSection(block, GetSectionKey());
    m_target.GetSyncToken(block);
    const Squad* squad = g_World != nullptr && m_targetSquadID != 0
                             ? g_World->GetSquadFromID(m_targetSquadID)
                             : nullptr;
    // A squad that no longer exists counts as 0, even though the member still holds its old ID.
    AddCRCValue(block, s_squad, squad != nullptr ? m_targetSquadID : 0u);
    // The kill's fields enter the checksum only while it is running, not while a request is
    // waiting. Times go in as absolute ticks: a start of 100 and an interpolation time of 5 give
    // 105.
    if (GetCurrentState() == STATE_SYNCKILL && m_syncKillType != nullptr)
    {
        AddCRCValues(block,
                     CRCField{s_victim, GetSyncKillVictim() != nullptr ? m_syncKillEntityID : 0u},
                     CRCField{s_killID, static_cast<uint32_t>(m_syncKillType->id)},
                     CRCField{s_interpolate, m_syncKillStart + m_syncKillType->interpolationTime},
                     CRCField{s_release, m_syncKillStart + m_syncKillType->detachTime},
                     CRCField{s_end, m_syncKillStart + m_syncKillType->totalTime});
    }
    AddCRCValues(block, CRCField{s_timer, m_timer}, CRCField{s_gotStop, m_gotStop});
    PopCRCSection(block);
}

// Adds one line for the running internal state to the base class text; STATE_NOTARGET adds
// nothing. The buffer is bounded by snprintf, so an overlong line would be cut short.
void StateMelee::AppendDebugString(std::string& text) const
{
    ModEntityState::AppendDebugString(text);
    char line[160];
    switch (GetCurrentState())
    {
        case STATE_ATTACK:
        {
            const MeleeExt* melee = MeleeExt::Of(GetEntity());
            std::snprintf(line, sizeof(line), "Melee: Attacking, A: %d\n",
                          melee != nullptr ? static_cast<int>(melee->GetAttackers().size()) : 0);
            text += line;
            break;
        }
        case STATE_SYNCKILL:
        {
            const Entity* victim = GetSyncKillVictim();
            const SyncKillInfo* kind = m_syncKillType;
            // The three times are absolute ticks for interpolation, release and end. Without a
            // kind, all three show the start tick.
            std::snprintf(line, sizeof(line), "Melee: SyncKill, Target: %d, Times: %d, %d, %d\n",
                          victim != nullptr ? static_cast<int>(victim->GetID()) : 0,
                          m_syncKillStart + (kind != nullptr ? kind->interpolationTime : 0),
                          m_syncKillStart + (kind != nullptr ? kind->detachTime : 0),
                          m_syncKillStart + (kind != nullptr ? kind->totalTime : 0));
            text += line;
            break;
        }
        case STATE_SPECIAL:
        {
            const WeaponBag* source = SpecialSource();
            int32_t left = 0;
            if (source != nullptr && m_specialIndex >= 0 &&
                static_cast<size_t>(m_specialIndex) < source->specialAttacks.size())
            {
                left = m_specialStart +
                       source->specialAttacks[static_cast<size_t>(m_specialIndex)].duration - Now();
            }
            // The remaining time is held at 0 or above, so an attack past its end, or one that is
            // no longer valid, shows 0.0 seconds.
            std::snprintf(line, sizeof(line), "Melee: Special Attack %d (%.1fs)",
                          static_cast<int>(m_specialIndex),
                          static_cast<double>(Seconds(left > 0 ? left : 0)));
            text += line;
            break;
        }
        default:
            break;
    }
}

// Also includes kills whose victim was already gone when they began, because StartSyncKill counts
// before it looks at the victim.
uint32_t StateMelee::GetSyncKillCount()
{
    return g_syncKills;
}

uint32_t StateMelee::GetSpecialAttackCount()
{
    return g_specialAttacks;
}

/*
 * Gives an AI squad its short reactions: running to cover, boarding a hold, leaving a danger zone,
 * repositioning, attacking a chosen entity, hitting back and going to a friend under attack. In
 * each tactic CanStart judges the squad, IsValidTarget judges a candidate where targets are used,
 * and a start method queues one command on the squad's tactic sender. IsDone then watches that
 * sender for the same command type, so the two must agree. State kept between calls is small: the
 * hold candidates, the vehicle's destination and the entity under forced attack. The rest is read
 * afresh from the simulation, which is why the methods test again for a squad that may be gone.
 */
#include "game/gamemod/ai/aitactics.h"

#include <memory>

#include <lua.hpp>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadassignment.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aitargetchoice.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/queries/combatrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playerbits.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/queries/squadtacticqueries.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
using SquadTactics = AITuningInfo::SquadTacticsInfo;

// The arrival values are the last argument of the AICommand_SquadMove each tactic queues.
constexpr float kCoverArrival = 5.0f;
constexpr float kVehicleArrival = 5.0f;
constexpr float kAvoidArrival = 2.0f;
constexpr float kHelpArrival = 1.0f;
constexpr int32_t kAvoidSearchRings = 3;
// The vehicle repositions at least this far (squared).
constexpr float kVehicleMinDistanceSqr = 3.0f;
// These three feed GetTacticWeaponReach: a fixed reach without a squad, a factor for squads with a
// setup weapon and an added margin for the others.
constexpr float kWeaponReachWithoutSquad = 20.0f;
constexpr float kSetupWeaponReachScale = 0.95f;
constexpr float kWeaponReachMargin = 20.0f;
// Combat behaviour mode in which the squad holds its ground.
constexpr int32_t kHoldGroundMode = 1;

// The result holds only the place, so an order given on it does not follow whatever stands there.
Target PositionTarget(const Math::Vector3f& position)
{
    Target target;
    target.SetPosition(position);
    return target;
}

// Not idle and some member's combat target is set.
bool HasLiveCombatTarget(const Squad& squad)
{
    // The idle test comes first, so an idle squad counts as free even if a member's combat
    // extension still has a target set.
    if (IsSquadIdle(&squad))
    {
        return false;
    }
    return AnySquadMember(&squad, false,
                          [](const Entity* member)
                          {
                              const CombatExt* combat = CombatExt::Of(*member);
                              return combat != nullptr && combat->GetTarget().IsSet();
                          });
}

// What retaliate and help ask before anything else: the squad can move on, some member can
// attack, it is not busy with a target of its own and sits in no hold.
bool IsFreeToReact(const Squad& squad)
{
    return !IsSquadStuckInMovement(&squad) && SquadCanAttackAtAll(&squad) &&
           !HasLiveCombatTarget(squad) && !IsSquadInHold(&squad);
}

// The squad's statistics call the entity worth attacking; true without statistics.
bool PassesTargetTest(const AISquad& squad, const Entity* entity)
{
    const AIStatsSquad* stats = squad.GetStats();
    return stats == nullptr || IsEntityWorthAttacking(entity, stats->GetRating());
}

// Where the squad's task state is heading, when the state knows.
bool GetTaskTargetPosition(const AISquad& squad, Math::Vector3f& position)
{
    // A missing task, record or callback gives false just as a state without a destination does.
    // AIHelpTactic reads false as "no limit on distance".
    AITask* task = squad.GetTask();
    const AITaskState::Record* state = task != nullptr ? task->GetCurrentRecord() : nullptr;
    return state != nullptr && state->getTargetPosition &&
           state->getTargetPosition(*task, &squad, position);
}
}  // namespace

float GetTacticWeaponReach(const AISquad& squad)
{
    const Squad* simSquad = squad.GetSquad();
    if (simSquad == nullptr)
    {
        return kWeaponReachWithoutSquad;
    }
    // The longest range among the members counts, not the shortest. With a range of 40, a squad
    // with a setup weapon gets 38, a little inside its range, while any other squad gets 60 and so
    // also considers targets it must first approach.
    const float range = GetMaxWeaponRange(GetSquadMembers(simSquad, false));
    return SquadHasSetupWeapon(simSquad) ? range * kSetupWeaponReachScale
                                         : range + kWeaponReachMargin;
}

// ---- the squad's tactic infos ----

AISquadInfoTactic::AISquadInfoTactic(AISquad& squad, bool usesTarget, InfoMember info)
    : AITactic(squad, usesTarget), m_info(info)
{
}

void AISquadInfoTactic::AppendDebugText(std::string& text) const
{
    text += GetName();
    text += '\n';
}

const AITacticInfo* AISquadInfoTactic::GetTacticInfo() const
{
    // The member pointer given to the constructor picks the info, so one class serves all these
    // tactics. The address points into what GetAISquadTactics refers to and is looked up on each
    // call rather than stored.
    return &(GetAISquadTactics(GetSquad()).*m_info);
}

// ---- cover ----

AICoverTactic::AICoverTactic(AISquad& squad) : AISquadInfoTactic(squad, true, &SquadTactics::cover)
{
}

// The capability test was already made when the list was built. Asking it again keeps out a squad
// whose answer has changed since.
bool AICoverTactic::CanStart()
{
    const Squad* squad = GetSquadObject();
    return squad != nullptr && !IsSquadStuckInMovement(squad) &&
           !SquadHasDefaultCapabilityOne(squad);
}

void AICoverTactic::StartWithTarget(const Target& target)
{
    Queue(std::make_unique<AICommand_SquadMove>(target, false, kCoverArrival));
}

bool AICoverTactic::IsDone()
{
    // IsSenderDone treats a last command of another type as finished. If StartWithTarget queued a
    // different command, this type would have to change with it, or the tactic would end at its
    // first check.
    return IsSenderDone(AICommand::AICT_SquadMove);
}

// ---- hold ----

AIHoldTactic::AIHoldTactic(AISquad& squad) : AISquadInfoTactic(squad, true, &SquadTactics::hold) {}

// Rebuilds m_holds on every call and returns its address, so the caller's pointer shows the new
// contents after the next call. Without a squad or a collision system the list is empty rather
// than null.
const std::vector<uint32_t>* AIHoldTactic::GetExtraCandidates()
{
    // The hold entities the start procedure would keep are those within reach: asked of the
    // world's collision in id order, so the candidates never depend on addresses.
    m_holds.clear();
    const Squad* squad = GetSquadObject();
    if (squad == nullptr)
    {
        return &m_holds;
    }
    const Math::Vector3f centre = GetSquadPosition(*squad);
    const CollisionSystem* collision = AreaInfoUtil::FindSearchCollision(centre);
    if (collision == nullptr)
    {
        return &m_holds;
    }
    // The two masks together take in entities of players and of non-players, so a hold becomes a
    // candidate whoever owns it. Whether the squad may enter is left to IsValidTarget.
    collision->VisitEntitiesById(Math::Spheref{centre, GetReach()},
                                 kAllPlayerBits | kAllNonPlayerBits,
                                 [this](const Entity* entity)
                                 {
                                     if (entity != nullptr && GetEntityHoldExt(entity) != nullptr)
                                     {
                                         m_holds.push_back(entity->GetID());
                                     }
                                 });
    return &m_holds;
}

// A hold is valid as soon as one slot would accept one member; it need not have room for the whole
// squad. For a squad of six, a hold with a single open slot still passes if any member fits it.
bool AIHoldTactic::IsValidTarget(const Target& target)
{
    const Squad* squad = GetSquadObject();
    const Entity* hold = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    const HoldExt* ext = GetEntityHoldExt(hold);
    if (squad == nullptr || ext == nullptr)
    {
        return false;
    }
    for (const auto& slot : ext->GetHold().GetSlots().GetSlots())
    {
        const bool fits = AnySquadMember(squad, true,
                                         [&slot](const Entity* member)
                                         {
                                             // CanAccept needs somewhere to write its reasons for
                                             // refusal; they are not used here.
                                             uint32_t reasons = 0;
                                             return slot->CanAccept(reasons, member, false);
                                         });
        if (fits)
        {
            return true;
        }
    }
    return false;
}

bool AIHoldTactic::CanStart()
{
    const Squad* squad = GetSquadObject();
    return squad != nullptr && !IsSquadStuckInMovement(squad);
}

void AIHoldTactic::StartWithTarget(const Target& target)
{
    Queue(std::make_unique<AICommand_SquadLoad>(target));
}

bool AIHoldTactic::IsDone()
{
    return IsSenderDone(AICommand::AICT_SquadLoad);
}

// ---- avoid ----

AIAvoidTactic::AIAvoidTactic(AISquad& squad) : AISquadInfoTactic(squad, false, &SquadTactics::avoid)
{
}

bool AIAvoidTactic::CanStart()
{
    const Squad* squad = GetSquadObject();
    AIPlayer* host = GetAIPlayer();
    // The squad must be able to leave and to fire without setting up first. A squad already in the
    // move state is left alone, so this tactic does not replace a move in progress.
    if (squad == nullptr || host == nullptr || !IsSquadMobile(squad, true) ||
        !CanSquadFireWithoutSetup(squad) || IsSquadInState(squad, SSID_Move))
    {
        return false;
    }
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    if (behaviour != nullptr && behaviour->GetMoodMode() == kHoldGroundMode)
    {
        return false;
    }
    const AIThreatMap* map = host->GetThreatMap();
    const Math::Vector3f position = GetSquadPosition(*squad);
    // The test for zero initial updates must stay ahead of the division below.
    if (map == nullptr || !map->IsInDangerZone(position) || map->GetDangerInitialUpdates() == 0)
    {
        return false;
    }
    // The share of the danger's time that is still left; the casts keep the division from being a
    // whole-number one. No random draw is made: chanceToAvoid is a plain threshold. With 30 of 120
    // updates left the share is 0.25 and passes a threshold of 0.5, while 90 of 120 gives 0.75 and
    // does not.
    const float share = static_cast<float>(map->GetDangerRemainingUpdates()) /
                        static_cast<float>(map->GetDangerInitialUpdates());
    const float flee = map->GetDangerClearRadius() + kFleeMargin;
    // Both sides are squared, which saves a square root. The radius is the same sum that FleePoint
    // uses as its step.
    return share < host->GetMisc().chanceToAvoid &&
           Math::LengthSq(position - map->GetDangerCentre()) < flee * flee;
}

// Steps straight away from the danger's centre, counting the distance from the squad and not from
// the centre. With the centre at the origin, the squad at (3, 0, 4) and a step of 20, the length
// is 5, the direction (0.6, 0, 0.8) and the result (15, 0, 20), which is 25 from the centre.
Math::Vector3f AIAvoidTactic::FleePoint(const Math::Vector3f& squad, const Math::Vector3f& centre,
                                        float clearRadius)
{
    // The fallback direction for a squad standing on the centre or almost so, where dividing by
    // the length would give a useless or undefined direction.
    Math::Vector3f direction{1.0f, 0.0f, 0.0f};
    const float distanceSqr = Math::LengthSq(squad - centre);
    if (distanceSqr > 0.1f)
    {
        const float length = Numbrel::Sqrt(distanceSqr);
        direction = {(squad.x - centre.x) / length, (squad.y - centre.y) / length,
                     (squad.z - centre.z) / length};
    }
    const float distance = clearRadius + kFleeMargin;
    return {squad.x + direction.x * distance, squad.y + direction.y * distance,
            squad.z + direction.z * distance};
}

// This tactic is built without targets, so it works out its own destination. The danger is read
// from the threat map again here, not carried over from CanStart.
void AIAvoidTactic::StartWithoutTarget()
{
    const Squad* squad = GetSquadObject();
    AIPlayer* host = GetAIPlayer();
    const AIThreatMap* map = host != nullptr ? host->GetThreatMap() : nullptr;
    if (squad == nullptr || map == nullptr)
    {
        return;
    }
    Math::Vector3f flee =
        FleePoint(GetSquadPosition(*squad), map->GetDangerCentre(), map->GetDangerClearRadius());
    Math::Vector3f open;
    PathCell cell;
    // The search works on the ground plane, so x and z go in and come back while the height of the
    // flee point is kept. If no free cell is found within the rings, the unadjusted point is used.
    if (GroundDynamicsUtils::FindFreeCellNear(Math::Vector2f{flee.x, flee.z}, kAvoidSearchRings,
                                              FindSpawnedLeaderOrFirst(*squad), open, cell))
    {
        flee.x = open.x;
        flee.z = open.z;
    }
    Queue(std::make_unique<AICommand_SquadMove>(PositionTarget(flee), false, kAvoidArrival));
}

bool AIAvoidTactic::IsDone()
{
    return IsSenderDone(AICommand::AICT_SquadMove);
}

// ---- vehicle ----

AIVehicleTactic::AIVehicleTactic(AISquad& squad)
    : AISquadInfoTactic(squad, true, &SquadTactics::vehicle)
{
}

// Only positions are accepted, and the limit is compared squared, so the real minimum is about
// 1.73. An offset of (1, 0, 1) gives 2 and is refused; (1, 0, 2) gives 5 and passes.
bool AIVehicleTactic::IsValidTarget(const Target& target)
{
    const Squad* squad = GetSquadObject();
    return squad != nullptr && target.GetKind() == Target::TK_Position &&
           Math::LengthSq(target.GetPosition() - GetSquadPosition(*squad)) >=
               kVehicleMinDistanceSqr;
}

bool AIVehicleTactic::CanStart()
{
    const Squad* squad = GetSquadObject();
    return squad != nullptr && !IsSquadStuckInMovement(squad);
}

void AIVehicleTactic::StartWithTarget(const Target& target)
{
    // Kept for UpdateCheck, which passes it to the script while the move runs.
    m_lastDestination = target.GetPosition();
    Queue(std::make_unique<AICommand_SquadMove>(target, false, kVehicleArrival));
}

// Unlike the other IsDone methods here, this one can also give an order. The sender is asked
// first, so the script is not called once the move has ended. If the script no longer wants the
// move, a stop command replaces it and the tactic ends.
bool AIVehicleTactic::IsDone()
{
    if (IsSenderDone(AICommand::AICT_SquadMove))
    {
        return true;
    }
    if (UpdateCheck())
    {
        return false;
    }
    Queue(std::make_unique<AICommand_SquadStop>());
    return true;
}

bool AIVehicleTactic::UpdateCheck()
{
    // CallScript reads no result when the function is missing or fails, so `keep` stays false and
    // IsDone stops the vehicle. The script has to return true at each check for the move to go on.
    bool keep = false;
    const Math::Vector3f destination = m_lastDestination;
    // The two counts must match the lambdas: one value pushed after the squad's table, one result
    // read from the top of the stack.
    CallScript(
        kUpdateCheckFunction, 1,
        [&destination](lua_State* state)
        { LuaBinding::ParmTraits<Math::Vector3f>::Push(destination, state); },
        1, [&keep](lua_State* state) { keep = lua_toboolean(state, -1) != 0; });
    return keep;
}

// ---- force attack ----

AIForceAttackTactic::AIForceAttackTactic(AISquad& squad)
    : AISquadInfoTactic(squad, true, &SquadTactics::forceAttack)
{
}

bool AIForceAttackTactic::IsValidTarget(const Target& target)
{
    const Squad* squad = GetSquadObject();
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    if (squad == nullptr || entity == nullptr || !PassesTargetTest(GetSquad(), entity))
    {
        return false;
    }
    // The second half lets through an entity the squad cannot aim at, as long as it can attack at
    // all. StartWithTarget then aims at the ground instead.
    return CanSquadAttackEntity(squad, entity, true, true, true) || SquadCanAttackAtAll(squad);
}

bool AIForceAttackTactic::CanStart()
{
    const Squad* squad = GetSquadObject();
    // A squad already engaged, in the combat state or sitting in a hold is left to what it is
    // doing.
    return squad != nullptr && !GetSquad().IsEngaged() && !IsSquadInState(squad, SSID_Combat) &&
           SquadCanAttackAtAll(squad) && !IsSquadInHold(squad);
}

void AIForceAttackTactic::StartWithTarget(const Target& target)
{
    const Squad* squad = GetSquadObject();
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    if (squad == nullptr || entity == nullptr)
    {
        return;
    }
    // Held through an entity pointer object and not a raw pointer, since IsDone asks about the
    // entity on later ticks, when it may no longer exist.
    m_attacked = ConstEntityPointer(entity);
    // A squad that cannot aim at the entity itself fires at where it stands.
    const bool atEntity =
        CanSquadAttackEntity(squad, entity, true, true, true) || !SquadCanAttackAtAll(squad);
    // A squad that can aim at the entity gets the entity itself. One that cannot, but is able to
    // attack, gets the position as it is now, so its fire does not follow a target that walks
    // away. One that can do neither also gets the entity.
    Queue(std::make_unique<AICommand_SquadAttack>(
        atEntity ? target : PositionTarget(entity->GetPosition())));
}

bool AIForceAttackTactic::IsDone()
{
    if (IsSenderDone(AICommand::AICT_SquadAttack))
    {
        return true;
    }
    // An attack on a position names no entity, so the victim's death has to be noticed here.
    // Returning true leaves the attack order queued; it is Stop that replaces it.
    return !IsEntityAliveAndSpawned(m_attacked.Get());
}

void AIForceAttackTactic::Stop()
{
    // With the squad gone there is nobody to halt, so no command is queued.
    if (GetSquadObject() != nullptr)
    {
        Queue(std::make_unique<AICommand_SquadStop>());
    }
}

// ---- retaliate ----

AIRetailateTactic::AIRetailateTactic(AISquad& squad)
    : AISquadReactionTactic(squad, true, &SquadTactics::retaliate)
{
}

// Finds the latest attacker in the squad's attack memory. `out` is cleared first, so every early
// return leaves an empty target, which IsValidTarget takes as nothing to retaliate against.
void AIRetailateTactic::GetPreferredTarget(Target& out) const
{
    out = Target();
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(GetSquadObject());
    EntityMemory::Memory last;
    if (behaviour == nullptr || g_World == nullptr ||
        !behaviour->GetAttackMemory().GetMostRecent(last))
    {
        return;
    }
    // The memory stores an id, so the attacker may have left the world since; the lookup then
    // finds nothing and older attackers are not tried.
    const Entity* attacker = g_World->GetEntityFromID(last.entityID);
    if (attacker == nullptr)
    {
        return;
    }
    // An attacker that belongs to a squad is answered as a squad, so the reaction does not hang on
    // the one member that fired.
    if (const Squad* squad = GetEntitySquad(*attacker))
    {
        out.SetSquad(*squad);
    }
    else
    {
        out.SetEntity(*attacker);
    }
}

// Accepts only the latest attacker, worked out anew for each candidate. If a member of squad A
// fired last, squad A and each of its members match, while squad B does not, even if it fired just
// before.
bool AIRetailateTactic::IsValidTarget(const Target& target)
{
    const Squad* squad = GetSquadObject();
    Target preferred;
    GetPreferredTarget(preferred);
    const Target::Kind kind = preferred.GetKind();
    if (squad == nullptr || (kind != Target::TK_Entity && kind != Target::TK_Squad))
    {
        return false;
    }
    switch (target.GetKind())
    {
        case Target::TK_Entity:
        {
            const Entity* entity = target.GetEntity();
            const Squad* own = GetEntitySquad(*entity);
            // An entity in a squad is compared through its squad, because the preferred target
            // then holds the squad and not the member. Only an entity without a squad is compared
            // directly.
            const bool same = own != nullptr
                                  ? kind == Target::TK_Squad && preferred.GetSquad() == own
                                  : kind == Target::TK_Entity && preferred.GetEntity() == entity;
            // The worth test looks at single entities, so it applies in this case only; a squad
            // candidate goes straight to the attack test below.
            if (!same || !PassesTargetTest(GetSquad(), entity))
            {
                return false;
            }
            break;
        }
        case Target::TK_Squad:
            if (kind != Target::TK_Squad || preferred.GetSquad() != target.GetSquad())
            {
                return false;
            }
            break;
        default:
            return false;
    }
    return CanSquadTargetWithAttack(squad, target, true, true, true);
}

bool AIRetailateTactic::CanStart()
{
    const Squad* squad = GetSquadObject();
    // Needs a recent attack on the squad, where AIHelpTactic::CanStart needs there to be none. A
    // squad under fire thus answers for itself before it helps others.
    return squad != nullptr && WasSquadAttackedWithin(squad, kRecentTicks) && IsFreeToReact(*squad);
}

void AIRetailateTactic::StartWithTarget(const Target& target)
{
    Queue(std::make_unique<AICommand_SquadAttack>(target));
}

bool AIRetailateTactic::IsDone()
{
    return IsSenderDone(AICommand::AICT_SquadAttack);
}

// ---- help ----

AIHelpTactic::AIHelpTactic(AISquad& squad) : AISquadReactionTactic(squad, true, &SquadTactics::help)
{
}

// A friend qualifies if it belongs to the host's player or an ally and was attacked recently.
// Entities and squads go through the matching pair of tests, and other target kinds are refused.
bool AIHelpTactic::IsValidTarget(const Target& target)
{
    AIPlayer* host = GetAIPlayer();
    const Player* player = host != nullptr ? host->GetPlayer() : nullptr;
    if (GetSquadObject() == nullptr || player == nullptr)
    {
        return false;
    }
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_Entity)
    {
        const Entity* entity = target.GetEntity();
        if (!IsEntityOwnedOrAllied(player, entity) ||
            !WasEntityAttackedWithin(entity, kRecentTicks))
        {
            return false;
        }
    }
    else if (kind == Target::TK_Squad)
    {
        const Squad* squad = target.GetSquad();
        if (!IsSquadOwnedOrAllied(player, squad) || !WasSquadAttackedWithin(squad, kRecentTicks))
        {
            return false;
        }
    }
    else
    {
        return false;
    }
    Math::Vector3f taskTarget;
    if (!GetTaskTargetPosition(GetSquad(), taskTarget))
    {
        // A task without a known destination sets no limit, so a friend at any distance within the
        // search is accepted.
        return true;
    }
    // Helping must not draw the squad far from its task: the distance runs from the friend to the
    // task's destination, not to the squad. With taskAP at 30, a friend 30 away passes (900 <=
    // 900) and one 40 away does not (1600). `host` cannot be null here, since the player came from
    // it.
    const float radius = host->GetMisc().taskAP;
    return Math::LengthSq(target.GetPosition() - taskTarget) <= radius * radius;
}

bool AIHelpTactic::CanStart()
{
    const Squad* squad = GetSquadObject();
    return squad != nullptr && !WasSquadAttackedWithin(squad, kRecentTicks) &&
           IsFreeToReact(*squad);
}

void AIHelpTactic::StartWithTarget(const Target& target)
{
    // The friend's position is taken once, so the squad goes to where it stood at the start and
    // does not follow it. The order is a move and names no enemy; this is also the one move here
    // that passes true as its second argument.
    Queue(std::make_unique<AICommand_SquadMove>(PositionTarget(target.GetPosition()), true,
                                                kHelpArrival));
}

bool AIHelpTactic::IsDone()
{
    return IsSenderDone(AICommand::AICT_SquadMove);
}

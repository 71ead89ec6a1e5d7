/*
 * Turns queued game events into requests for battle chatter. OnGameEvent passes an event to its
 * handler, which finds a speaker, asks TryChatter or TryCasualtyChatter for leave, and sends the
 * codes through RequestEntitySpeech; a few direct reactions to a kill or a downed entity skip that
 * gate. The gate rests on two timers and a group of recent speaker squads for each chatter type,
 * plus a random chance. Update counts the timers down, and they are read and written under
 * m_mutex, while random draws belong to the main thread.
 */
#include "game/gamemodui/speechgenerators.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/debug/fatal.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
// Passed to RequestEntitySpeech for a code list that a request leaves empty.
const SpeechCodeList kNone;
// OnIdle looks for no enemy when the squad's owner has this team, and passes over players who have
// it.
constexpr int32_t kNeutralTeam = 10000;

}  // namespace

// Called ahead of each draw from m_random, so a draw on another thread is reported instead of
// quietly shifting the generator's sequence.
void SpeechGeneratorBC::AssertMainThread() const
{
    if (!m_manager.IsMainThread())
    {
        dbFatalf("SOUND -- battle chatter draws are made on the main thread only");
    }
}

SpeechGeneratorBC::SpeechGeneratorBC(SpeechManager& manager) : SpeechGenerator(manager), m_random(4)
{
}

void SpeechGeneratorBC::Update(float seconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& slots : m_timers)
    {
        for (float& timer : slots)
        {
            if (timer > 0.0f)
            {
                // Stops at exactly 0, because the gate tests for a free slot with == 0.0f. A timer
                // of 0.3 after a step of 0.5 becomes 0, not -0.2, which would never count as free.
                timer = std::max(0.0f, timer - seconds);
            }
        }
    }
}

float SpeechGeneratorBC::GetTimer(int32_t type, int32_t slot) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An out-of-range type is clamped to the nearest valid one, and the slot is reduced to its
    // lowest bit, so a bad argument reads some timer rather than memory outside the array.
    return m_timers[static_cast<size_t>(std::clamp(type, 0, BCT_Count - 1))]
                   [static_cast<size_t>(slot & 1)];
}

const std::vector<uint32_t>& SpeechGeneratorBC::GetRecentSpeakers(int32_t type) const
{
    // This is a reference into the live group, so its contents change with later chatter attempts
    // of the same type.
    return m_recent[static_cast<size_t>(std::clamp(type, 0, BCT_Count - 1))];
}

// Sets the slot to a random wait between the record's lowFreq and highFreq, both ends possible:
// with 10 and 30, a draw of 0.25 gives 15 seconds. Type and slot are used as indices unchecked, so
// callers must pass valid ones.
void SpeechGeneratorBC::RestartTimer(int32_t type, int32_t slot)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const BattleChatterRecord& record = m_manager.GetTuning().GetBattleChatter(type);
    AssertMainThread();
    const float v = m_random.GetUnitInclusive();
    m_timers[static_cast<size_t>(type)][static_cast<size_t>(slot)] =
        record.lowFreq + v * (record.highFreq - record.lowFreq);
}

void SpeechGeneratorBC::AddRecentSpeaker(int32_t type, uint32_t squadID)
{
    std::vector<uint32_t>& group = m_recent[static_cast<size_t>(type)];
    const size_t limit =
        static_cast<size_t>(m_manager.GetTuning().GetValues().maxBattleChatterSpeakers);
    // The group is kept oldest first, so a full one drops its front to make room. With a limit of
    // 3, adding 12 to 5, 8, 9 leaves 8, 9, 12, and squad 5 may speak again.
    if (!group.empty() && group.size() >= limit)
    {
        group.erase(group.begin());
    }
    if (std::find(group.begin(), group.end(), squadID) == group.end())
    {
        group.push_back(squadID);
    }
}

// Decides whether the entity's squad may speak now. The squad needs more than one member and at
// least one alive, a timer slot of the type must be free, the squad must not have spoken recently,
// and the chance must come up. True means the slot and the squad's turn are already spent, so
// callers put this test after their own conditions. A null entity is refused, which lets callers
// pass on a failed lookup.
bool SpeechGeneratorBC::TryChatter(const Entity* entity, int32_t type)
{
    ModWorld* world = m_manager.GetWorld();
    if (entity == nullptr || world == nullptr || type < 0 || type >= BCT_Count)
    {
        return false;
    }
    const Squad* squad = world->GetSquadFromID(entity->GetSquadID());
    if (squad == nullptr || squad->GetMemberCount() <= 1 || !IsAnySquadMemberAlive(squad))
    {
        return false;
    }
    std::vector<uint32_t>& group = m_recent[static_cast<size_t>(type)];
    // Squads that are gone leave the group.
    std::erase_if(group, [world](uint32_t id) { return world->GetSquadFromID(id) == nullptr; });
    int32_t slot = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto& timers = m_timers[static_cast<size_t>(type)];
        // Each type has two slots, so two chatters can come close together before the type falls
        // silent. Timers of 4.2 and 0 give slot 1; two running timers give -1.
        slot = timers[0] == 0.0f ? 0 : (timers[1] == 0.0f ? 1 : -1);
    }
    if (slot < 0)
    {
        return false;
    }
    // A limit of 0 turns off the rule that a squad must wait for others to speak first.
    if (m_manager.GetTuning().GetValues().maxBattleChatterSpeakers > 0 &&
        std::find(group.begin(), group.end(), squad->GetID()) != group.end())
    {
        return false;
    }
    AssertMainThread();
    const float u = m_random.GetUnitInclusive();
    // A lost draw restarts the timer as well. Otherwise the next event would draw again at once,
    // and a low chance would hardly hold chatter back.
    if (u > m_manager.GetTuning().GetBattleChatter(type).chance)
    {
        RestartTimer(type, slot);
        return false;
    }
    AddRecentSpeaker(type, squad->GetID());
    RestartTimer(type, slot);
    return true;
}

// The gate for a casualty, where the entity asked about is the dead one. Unlike TryChatter it does
// not ask for a second member or a living one, so the loss of a squad's last member can still be
// called out. Timers, recent squads and chance work as they do there, and true again means the
// turn is spent.
bool SpeechGeneratorBC::TryCasualtyChatter(const Entity* entity)
{
    ModWorld* world = m_manager.GetWorld();
    if (entity == nullptr || world == nullptr)
    {
        return false;
    }
    int32_t slot = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto& timers = m_timers[BCT_Casualty];
        slot = timers[0] == 0.0f ? 0 : (timers[1] == 0.0f ? 1 : -1);
    }
    const Squad* squad = world->GetSquadFromID(entity->GetSquadID());
    if (slot < 0 || squad == nullptr)
    {
        return false;
    }
    std::vector<uint32_t>& group = m_recent[BCT_Casualty];
    // Squads that no longer exist are removed first, so they do not take up places that count
    // towards the limit in AddRecentSpeaker.
    std::erase_if(group, [world](uint32_t id) { return world->GetSquadFromID(id) == nullptr; });
    if (std::find(group.begin(), group.end(), squad->GetID()) != group.end())
    {
        return false;
    }
    AssertMainThread();
    if (m_random.GetUnitInclusive() > m_manager.GetTuning().GetBattleChatter(BCT_Casualty).chance)
    {
        RestartTimer(BCT_Casualty, slot);
        return false;
    }
    AddRecentSpeaker(BCT_Casualty, squad->GetID());
    RestartTimer(BCT_Casualty, slot);
    return true;
}

// Looks for a squad member of the entity's own owner around its position, with the artillery
// warning distance as the radius. A null entity gives null, which TryChatter refuses, so the
// handlers need no check in between.
const Entity* SpeechGeneratorBC::NearbyMember(const Entity* entity) const
{
    if (entity == nullptr)
    {
        return nullptr;
    }
    return FindPlayerSquadMemberNear(entity->GetOwnerID(), entity->GetPosition(),
                                     m_manager.GetTuning().GetValues().artilleryWarningDistance);
}

// Sends an expression with the mood as a literal token and the race of the other entity involved.
// It has no gate of its own: callers that want timers and chance must ask TryChatter first. The
// race is passed as the address of a local, valid until this method returns.
void SpeechGeneratorBC::Express(const Entity* speaker, const char* mood, const Entity* raceOf)
{
    const SpeechCodeList race = GetEntityRaceSpeechCode(raceOf);
    m_manager.RequestEntitySpeech(42, speaker, GetEntitySquadSpeechCodes(speaker), kNone, kNone,
                                  SpeechLiteral(mood), &race);
}

// Draws one member by index and looks it up in the world. A null or empty squad gives null without
// a draw. The world is not checked here, because OnGameEvent has done so for the handlers.
const Entity* SpeechGeneratorBC::PickRandomMember(const Squad* squad)
{
    if (squad == nullptr || squad->GetMemberCount() == 0)
    {
        return nullptr;
    }
    AssertMainThread();
    const int32_t index = m_random.GetRange(0, static_cast<int32_t>(squad->GetMemberCount()) - 1);
    return m_manager.GetWorld()->GetEntityFromID(squad->GetMemberIDs()[static_cast<size_t>(index)]);
}

void SpeechGeneratorBC::OnGameEvent(const QueuedGameEvent& event)
{
    // The handlers use the world without checking it again, so they must be reached through this
    // test.
    if (m_manager.GetWorld() == nullptr)
    {
        return;
    }
    switch (event.code)
    {
        case GameEventSys::GE_EntityAttacked:
            OnAttack(event);
            break;
        case GameEventSys::GE_EntitySyncKillBegin:
            OnFinishingKill(event);
            break;
        case GameEventSys::GE_EntityKilled:
            OnDeath(event);
            break;
        case GameEventSys::GE_EntityUnconscious:
            OnDowned(event);
            break;
        case kGameEventSquadRetreat:
            OnRetreat(event);
            break;
        case GameEventSys::GE_AbilityExecuted:
            OnAbility(event);
            break;
        case kGameEventLineOfSightMove:
            OnLineOfSight(event);
            break;
        case kGameEventInfantryPushed:
            OnRightOfWay(event);
            break;
        case GameEventSys::GE_SquadIdle:
            OnIdle(event);
            break;
        case kGameEventLeapFrog:
            OnLeapFrog(event);
            break;
        case kGameEventSpeechExpression:
            OnExpression(event);
            break;
        default:
            break;
    }
}

// One attack can bring two lines: the attacker's about its target and the attacked one's about
// coming under fire. They have separate chatter types, so neither uses up the other's timers. Each
// request carries the race of the opposite side.
void SpeechGeneratorBC::OnAttack(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* attacker = world->GetEntityFromID(event.otherID);
    const Entity* attacked = world->GetEntityFromID(event.entityID);
    if (TryChatter(attacker, BCT_Attacking))
    {
        const SpeechCodeList race = GetEntityRaceSpeechCode(attacked);
        m_manager.RequestEntitySpeech(37, attacker, GetEntitySquadSpeechCodes(attacker),
                                      GetEntitySquadSpeechCodes(attacked),
                                      GetEntityCoverToken(attacked), kNone, &race);
    }
    if (attacked == nullptr || !TryChatter(attacked, BCT_UnderFire))
    {
        return;
    }
    const Squad* attackedSquad = world->GetSquadFromID(attacked->GetSquadID());
    const Squad* attackerSquad =
        attacker != nullptr ? world->GetSquadFromID(attacker->GetSquadID()) : nullptr;
    // Stays empty when the attacker can no longer be found, and the request then goes out without
    // a direction.
    SpeechCodeList direction;
    if (attackedSquad != nullptr && attacker != nullptr)
    {
        Target from;
        // The bearing is taken from the attacker's whole squad where it has one, and from the lone
        // entity otherwise. The heading of the attacked entity gives the direction its reference.
        if (attackerSquad != nullptr)
        {
            from.SetSquad(*attackerSquad);
        }
        else
        {
            from.SetEntity(*attacker);
        }
        Target at;
        at.SetSquad(*attackedSquad);
        direction =
            GetSpeechDirectionToken(from.GetPosition(), attacked->GetHeading(), at.GetPosition());
    }
    const SpeechCodeList race = GetEntityRaceSpeechCode(attacker);
    // An attacker without a squad is described by its own codes in place of a squad's.
    m_manager.RequestEntitySpeech(41, attacked, GetSquadSpeechCodes(attackedSquad),
                                  attackerSquad != nullptr ? GetSquadSpeechCodes(attackerSquad)
                                                           : GetEntitySpeechCodes(attacker),
                                  GetSquadCoverToken(attackedSquad), direction, &race);
}

void SpeechGeneratorBC::OnFinishingKill(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* victim = world->GetEntityFromID(event.entityID);
    const Entity* killer = world->GetEntityFromID(event.otherID);
    // The killer always cheers, whatever the timers say; a friend of the killer nearby is
    // glad, one of the victim's is not.
    Express(killer, "che", victim);
    if (const Entity* friendOfKiller = NearbyMember(killer);
        TryChatter(friendOfKiller, BCT_Expression))
    {
        Express(friendOfKiller, "pos", victim);
    }
    // Both friends speak under BCT_Expression. If the first has just taken a slot, this one needs
    // the type's other slot to be free.
    if (const Entity* friendOfVictim = NearbyMember(victim);
        TryChatter(friendOfVictim, BCT_Expression))
    {
        Express(friendOfVictim, "neg", killer);
    }
}

// Structures and squad members take separate paths. A lost structure brings one expression at
// most, and a mine none. A lost squad member can bring a casualty line and, from a flank element,
// a second line by a squad mate, since the two have different chatter types.
void SpeechGeneratorBC::OnDeath(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* dead = world->GetEntityFromID(event.entityID);
    const Entity* killer = world->GetEntityFromID(event.otherID);
    if (dead == nullptr)
    {
        return;
    }
    if (IsSpeechStructure(dead))
    {
        if (IsEntityMine(dead))
        {
            return;
        }
        // A squad that destroys a structure of the local player's side is glad of it. The other
        // branch takes the remaining structures, including a friendly one whose killer is gone or
        // has no squad, and lets a nearby member of the owner regret the loss.
        if (IsEntityOwnedOrAllied(m_manager.GetLocalPlayer(), dead) && killer != nullptr &&
            killer->GetSquadID() != Squad::InvalidID)
        {
            if (TryChatter(killer, BCT_Expression))
            {
                Express(killer, "pos", dead);
            }
        }
        else if (const Entity* witness = NearbyMember(dead); TryChatter(witness, BCT_Expression))
        {
            Express(witness, "neg", killer);
        }
        return;
    }
    if (dead->GetSquadID() == Squad::InvalidID)
    {
        return;
    }
    if (TryCasualtyChatter(dead))
    {
        const SpeechCodeList race = GetEntityRaceSpeechCode(killer);
        m_manager.RequestEntitySpeech(39, dead, GetEntitySquadSpeechCodes(dead),
                                      GetSpeechFateToken(dead), kNone, kNone, &race);
    }
    // A flank element lost: a member of another element says which side is open.
    const ElementRecord* element = ElementRecord::Of(*dead);
    // Elements 2 and 3 are the flanks and give "lef" and "rig" below. An entity without an element
    // record counts as 0 and so brings no flank line.
    const int32_t side = element != nullptr ? element->GetElementID() : 0;
    if (side != 2 && side != 3)
    {
        return;
    }
    const Entity* mate = FindFlankMate(world->GetSquadFromID(dead->GetSquadID()), dead);
    if (TryChatter(mate, BCT_FlankKilled))
    {
        m_manager.RequestEntitySpeech(40, mate, kNone, kNone, kNone,
                                      SpeechLiteral(side == 2 ? "lef" : "rig"), nullptr);
    }
}

// For an entity that is not on the local player's side, a nearby squad member of its owner may
// regret it, subject to the gate. For one that is, the attacker itself is glad, with no timers or
// chance involved.
void SpeechGeneratorBC::OnDowned(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* downed = world->GetEntityFromID(event.entityID);
    const Entity* attacker = world->GetEntityFromID(event.otherID);
    if (downed == nullptr)
    {
        return;
    }
    if (!IsEntityOwnedOrAllied(m_manager.GetLocalPlayer(), downed))
    {
        if (const Entity* witness = NearbyMember(downed); TryChatter(witness, BCT_Expression))
        {
            Express(witness, "neg", attacker);
        }
    }
    else if (attacker != nullptr)
    {
        Express(attacker, "pos", downed);
    }
}

void SpeechGeneratorBC::OnIdle(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Squad* squad = world->GetSquadFromID(event.squadID);
    // The first member only stands for the squad at the gate; the speaker is drawn at random
    // further down. As the gate works by squad, the choice of member does not change its answer
    // about timers and recent speakers.
    if (squad == nullptr || squad->GetMemberIDs().empty() ||
        !TryChatter(world->GetEntityFromID(squad->GetMemberIDs().front()), BCT_Idle))
    {
        return;
    }
    const Player* owner = world->GetPlayerFromID(squad->GetOwnerID());
    if (owner == nullptr)
    {
        return;
    }
    // The first player of another game team still in the match.
    const ModAlliance& alliance = world->GetAlliance();
    const int32_t team = alliance.GetGameTeamID(owner->GetID());
    const Player* enemy = nullptr;
    // The loop ends at the first hit and never starts for a neutral owner. With an owner on team 1
    // and living players on teams 1, 10000 and 2, the third one is taken. Without an enemy nothing
    // is said, as the request needs that player's race.
    for (size_t i = 0; team != kNeutralTeam && enemy == nullptr && i < world->GetPlayerCount(); ++i)
    {
        const Player* player = world->GetPlayerAt(i);
        const int32_t other = alliance.GetGameTeamID(player->GetID());
        if (!player->IsKilled() && other != kNeutralTeam && other != team)
        {
            enemy = player;
        }
    }
    if (enemy == nullptr)
    {
        return;
    }
    const SpeechCodeList race = GetRaceSpeechCode(GetPlayerRaceGroup(enemy));
    m_manager.RequestEntitySpeech(38, PickRandomMember(squad), GetSquadSpeechCodes(squad), kNone,
                                  GetCampaignSpeechToken(), GetSpeechTransportToken(squad), &race);
}

void SpeechGeneratorBC::OnLeapFrog(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* entity = world->GetEntityFromID(event.entityID);
    if (entity == nullptr)
    {
        return;
    }
    // Combat within the last 10 ticks.
    const bool combat = IsSquadInCombatWithin(world->GetSquadFromID(entity->GetSquadID()), 10);
    const SpeechCodeList targetCover = GetTargetCoverToken(event.target);
    // There is something to say in combat or when the target has a cover code. The gate comes
    // last, so a quiet move into the open does not use up a slot.
    if ((!combat && targetCover.GetFirst() == -1) || !TryChatter(entity, BCT_LeapFrog))
    {
        return;
    }
    m_manager.RequestEntitySpeech(45, entity, kNone, GetEntityCoverToken(entity), targetCover,
                                  SpeechLiteral(combat ? "yes" : "nno"), nullptr);
}

// The pushed entity speaks, and the codes and race describe the one that pushed it. The last token
// tells how the owners of the two stand to each other.
void SpeechGeneratorBC::OnRightOfWay(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* pusher = world->GetEntityFromID(event.entityID);
    const Entity* pushed = world->GetEntityFromID(event.otherID);
    if (pusher == nullptr || pushed == nullptr || !TryChatter(pushed, BCT_InfantryPushed))
    {
        return;
    }
    const SpeechCodeList race = GetEntityRaceSpeechCode(pusher);
    m_manager.RequestEntitySpeech(
        46, pushed, kNone, GetEntitySquadSpeechCodes(pusher), kNone,
        GetSpeechRelationToken(world->GetAlliance(), world->GetPlayerFromID(pusher->GetOwnerID()),
                               world->GetPlayerFromID(pushed->GetOwnerID())),
        &race);
}

void SpeechGeneratorBC::OnLineOfSight(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* entity = world->GetEntityFromID(event.entityID);
    // Worked on as a copy, because a squad target is replaced by one of its entities below while
    // the event stays as it was.
    Target target = event.target;
    const Target::Kind kind = target.GetKind();
    if (entity == nullptr || kind == Target::TK_None || kind == Target::TK_Direction ||
        kind == Target::TK_Player)
    {
        return;
    }
    if (kind == Target::TK_Squad)
    {
        // A squad stands for its first member.
        const Entity* first = GetTargetAimEntity(target);
        if (first == nullptr)
        {
            return;
        }
        target.SetEntity(*first);
    }
    if (!TryChatter(entity, BCT_LOSMove))
    {
        return;
    }
    Entity* blocker = nullptr;
    // The line is tested only after the gate has let the chatter through. The request describes
    // the entity that was reported as the blocker.
    if (CheckLineOfFire(entity, entity->GetPosition(), target, &blocker))
    {
        m_manager.RequestEntitySpeech(47, entity, kNone, GetEntitySpeechCodes(blocker), kNone,
                                      kNone, nullptr);
    }
}

// Plays an expression whose mood comes with the event's own codes. The target may be a squad, or
// an entity that stands for its squad. With neither, PickRandomMember returns null, the gate
// refuses it and nothing is said.
void SpeechGeneratorBC::OnExpression(const QueuedGameEvent& event)
{
    const Entity* target = event.target.GetEntity();
    const Squad* squad = event.target.GetSquad();
    if (squad == nullptr && target != nullptr)
    {
        squad = m_manager.GetWorld()->GetSquadFromID(target->GetSquadID());
    }
    const Entity* member = PickRandomMember(squad);
    if (TryChatter(member, BCT_Expression))
    {
        m_manager.RequestEntitySpeech(42, member, GetEntitySquadSpeechCodes(member), kNone, kNone,
                                      event.codes, nullptr);
    }
}

void SpeechGeneratorBC::OnAbility(const QueuedGameEvent& event)
{
    // Another player's squad used an ability with a speech code: one of its members calls it.
    const Player* local = m_manager.GetLocalPlayer();
    // Without a local player the ID test cannot apply, so squads of any player pass it.
    if ((local != nullptr && event.playerID == local->GetID()) ||
        event.kind != ConstOwnerPointer::OP_Squad)
    {
        return;
    }
    const Squad* squad = m_manager.GetWorld()->GetSquadFromID(event.squadID);
    const SpeechCodeList ability = GetSquadAbilitySpeechCode(squad, event.blueprint);
    // An ability without a speech code ends here, before a member is drawn or a timer is touched.
    if (squad == nullptr || ability.GetFirst() == -1)
    {
        return;
    }
    const Entity* member = PickRandomMember(squad);
    if (TryChatter(member, BCT_Ability))
    {
        const SpeechCodeList codes = GetSquadSpeechCodes(squad);
        const SpeechCodeList race = GetTargetRaceSpeechCode(event.target);
        m_manager.RequestEntitySpeech(44, member, codes, ability, codes, SpeechLiteral("ass"),
                                      &race);
    }
}

// Skips the local player's own retreats, as OnAbility does for abilities. A random member speaks
// for the squad, and a squad that is gone yields no member, which the gate refuses.
void SpeechGeneratorBC::OnRetreat(const QueuedGameEvent& event)
{
    const Player* local = m_manager.GetLocalPlayer();
    if (local != nullptr && event.playerID == local->GetID())
    {
        return;
    }
    const Squad* squad = m_manager.GetWorld()->GetSquadFromID(event.squadID);
    const Entity* member = PickRandomMember(squad);
    if (TryChatter(member, BCT_Retreat))
    {
        m_manager.RequestEntitySpeech(43, member, GetSquadSpeechCodes(squad), kNone,
                                      GetSpeechGroupToken(squad, 1), kNone, nullptr);
    }
}

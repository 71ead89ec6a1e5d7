/*
 * Turns queued game events into speech requests for squads and single entities, as heard by the
 * local player. OnGameEvent is the way in: it checks that a local player and a world exist, hands
 * the local player's own events to OnLocalEvent and sorts the rest by alliance relation. The
 * handlers behind it use the world without testing it again, so they depend on that check having
 * run first. Events name units mainly by id, and a lookup can come back null if the unit is gone
 * by the time the event is handled. The event's general fields, such as kind, value and amount,
 * change meaning with the event code.
 */
#include "game/gamemodui/speechgenerators.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/abilities/abilityevent.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
// Fills the token slots that a request has nothing to say in; shared by the requests below, so it
// must stay const and default-built.
const SpeechCodeList kNone;
// Compared with event.kind, and only under kGameEventEntityCommand; the same number in another
// event's kind means something else.
constexpr int32_t kCommandFalling = 40;  // CMD_Falling

// Tells whether the entity can fight, by asking its controller for the combat extension and
// testing the result for null. A null entity or one without a controller counts as unable.
// OnUnderFire uses this to pick the units that may answer for themselves.
bool HasCombatExtension(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr && controller->QI(EXTID_Combat) != nullptr;
}

// A squad of the player near a warning's target (a position, entity or squad) warns of it.
void WarnNear(SpeechManager& manager, const Target& target, float radius, uint32_t playerID,
              const SpeechCodeList& t1, const SpeechCodeList& t2)
{
    // With no squad of the player inside the radius there is nobody to speak, so the warning is
    // dropped. The two callers fill different slots: artillery passes its token as t1, while an
    // action's warning leaves t1 empty and passes the event's own codes as t2.
    if (const Squad* squad = FindPlayerSquadNear(target, radius, playerID))
    {
        manager.RequestSquadSpeechInline(32, squad, t1, t2, kNone, kNone, nullptr);
    }
}
}  // namespace

// Reached for the local player's events through OnLocalEvent and for an ally's through
// OnGameEvent, so an ally's find is voiced too, by the ally's squad. Detection by an enemy doesn't
// come here.
void SpeechGeneratorEV::OnMineDetected(const QueuedGameEvent& event)
{
    // A camouflaged mine found: the detecting entity's squad warns of it.
    ModWorld* world = m_manager.GetWorld();
    const Entity* detecting = world->GetEntityFromID(event.entityID);
    const Entity* detected = world->GetEntityFromID(event.otherID);
    // The event covers camouflaged things in general, so whatever isn't a mine is filtered out
    // here. The detecting entity must be tested before the request below reads its squad id.
    if (detecting == nullptr || !IsEntityMine(detected))
    {
        return;
    }
    m_manager.RequestSquadSpeechInline(21, world->GetSquadFromID(detecting->GetSquadID()),
                                       GetEntitySquadSpeechCodes(detecting), SpeechLiteral("min"),
                                       kNone, kNone, nullptr);
}

// Each event takes one branch and returns: own events, then enemy events, then allied ones. What
// is left at the bottom belongs to a player who is none of these, which is where warnings and
// wiped-out squads are handled.
void SpeechGeneratorEV::OnGameEvent(const QueuedGameEvent& event)
{
    const Player* local = m_manager.GetLocalPlayer();
    ModWorld* world = m_manager.GetWorld();
    // The branches below, OnLocalEvent, OnMineDetected and OnUnderFire rely on these pointers
    // without checking them again. A new caller of those methods has to make the same test.
    if (local == nullptr || world == nullptr)
    {
        return;
    }
    // Must come before the relation test: the local player's events are told apart by id, so the
    // result doesn't depend on what GetRelationship answers for a player compared with itself.
    if (event.playerID == local->GetID())
    {
        OnLocalEvent(event);
        return;
    }
    const int32_t relation = m_manager.GetRelationship(event.playerID, local->GetID());
    if (relation == ModAlliance::R_ENEMY)
    {
        if (event.code == GameEventSys::GE_EntityKilled)
        {
            // A target of ours destroyed it: the killer's squad says so.
            const Entity* dead = world->GetEntityFromID(event.entityID);
            const Entity* killer = world->GetEntityFromID(event.otherID);
            // The squads are derived from the entities, so a non-null killerSquad also proves that
            // killer is non-null. The condition below leans on this when it reads the killer's
            // owner.
            const Squad* deadSquad =
                dead != nullptr ? world->GetSquadFromID(dead->GetSquadID()) : nullptr;
            const Squad* killerSquad =
                killer != nullptr ? world->GetSquadFromID(killer->GetSquadID()) : nullptr;
            // Speaks once the dead entity's squad has nobody left standing, not for each loss.
            // With a squad of three, the first two deaths leave a living member and stay silent;
            // the third, once that member no longer counts as alive, gets the line. The killer
            // must belong to a squad of the local player.
            if (dead != nullptr && !IsAnySquadMemberAliveAndSpawned(deadSquad) &&
                killerSquad != nullptr && killer->GetOwnerID() == local->GetID())
            {
                // A named local because the request takes a pointer to it; the list lives until
                // the end of this block, which covers the call.
                const SpeechCodeList race = GetEntityRaceSpeechCode(dead);
                m_manager.RequestSquadSpeech(
                    22, killerSquad, GetEntitySpeechCodes(killer), GetGuardedSpeechCodes(dead),
                    GetSpeechGroupToken(killerSquad, 1),
                    GetSpeechRelationToken(world->GetAlliance(),
                                           world->GetPlayerFromID(killer->GetOwnerID()),
                                           world->GetPlayerFromID(dead->GetOwnerID())),
                    &race);
            }
        }
        else if (event.code == GameEventSys::GE_ArtilleryFired)
        {
            // Shells on their way: a squad of ours near where they fall warns of them. The
            // event is the firing player's, so the enemy test is its relation to us.
            const Entity* firing = world->GetEntityFromID(event.entityID);
            if (firing != nullptr &&
                m_manager.GetRelationship(firing->GetOwnerID(), local->GetID()) ==
                    ModAlliance::R_ENEMY)
            {
                // The search is centred on the event's target, where the shells fall, and not on
                // the firing entity. The radius comes from the tuning values.
                WarnNear(m_manager, event.target,
                         m_manager.GetTuning().GetValues().artilleryWarningDistance, local->GetID(),
                         SpeechLiteral("art"), kNone);
            }
        }
        else if (event.code == GameEventSys::GE_CustomUIEvent && event.kind == 2)
        {
            // A sniper aims at one of our squads of two or more.
            const Squad* squad = event.target.GetSquad();
            // The target may name an entity instead of a squad. In that case the squad is found
            // through the entity's squad id, and it may still be null, which the next test covers.
            if (squad == nullptr && event.target.GetEntity() != nullptr)
            {
                squad = world->GetSquadFromID(event.target.GetEntity()->GetSquadID());
            }
            // The null test has to stay first, since the other two read the squad. A squad of one
            // member gets no warning; a squad of two does.
            if (squad != nullptr && squad->GetMemberCount() > 1 &&
                squad->GetOwnerID() == local->GetID())
            {
                m_manager.RequestSquadSpeechInline(32, squad, kNone, SpeechLiteral("sni"), kNone,
                                                   kNone, nullptr);
            }
        }
        // Ends every enemy event, including codes that matched no branch above, so an enemy's
        // event can't fall through to the warning and mourning code below.
        return;
    }
    if (relation == ModAlliance::R_ALLY)
    {
        if (event.code == GameEventSys::GE_NonGlobalCamoDetected)
        {
            OnMineDetected(event);
        }
        return;
    }
    if (event.code == kGameEventSpeechWarning)
    {
        // A warning of an action: a squad member of ours within its radius says it.
        const Target::Kind kind = event.target.GetKind();
        // Other target kinds give FindPlayerSquadNear no place to search around, so they are
        // dropped.
        if (kind == Target::TK_Position || kind == Target::TK_Entity || kind == Target::TK_Squad)
        {
            // For this event code, amount is the radius of the warning. Elsewhere the same field
            // is a hit's effect or a job's progress.
            WarnNear(m_manager, event.target, event.amount, local->GetID(), kNone, event.codes);
        }
        return;
    }
    if (event.code == GameEventSys::GE_SquadKilled)
    {
        // A squad of ours wiped out is mourned, though no member is conscious.
        const Squad* squad = world->GetSquadFromID(event.squadID);
        // Ownership is read from the squad, because event.playerID can't be the local player's
        // here: such events have already gone to OnLocalEvent. A squad that no longer resolves is
        // passed over in silence.
        if (squad != nullptr && squad->GetOwnerID() == local->GetID())
        {
            // The entity named by the event supplies the fate token, while the squad supplies the
            // speaker's codes.
            const Entity* last = world->GetEntityFromID(event.entityID);
            m_manager.RequestSquadSpeech(19, squad, GetSquadSpeechCodes(squad),
                                         GetSpeechFateToken(last), kNone,
                                         GetSpeechGroupToken(squad, 1), nullptr);
        }
    }
}

void SpeechGeneratorEV::OnLocalEvent(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Squad* squad = world->GetSquadFromID(event.squadID);
    switch (event.code)
    {
        case GameEventSys::GE_UpgradeComplete:
            if (squad != nullptr)
            {
                m_manager.RequestSquadSpeech(
                    30, squad, GetSquadSpeechCodes(squad), GetUpgradeSpeechCode(event.blueprint),
                    GetSpeechGroupToken(squad, 1), SpeechLiteral("com"), nullptr);
            }
            else if (const HoldExt* hold = GetEntityHoldExt(world->GetEntityFromID(event.entityID)))
            {
                // A transport or building of no squad: the first squad it holds, when ours.
                const std::vector<uint32_t> held = hold->GetHeldSquadIDs();
                // The empty test guards front(), which is undefined on an empty vector.
                const Squad* first = held.empty() ? nullptr : world->GetSquadFromID(held.front());
                // A hold can carry squads of another player, so the owner is compared with the
                // local player. Only the first entry is looked at: if an ally's squad is listed
                // first and ours second, nothing is said.
                if (first != nullptr && first->GetOwnerID() == m_manager.GetLocalPlayer()->GetID())
                {
                    m_manager.RequestSquadSpeech(
                        30, first, kNone, GetUpgradeSpeechCode(event.blueprint),
                        SpeechLiteral("snn"), SpeechLiteral("com"), nullptr);
                }
            }
            break;
        case GameEventSys::GE_PlanStructureFinished:
        {
            // The builder is named by otherID and the finished structure by entityID, so the squad
            // found at the top of the method isn't used here.
            const Squad* builder = world->GetSquadFromID(event.otherID);
            m_manager.RequestSquadSpeechInline(
                16, builder, GetSquadSpeechCodes(builder),
                GetEntitySpeechCodes(world->GetEntityFromID(event.entityID)),
                GetSpeechGroupToken(builder, 1), SpeechLiteral("com"), nullptr);
            break;
        }
        case GameEventSys::GE_BuildSquadComplete:
        {
            const Squad* created = world->GetSquadFromID(event.squadID);
            m_manager.RequestSquadSpeechInline(26, created, GetSquadSpeechCodes(created), kNone,
                                               GetSpeechGroupToken(created, 1),
                                               SpeechLiteral("spa"), nullptr);
            break;
        }
        case GameEventSys::GE_StrategicPointChanged:
            if (event.kind == 0)
            {
                m_manager.RequestSquadSpeechInline(
                    17, squad, GetSquadSpeechCodes(squad),
                    GetEntitySpeechCodes(world->GetEntityFromID(event.entityID)),
                    GetSpeechGroupToken(squad, 1), SpeechLiteral("com"), nullptr);
            }
            break;
        case GameEventSys::GE_SuppressionChanged:
            if (event.value == 0 && event.kind == 1)
            {
                m_manager.RequestSquadSpeechInline(
                    24, squad, GetSquadSpeechCodes(squad),
                    GetEntitySpeechCodes(world->GetEntityFromID(event.otherID)),
                    GetSquadCoverToken(squad), GetSpeechGroupToken(squad, 1), nullptr);
            }
            break;
        case GameEventSys::GE_SquadProduction:
            // Only a squad that is full again says it.
            if (event.kind == 0 && squad != nullptr && GetSquadLoadoutFill(squad) >= 1.0f)
            {
                // The test is on a ratio of at least 1.0, so a squad brought from half to three
                // quarters of its loadout (0.5 to 0.75) stays silent, and the step that reaches
                // 1.0 speaks.
                m_manager.RequestSquadSpeechInline(27, squad, GetSquadSpeechCodes(squad), kNone,
                                                   GetSpeechGroupToken(squad, 1),
                                                   SpeechLiteral("rar"), nullptr);
            }
            break;
        case GameEventSys::GE_BuilderLeft:
        case GameEventSys::GE_CapturerLeft:
            // Both codes share this request and differ in one token, "bui" or "cap". The amount is
            // how far the job had got and becomes the progress token.
            m_manager.RequestSquadSpeechInline(
                36, squad, GetSquadSpeechCodes(squad), GetSpeechGroupToken(squad, 1),
                SpeechLiteral(event.code == GameEventSys::GE_BuilderLeft ? "bui" : "cap"),
                GetSpeechProgressToken(event.amount), nullptr);
            break;
        case GameEventSys::GE_SquadSpottedTarget:
        {
            const Entity* spotted = world->GetEntityFromID(event.entityID);
            // Either unit may be gone by now. Leaving here lets the rest of the case read both
            // without further tests.
            if (squad == nullptr || spotted == nullptr)
            {
                break;
            }
            const SpeechCodeList race = GetEntityRaceSpeechCode(spotted);
            const Squad* spottedSquad = world->GetSquadFromID(spotted->GetSquadID());
            // A spotted unit in a squad is described by its squad's codes, along with the relation
            // of its owner to the local player. A unit without a squad, such as a lone structure,
            // is described by its own codes and gets no relation token.
            if (spottedSquad != nullptr)
            {
                m_manager.RequestSquadSpeech(
                    34, squad, GetSquadSpeechCodes(squad), GetSquadSpeechCodes(spottedSquad),
                    GetSpeechGroupToken(squad, 1),
                    GetSpeechRelationToken(world->GetAlliance(), m_manager.GetLocalPlayer(),
                                           world->GetPlayerFromID(spottedSquad->GetOwnerID())),
                    &race);
            }
            else
            {
                m_manager.RequestSquadSpeech(33, squad, GetSquadSpeechCodes(squad),
                                             GetEntitySpeechCodes(spotted), kNone,
                                             GetSpeechGroupToken(squad, 1), &race);
            }
            break;
        }
        case GameEventSys::GE_EntityAttacked:
            OnUnderFire(event);
            break;
        case GameEventSys::GE_EntityUnconscious:
        {
            // A unit of ours went down: its squad says so.
            const Entity* downed = world->GetEntityFromID(event.entityID);
            const Squad* downedSquad =
                downed != nullptr ? world->GetSquadFromID(downed->GetSquadID()) : nullptr;
            // The squad was found through the downed entity, so this one test covers both
            // pointers.
            if (downedSquad != nullptr)
            {
                const SpeechCodeList race =
                    GetEntityRaceSpeechCode(world->GetEntityFromID(event.otherID));
                m_manager.RequestSquadSpeech(19, downedSquad, GetEntitySpeechCodes(downed),
                                             GetSpeechFateToken(downed), kNone,
                                             GetSpeechGroupToken(downedSquad, 1), &race);
            }
            break;
        }
        case GameEventSys::GE_EntityRevived:
            if (const Entity* revived = world->GetEntityFromID(event.entityID))
            {
                // The revived entity itself is the speaker here, unlike the case above, where the
                // squad speaks for the unit that went down. Its squad only supplies the group
                // token.
                m_manager.RequestEntitySpeech(
                    28, revived, GetEntitySpeechCodes(revived), kNone,
                    GetSpeechGroupToken(world->GetSquadFromID(revived->GetSquadID()), 1),
                    SpeechLiteral("rev"), nullptr);
            }
            break;
        case GameEventSys::GE_NonGlobalCamoDetected:
            OnMineDetected(event);
            break;
        case AbilityEvent::kEnded:
        {
            // A squad's ability ran its course (not refunded): the squad reports it.
            const SpeechCodeList ability = GetSquadAbilitySpeechCode(squad, event.blueprint);
            // A first code of -1 means the ability has no speech of its own, and such abilities
            // end unannounced. A value other than 0 marks a refund and is silent too.
            if (squad != nullptr && event.value == 0 && ability.GetFirst() != -1)
            {
                const SpeechCodeList race = GetTargetRaceSpeechCode(event.target);
                m_manager.RequestSquadSpeech(15, squad, GetSquadSpeechCodes(squad), ability,
                                             GetTargetSpeechCodes(event.target),
                                             SpeechLiteral("com"), &race);
            }
            break;
        }
        case StateMove::kGameEventCantPath:
            // A unit of ours can find no way: its squad reports the obstacle.
            if (const Entity* blocked = world->GetEntityFromID(event.entityID))
            {
                const Squad* blockedSquad = world->GetSquadFromID(blocked->GetSquadID());
                m_manager.RequestSquadSpeechInline(18, blockedSquad,
                                                   GetSquadSpeechCodes(blockedSquad), kNone, kNone,
                                                   kNone, nullptr);
            }
            break;
        case kGameEventSpeechVehicle:
        {
            const Entity* target = event.target.GetEntity();
            const Squad* targetSquad = event.target.GetSquad();
            // The speaker is the target's squad and not one named by squadID, so a target given as
            // an entity is traced to its squad first.
            if (targetSquad == nullptr && target != nullptr)
            {
                targetSquad = world->GetSquadFromID(target->GetSquadID());
            }
            m_manager.RequestSquadSpeechInline(20, targetSquad, GetSquadSpeechCodes(targetSquad),
                                               kNone, GetSpeechGroupToken(targetSquad, 1),
                                               event.codes, nullptr);
            break;
        }
        case kGameEventEntityCommand:
        {
            // A lone unit that falls is mourned by its squad.
            const Entity* falling = world->GetEntityFromID(event.entityID);
            const Squad* fallingSquad =
                falling != nullptr ? world->GetSquadFromID(falling->GetSquadID()) : nullptr;
            // The unit must still be alive, so the request names its fate with the fixed token
            // "fal" instead of reading it from the entity. With two or more members the squad is
            // not lost by one fall, and nothing is said.
            if (event.kind == kCommandFalling && IsEntityAliveAndSpawned(falling) &&
                fallingSquad != nullptr && fallingSquad->GetMemberCount() == 1)
            {
                m_manager.RequestSquadSpeech(19, fallingSquad, GetSquadSpeechCodes(fallingSquad),
                                             SpeechLiteral("fal"), kNone,
                                             GetSpeechGroupToken(fallingSquad, 1), nullptr);
            }
            break;
        }
        default:
            break;
    }
}

// Chooses who answers an attack. The attacked unit's squad speaks if it has a living member and
// the attacker is still alive; otherwise the attacked entity speaks for itself, provided it is
// alive and was either hit by a mine or is able to fight.
void SpeechGeneratorEV::OnUnderFire(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* attacker = world->GetEntityFromID(event.otherID);
    const Entity* attacked = world->GetEntityFromID(event.entityID);
    // All the conditions must hold to stay silent: an ally's hit with amount 0 is ignored, while
    // one with amount 5 carries on and is reported like any other attack.
    if (attacker != nullptr && attacked != nullptr && event.amount == 0.0f &&
        m_manager.GetRelationship(attacker->GetOwnerID(), attacked->GetOwnerID()) ==
            ModAlliance::R_ALLY)
    {
        return;  // friendly fire that did nothing
    }
    const Squad* attackedSquad =
        attacked != nullptr ? world->GetSquadFromID(attacked->GetSquadID()) : nullptr;
    const Squad* attackerSquad =
        attacker != nullptr ? world->GetSquadFromID(attacker->GetSquadID()) : nullptr;
    // An attacker in a squad is named by the squad's codes, one without a squad by its own.
    const SpeechCodeList attackerCodes = attackerSquad != nullptr
                                             ? GetSquadSpeechCodes(attackerSquad)
                                             : GetEntitySpeechCodes(attacker);
    const SpeechCodeList race = GetEntityRaceSpeechCode(attacker);
    // An attacker that is gone by now fails this test even if the attacked squad is standing. A
    // mine that is no longer spawned after going off therefore falls through to the mine branch
    // below.
    if (IsAnySquadMemberAliveAndSpawned(attackedSquad) && IsEntityAliveAndSpawned(attacker))
    {
        m_manager.RequestSquadSpeechInline(23, attackedSquad, GetSquadSpeechCodes(attackedSquad),
                                           attackerCodes, GetSquadCoverToken(attackedSquad),
                                           GetSpeechGroupToken(attackedSquad, 1), &race);
        return;
    }
    // From here on the speaker is the attacked entity itself, so it has to be alive.
    if (!IsEntityAliveAndSpawned(attacked))
    {
        return;
    }
    // Tested before the combat extension, so a unit that can't fight still reports a mine.
    if (IsEntityMine(attacker))
    {
        m_manager.RequestEntitySpeech(25, attacked, GetEntitySpeechCodes(attacked),
                                      SpeechLiteral("min"), kNone, kNone, &race);
    }
    else if (HasCombatExtension(attacked))
    {
        // A unit without a standing squad that fights answers for itself.
        m_manager.RequestEntitySpeech(23, attacked, GetEntitySpeechCodes(attacked), attackerCodes,
                                      GetEntityCoverToken(attacked),
                                      GetSpeechGroupToken(attackerSquad, 1), &race);
    }
}

/*
 * Turns the local player's orders into acknowledgement requests. OnGameEvent drops events of other
 * players and routes the rest by code to a handler, which looks up the squad or entity by id,
 * builds up to four code lists as tokens and posts them to the manager under a speech event
 * number. The generator keeps no state of its own: the world, selection count, tuning and
 * acknowledging squad are read from the manager at each event. Entity orders reuse the squad
 * handlers by way of the first squad in the entity's hold. An order that finds no speaker or no
 * code ends without a line.
 */
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemodui/speechgenerators.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/speechcodes.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
// Fills the token slots an order has nothing for. Slots go to the file selector by position, so an
// unused one must still be passed.
const SpeechCodeList kNone;

}  // namespace

void SpeechGeneratorOC::OnGameEvent(const QueuedGameEvent& event)
{
    const Player* local = m_manager.GetLocalPlayer();
    // Without a local player no order is acknowledged, and other players' orders end here, so the
    // handlers need not test the owner again.
    if (local == nullptr || event.playerID != local->GetID())
    {
        return;
    }
    switch (event.code)
    {
        case kGameEventBuildOrder:
            // The event's value carries the structure's blueprint id. A squad id that no longer
            // resolves is caught by the null test in OnBuildOrder.
            OnBuildOrder(m_manager.GetWorld()->GetSquadFromID(event.squadID),
                         static_cast<uint32_t>(event.value));
            break;
        case kGameEventSquadCommand:
            OnSquadCommand(event);
            break;
        case kGameEventEntityCommand:
            OnEntityCommand(event);
            break;
        case GameEventSys::GE_WargearAcquired:
            if (IsWargearPickUpAnnounced(event.blueprint))
            {
                OnPickUp(event);
            }
            break;
        default:
            break;
    }
}

// With no acknowledging squad nobody is blocked. If squad A spoke the selection line, an order to
// A passes and the same order to B is dropped, so a group order gets one answer instead of one per
// squad.
bool SpeechGeneratorOC::IsBlocked(const Squad* squad) const
{
    const Squad* acknowledging = m_manager.GetAcknowledgingSquad();
    return acknowledging != nullptr && acknowledging != squad;
}

void SpeechGeneratorOC::OnSquadCommand(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Squad* squad = world->GetSquadFromID(event.squadID);
    uint32_t command = static_cast<uint32_t>(event.kind);
    // The default action has no line of its own, so it is replaced by the concrete command before
    // the switch. Without a squad or controller it stays as it is and ends in the default case.
    if (command == SCMD_DefaultAction && squad != nullptr && squad->GetController() != nullptr)
    {
        // What the squad's controller makes of the default action at the target.
        command = GetSquadDefaultCommand(*squad->GetController(), event.target.GetEntity(),
                                         event.target.GetPosition());
    }
    if (squad == nullptr || IsBlocked(squad))
    {
        return;
    }
    const int32_t count = m_manager.GetSelectionCount();
    const SpeechCodeList codes = GetSquadSpeechCodes(squad);
    const SpeechCodeList group = GetSpeechGroupToken(squad, count);
    const SpeechTuning::Values& tuning = m_manager.GetTuning().GetValues();
    switch (command)
    {
        case SCMD_Stop:
            // Tokens are placed by slot: the group token is third for a stop but second for a
            // move. Moving an argument changes what the file selector is asked for.
            m_manager.RequestSquadSpeech(7, squad, codes, kNone, group, kNone, nullptr);
            break;
        case SCMD_Move:
        case SCMD_AttackMove:
            // A move speaks as event 9 and an attack-move as event 3, with the same tokens: the
            // group, the cover at the target and the distance to it, graded by the two tuning
            // limits.
            m_manager.RequestSquadSpeech(
                command == SCMD_Move ? 9 : 3, squad, codes, group,
                GetTargetCoverToken(event.target),
                GetSpeechDistanceToken(event.target, squad, tuning.targetDistanceClose,
                                       tuning.targetDistanceFar),
                nullptr);
            break;
        case SCMD_Attack:
            OnAttackCommand(squad, event.target);
            break;
        case SCMD_Capture:
            // The inline request does not repeat the acknowledging-squad test of
            // RequestSquadSpeech, so it relies on the IsBlocked test made above.
            m_manager.RequestSquadSpeechInline(5, squad, codes, GetTargetSpeechCodes(event.target),
                                               group, SpeechLiteral("ass"), nullptr);
            break;
        case SCMD_BuildStructure:
            if (const Entity* structure = event.target.GetEntity())
            {
                // The structure comes from the target here, not from the event's value. A
                // structure without a blueprint is passed on as id 0, and an id the database can't
                // find ends in OnBuildOrder without a line.
                OnBuildOrder(squad, structure->GetBlueprint() != nullptr
                                        ? structure->GetBlueprint()->GetID()
                                        : 0u);
            }
            break;
        case SCMD_Upgrade:
        {
            const SpeechCodeList upgrade = GetUpgradeSpeechCode(event.blueprint);
            // A first code of -1 marks an empty list: an upgrade that has no speech code is not
            // announced.
            if (upgrade.GetFirst() != -1)
            {
                m_manager.RequestSquadSpeech(14, squad, codes, upgrade, group, SpeechLiteral("ass"),
                                             nullptr);
            }
            break;
        }
        case SCMD_Load:
        case SCMD_UnloadSquads:
        {
            // Boarding the transport the order names; or the squad's own hold letting out the
            // squad the order names, else its first one.
            const Entity* transport = nullptr;
            const Squad* loaded = nullptr;
            GetLoadCommandTargets(event, squad, transport, loaded);
            OnLoadCommand(transport, loaded, command == SCMD_Load);
            break;
        }
        case SCMD_Retreat:
            m_manager.RequestSquadSpeech(10, squad, codes, kNone, group, kNone, nullptr);
            break;
        case SCMD_Ability:
            OnAbilityCommand(squad, event);
            break;
        case SCMD_SetCamouflageStance:
            // The proxy names the stance's blueprint when it resolved one.
            if (event.blueprint != nullptr)
            {
                // The stance line puts a fixed code in the slot where other orders put the squad's
                // own codes, and shares event 0 with abilities.
                m_manager.RequestSquadSpeech(0, squad, SpeechLiteral("hfr"), kNone, kNone, kNone,
                                             nullptr);
            }
            break;
        default:
            break;
    }
}

void SpeechGeneratorOC::OnAbilityCommand(const Squad* squad, const QueuedGameEvent& event)
{
    // The proxy resolves the ability (the event's blueprint) and its target.
    const SpeechCodeList ability = GetSquadAbilitySpeechCode(squad, event.blueprint);
    // An ability without a speech code is silent, whoever uses it. The tests are repeated here
    // because entity orders reach this method without passing through OnSquadCommand.
    if (squad == nullptr || IsBlocked(squad) || ability.GetFirst() == -1)
    {
        return;
    }
    const SpeechCodeList race = GetTargetRaceSpeechCode(event.target);
    // The target's race travels as the extra list and replaces the manager's default target race
    // when the file is chosen. Passing the address of a local is fine, since the list is copied
    // into the queue entry during the call.
    m_manager.RequestSquadSpeech(0, squad, GetSquadSpeechCodes(squad), ability,
                                 GetTargetSpeechCodes(event.target), SpeechLiteral("ass"), &race);
}

// Reached from squad orders and, with a held squad, from entity orders, so it makes its own null
// and blocked tests. A null squad is an ordinary case: it is what an empty hold gives.
void SpeechGeneratorOC::OnAttackCommand(const Squad* squad, const Target& target)
{
    if (squad == nullptr || IsBlocked(squad))
    {
        return;
    }
    const SpeechCodeList race = GetTargetRaceSpeechCode(target);
    m_manager.RequestSquadSpeech(2, squad, GetSquadSpeechCodes(squad), GetTargetSpeechCodes(target),
                                 GetSpeechLevelToken(squad, target),
                                 GetSpeechGroupToken(squad, m_manager.GetSelectionCount()), &race);
}

void SpeechGeneratorOC::OnEntityCommand(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* entity = world->GetEntityFromID(event.entityID);
    // A known entity that is dead or not spawned ends here. A null one goes on, and
    // RequestEntitySpeech or the null squad tests drop it later.
    if (entity != nullptr && !IsEntityAliveAndSpawned(entity))
    {
        return;
    }
    const SpeechTuning::Values& tuning = m_manager.GetTuning().GetValues();
    switch (static_cast<uint32_t>(event.kind))
    {
        case CMD_Stop:
            m_manager.RequestEntitySpeech(7, entity, GetEntitySpeechCodes(entity), kNone, kNone,
                                          kNone, nullptr);
            break;
        case CMD_Move:
        {
            // The squad shapes just the group and distance tokens; the speaker is the entity
            // itself, with its own timing record.
            const Squad* squad =
                entity != nullptr ? world->GetSquadFromID(entity->GetSquadID()) : nullptr;
            m_manager.RequestEntitySpeech(
                9, entity, GetEntitySpeechCodes(entity),
                GetSpeechGroupToken(squad, m_manager.GetSelectionCount()),
                GetTargetCoverToken(event.target),
                GetSpeechDistanceToken(event.target, squad, tuning.targetDistanceClose,
                                       tuning.targetDistanceFar),
                nullptr);
            break;
        }
        case CMD_Attack:
            // A transport's or a building's attack is answered by the first squad it holds.
            OnAttackCommand(FirstHeldSquad(entity), event.target);
            break;
        case CMD_Ability:
            // The blueprint's code is looked up for the held squad, which also speaks the line. An
            // empty hold gives null and no line.
            OnAbilityCommand(FirstHeldSquad(entity), event);
            break;
        case CMD_Upgrade:
        {
            const SpeechCodeList upgrade = GetUpgradeSpeechCode(event.blueprint);
            if (upgrade.GetFirst() != -1)
            {
                m_manager.RequestEntitySpeech(14, entity, upgrade, kNone, kNone, kNone, nullptr);
            }
            break;
        }
        case CMD_UnloadSquads:
        {
            // The squad named by the target, else the first one the hold holds.
            if (GetEntityHoldExt(entity) == nullptr)
            {
                break;
            }
            OnLoadCommand(entity, NamedOrHeldSquad(event.target, entity), false);
            break;
        }
        default:
            break;
    }
}

// The squad speaks and the transport is only named in its line, so the acknowledging-squad rule is
// applied to the squad.
void SpeechGeneratorOC::OnLoadCommand(const Entity* transport, const Squad* squad, bool load)
{
    if (transport == nullptr || squad == nullptr || IsBlocked(squad))
    {
        return;
    }
    // A transport of its own (no squad), a vehicle or a building is named by its blueprint;
    // a unit that carries others by its own codes.
    const PropertyBagGroup* blueprint = transport->GetBlueprint();
    // Having no squad decides at once. For a transport with a squad the blueprint must be there
    // and fully loaded before its infos are queried, so the order of these tests matters.
    const bool byBlueprint = transport->GetSquadID() == Squad::InvalidID ||
                             (blueprint != nullptr && blueprint->IsLoadComplete() &&
                              (QueryPostureExtInfo(*blueprint) != nullptr ||
                               QueryStructureExtInfo(*blueprint) != nullptr));
    const SpeechCodeList vehicle =
        byBlueprint ? GetBlueprintSpeechCode(blueprint) : GetEntitySpeechCodes(transport);
    m_manager.RequestSquadSpeech(load ? 8 : 13, squad, GetSquadSpeechCodes(squad), vehicle,
                                 SpeechLiteral(load ? "lod" : "uld"),
                                 GetSpeechGroupToken(squad, m_manager.GetSelectionCount()),
                                 nullptr);
}

const Squad* SpeechGeneratorOC::FirstHeldSquad(const Entity* entity) const
{
    const HoldExt* hold = GetEntityHoldExt(entity);
    if (hold == nullptr)
    {
        return nullptr;
    }
    const std::vector<uint32_t> held = hold->GetHeldSquadIDs();
    // The empty test must come first, as front() on an empty vector is undefined. The id may also
    // no longer resolve, so callers have to expect null either way.
    return held.empty() ? nullptr : m_manager.GetWorld()->GetSquadFromID(held.front());
}

const Squad* SpeechGeneratorOC::NamedOrHeldSquad(const Target& target, const Entity* holder) const
{
    const Entity* named = target.GetEntity();
    const Squad* squad =
        named != nullptr ? m_manager.GetWorld()->GetSquadFromID(named->GetSquadID()) : nullptr;
    // A target entity without a squad does not end the search: the target's own squad is tried
    // next, then the holder's first.
    if (squad == nullptr)
    {
        squad = target.GetSquad();
    }
    return squad != nullptr ? squad : FirstHeldSquad(holder);
}

// Serves both the build event, which brings an id, and the build command, whose id is read from
// the target structure.
void SpeechGeneratorOC::OnBuildOrder(const Squad* squad, uint32_t blueprintID)
{
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    if (squad == nullptr || IsBlocked(squad) || database == nullptr)
    {
        return;
    }
    const PropertyBagGroup* structure = database->GetGroup(BGT_Entity, blueprintID);
    if (structure == nullptr)
    {
        return;
    }
    // The structure's code takes the second slot and the group token the third, under event 4.
    m_manager.RequestSquadSpeech(
        4, squad, GetSquadSpeechCodes(squad), GetBlueprintSpeechCode(structure),
        GetSpeechGroupToken(squad, m_manager.GetSelectionCount()), SpeechLiteral("ass"), nullptr);
}

// The squad answers, and the picked-up thing, found through the event's otherID, supplies the
// second token. The blueprint was already checked by OnGameEvent.
void SpeechGeneratorOC::OnPickUp(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Squad* squad = world->GetSquadFromID(event.squadID);
    if (squad == nullptr || IsBlocked(squad))
    {
        return;
    }
    m_manager.RequestSquadSpeechInline(6, squad, GetSquadSpeechCodes(squad),
                                       GetEntitySpeechCodes(world->GetEntityFromID(event.otherID)),
                                       kNone, kNone, nullptr);
}

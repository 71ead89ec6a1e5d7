/*
 * Turns queued game events into announcer lines for the local player, and keeps the two pieces of
 * state this needs: kill counts per entity and a cooldown for ticker standings. OnGameEvent runs
 * OnCommon first, whoever the event belongs to, and then passes it to OnLocal or OnAllied; ticker
 * events are looked at only if the event's player is neither. CountKill raises the counts, which
 * drop back when a unit goes down or dies. Update runs the cooldown down and TryTickerTimer starts
 * it again, both under the same mutex.
 */
#include "game/gamemodui/speechgenerators.h"

#include <algorithm>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/abilities/abilityevent.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
const SpeechCodeList kNone;
constexpr uint32_t kNeutralTeam = 10000;

// Marks the units that take part in kill counting: those whose blueprint enables unconsciousness.
// The tests run in order, so the blueprint is queried only once it exists and has finished
// loading; anything short of that counts as no.
bool GoesUnconsciousOnDeath(const Entity* entity)
{
    if (entity == nullptr || entity->GetBlueprint() == nullptr ||
        !entity->GetBlueprint()->IsLoadComplete())
    {
        return false;
    }
    const HealthExtInfo* health = QueryHealthExtInfo(*entity->GetBlueprint());
    return health != nullptr && health->unconsciousEnabled;
}
}  // namespace

// Runs the ticker cooldown down by the elapsed seconds. The value is held at 0, so with 0.5 left
// and a step of 0.7 it ends at 0 and not at -0.2. The lock is shared with the other methods that
// touch the timer.
void SpeechGeneratorIE::Update(float seconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_tickerTimer > 0.0f)
    {
        m_tickerTimer = std::max(0.0f, m_tickerTimer - seconds);
    }
}

float SpeechGeneratorIE::GetTickerTimer() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_tickerTimer;
}

// Looks up with find because the method is const and a read shouldn't add an entry. An entity
// without an entry has a count of 0, the same as one whose count was reset.
int32_t SpeechGeneratorIE::GetKillCount(uint32_t entityID) const
{
    const auto found = m_killCounts.find(entityID);
    return found != m_killCounts.end() ? found->second : 0;
}

// Tests the cooldown and starts it again in one step, under one lock, so two callers can't both
// find it expired. A true result uses up the turn: call it only when the line will really be
// requested.
bool SpeechGeneratorIE::TryTickerTimer()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_tickerTimer > 0.0f)
    {
        return false;
    }
    m_tickerTimer = m_manager.GetTuning().GetValues().tickerStatusTimer;
    return true;
}

void SpeechGeneratorIE::OnGameEvent(const QueuedGameEvent& event)
{
    const Player* local = m_manager.GetLocalPlayer();
    if (local == nullptr || m_manager.GetWorld() == nullptr)
    {
        return;
    }
    // Runs before the split by player and without a return, so one event can be handled here and
    // again in OnLocal or OnAllied. A code added to OnCommon as well as to one of those can
    // produce two requests.
    OnCommon(event);
    if (event.playerID == local->GetID())
    {
        OnLocal(event);
        return;
    }
    const int32_t relation = m_manager.GetRelationship(event.playerID, local->GetID());
    if (relation == ModAlliance::R_ALLY)
    {
        OnAllied(event);
        return;
    }
    // Reached only when the event's player is neither the local one nor an ally. The side
    // concerned is therefore carried in event.kind as a game team id, not in playerID.
    if (event.code == kGameEventTickerUpdate || event.code == kGameEventTickerStanding)
    {
        const ModAlliance& alliance = m_manager.GetWorld()->GetAlliance();
        const int32_t team = alliance.GetGameTeamID(local->GetID());
        // Decides whose numbers these are. In an update it only picks the token "own" or "nno"; in
        // a standing it also decides which of the two values is ours.
        const bool own = event.kind == team;
        if (event.code == kGameEventTickerUpdate)
        {
            // Each ticker mark the value passed on its way down.
            for (const SpeechCodeValue& entry : m_manager.GetTuning().GetTickerStatus())
            {
                // Here value is the old number and value2 the new one. A mark equal to the new
                // number counts as passed, one equal to the old number doesn't. Going from 100 to
                // 50 speaks a mark at 50; going on from 50 to 40 doesn't repeat it. One large drop
                // can speak several marks, and a rise speaks none.
                if (event.value2 <= entry.value && entry.value < event.value)
                {
                    m_manager.RequestPlayerSpeech(69, kNone, entry.code, kNone,
                                                  SpeechLiteral(own ? "own" : "nno"));
                }
            }
        }
        else if (TryTickerTimer())
        {
            // A standing carries both sides' numbers, with value belonging to the team in kind. If
            // that isn't our team the two are swapped, so GetSpeechWinLossToken gets our number
            // first either way. With value 30 and value2 80 for the other team, mine is 80 and
            // other is 30.
            const int32_t mine = own ? event.value : event.value2;
            const int32_t other = own ? event.value2 : event.value;
            m_manager.RequestPlayerSpeech(69, kNone, GetSpeechWinLossToken(mine, other), kNone,
                                          SpeechLiteral("own"));
        }
    }
}

// Handles events of a player allied to the local one. The entity is looked up once from entityID,
// and its meaning depends on the code: the point that changed, the unit that went down or came
// back, or the unit that did the spotting.
void SpeechGeneratorIE::OnAllied(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Player* local = m_manager.GetLocalPlayer();
    const Entity* entity = world->GetEntityFromID(event.entityID);
    switch (event.code)
    {
        case GameEventSys::GE_StrategicPointChanged:
            if (event.kind == 0)
            {
                m_manager.RequestPlayerSpeech(67, kNone, GetEntitySpeechCodes(entity), kNone,
                                              SpeechLiteral("aco"));
            }
            break;
        case GameEventSys::GE_EntityUnconscious:
            // An ally's unit went down.
            if (entity != nullptr && entity->GetSquadID() != Squad::InvalidID)
            {
                m_manager.RequestPlayerSpeech(
                    57, GetEntitySpeechCodes(world->GetEntityFromID(event.otherID)),
                    GetEntitySpeechCodes(entity), kNone,
                    GetSpeechRelationToken(world->GetAlliance(), local,
                                           world->GetPlayerFromID(event.playerID)));
            }
            break;
        case GameEventSys::GE_EntityRevived:
            // An ally's unit is back: "ars" when another entity revived it, else "arv".
            if (entity != nullptr)
            {
                m_manager.RequestPlayerSpeech(
                    68, GetEntitySpeechCodes(entity), kNone,
                    GetSpeechGroupToken(world->GetSquadFromID(entity->GetSquadID()), 1),
                    SpeechLiteral(event.otherID != 0 ? "ars" : "arv"));
            }
            break;
        case GameEventSys::GE_EntitySpottedTarget:
        {
            // An ally's unit spotted a squad member.
            const Entity* spotted = world->GetEntityFromID(event.otherID);
            // The spotted unit is reported by its squad, so one that belongs to no squad is left
            // out. A non-null spottedSquad also proves that spotted is non-null, which the owner
            // lookup below relies on.
            const Squad* spottedSquad =
                spotted != nullptr ? world->GetSquadFromID(spotted->GetSquadID()) : nullptr;
            if (entity != nullptr && spottedSquad != nullptr)
            {
                // The relation token compares the local player with the owner of the spotted unit,
                // not with the ally who saw it.
                m_manager.RequestPlayerSpeech(
                    56, GetEntitySpeechCodes(entity), GetSquadSpeechCodes(spottedSquad), kNone,
                    GetSpeechRelationToken(world->GetAlliance(), local,
                                           world->GetPlayerFromID(spotted->GetOwnerID())));
            }
            break;
        }
        default:
            break;
    }
}

// Handles the codes that matter whoever the event's player is. Since playerID hasn't been sorted
// yet, each case works out from the owners of the units involved how they stand to the local
// player.
void SpeechGeneratorIE::OnCommon(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Player* local = m_manager.GetLocalPlayer();
    switch (event.code)
    {
        case GameEventSys::GE_EntityKilled:
            OnLossOrKill(event);
            // The kill is counted before the dead entity's entry is erased. If a unit is named as
            // its own killer, the entry made by counting is removed again at once; in the opposite
            // order it would stay behind under a dead id.
            CountKill(event.otherID);
            // The dead entity's count goes with it: a new entity of a reused id starts at 0.
            m_killCounts.erase(event.entityID);
            break;
        case GameEventSys::GE_EntityUnconscious:
        {
            // Going down ends a unit's run of kills, so its count starts again from 0. The test
            // matches the one in CountKill, which keeps no counts in a campaign.
            if (m_manager.IsNonCampaign())
            {
                m_killCounts[event.entityID] = 0;
            }
            const Entity* downed = world->GetEntityFromID(event.entityID);
            const Entity* attacker = world->GetEntityFromID(event.otherID);
            // Guards only the spoken line. The attacker's count below goes up even if the downed
            // entity can no longer be found.
            if (downed != nullptr)
            {
                const bool allied =
                    m_manager.GetRelationship(downed->GetOwnerID(), local->GetID()) ==
                    ModAlliance::R_ALLY;
                m_manager.RequestPlayerSpeech(
                    allied ? 57 : 58, GetSpeakerSpeechCodes(attacker), GetEntitySpeechCodes(downed),
                    kNone,
                    GetSpeechRelationToken(world->GetAlliance(),
                                           world->GetPlayerFromID(downed->GetOwnerID()), local));
            }
            // Downing a unit adds to the attacker's count just as a kill does.
            CountKill(event.otherID);
            break;
        }
        case GameEventSys::GE_SquadLevelUp:
            if (m_manager.IsNonCampaign())
            {
                char level[8];
                // Writes the level with at least three digits, because the speech token is built
                // from the text: level 2 becomes "002" and level 12 becomes "012". The buffer
                // holds seven characters and the terminator, and snprintf cuts off anything
                // longer.
                std::snprintf(level, sizeof(level), "%.3d", static_cast<int>(event.value));
                m_manager.RequestPlayerSpeech(
                    70, GetSquadSpeechCodes(world->GetSquadFromID(event.squadID)),
                    SpeechLiteral(level), kNone,
                    GetSpeechRelationToken(world->GetAlliance(),
                                           world->GetPlayerFromID(event.playerID), local));
            }
            break;
        case GameEventSys::GE_EntityAttacked:
        {
            const Entity* attacked = world->GetEntityFromID(event.entityID);
            const Entity* attacker = world->GetEntityFromID(event.otherID);
            // Only structures are announced as under attack, and mines are left out even if they
            // count as such. Both units must still exist, since their owners are compared next.
            if (attacked == nullptr || attacker == nullptr || !IsSpeechStructure(attacked) ||
                IsEntityMine(attacked))
            {
                break;
            }
            const uint32_t owner = attacked->GetOwnerID();
            // Hits between allied owners are no attack worth announcing, whatever their amount.
            if (m_manager.GetRelationship(owner, attacker->GetOwnerID()) == ModAlliance::R_ALLY)
            {
                break;
            }
            // Lets through structures of the local player or of an ally. The id is compared on its
            // own, so the local player's buildings pass whatever GetRelationship says about a
            // player and itself.
            if (owner != local->GetID() &&
                m_manager.GetRelationship(owner, local->GetID()) != ModAlliance::R_ALLY)
            {
                break;
            }
            m_manager.RequestPlayerSpeech(
                63, GetEntitySpeechCodes(attacked), kNone, kNone,
                GetSpeechRelationToken(world->GetAlliance(), world->GetPlayerFromID(owner), local));
            break;
        }
        default:
            break;
    }
}

// Announces a death as a loss if the dead unit was the local player's or an ally's. On the other
// sides only one case is spoken: a unit with a squad, killed by a structure that the local player
// owns. Mines, allied fire and deaths whose units no longer resolve are dropped first.
void SpeechGeneratorIE::OnLossOrKill(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Player* local = m_manager.GetLocalPlayer();
    const Entity* dead = world->GetEntityFromID(event.entityID);
    const Entity* killer = world->GetEntityFromID(event.otherID);
    if (dead == nullptr || killer == nullptr || IsEntityMine(dead) ||
        m_manager.GetRelationship(dead->GetOwnerID(), killer->GetOwnerID()) == ModAlliance::R_ALLY)
    {
        return;
    }
    const Player* deadOwner = world->GetPlayerFromID(dead->GetOwnerID());
    const bool ours =
        dead->GetOwnerID() == local->GetID() ||
        m_manager.GetRelationship(dead->GetOwnerID(), local->GetID()) == ModAlliance::R_ALLY;
    if (!ours)
    {
        // The owner test is by id, so a kill by an ally's structure isn't announced. The dead unit
        // is named by its squad's codes, hence the need for a valid squad id.
        if (IsSpeechStructure(killer) && killer->GetOwnerID() == local->GetID() &&
            dead->GetSquadID() != Squad::InvalidID)
        {
            m_manager.RequestPlayerSpeech(
                57, GetEntitySpeechCodes(killer), GetEntitySquadSpeechCodes(dead), kNone,
                GetSpeechRelationToken(world->GetAlliance(), deadOwner, local));
        }
        return;
    }
    m_manager.RequestPlayerSpeech(58, GetSpeakerSpeechCodes(killer), GetEntitySpeechCodes(dead),
                                  GetSpeechGroupToken(world->GetSquadFromID(dead->GetSquadID()), 1),
                                  GetSpeechRelationToken(world->GetAlliance(), deadOwner, local));
}

// Adds one to the killer's count and announces a streak when the count reaches a tuned number.
// Nothing is counted in a campaign, for a killer that no longer exists, or for one that can't go
// unconscious. It isn't limited to the local player's units: the relation token tells whose unit
// it was.
void SpeechGeneratorIE::CountKill(uint32_t killerID)
{
    ModWorld* world = m_manager.GetWorld();
    const Entity* killer = world->GetEntityFromID(killerID);
    if (!m_manager.IsNonCampaign() || killer == nullptr || !GoesUnconsciousOnDeath(killer))
    {
        return;
    }
    // The subscript creates a missing entry at 0, so a unit's first kill gives 1.
    const int32_t count = ++m_killCounts[killerID];
    for (const SpeechCodeValue& entry : m_manager.GetTuning().GetKillingStreak())
    {
        // Compared for equality, so a streak is spoken on the kill that reaches it and not on
        // those after. With entries at 3 and 5, kills three and five speak and kill four is
        // silent. A streak number below 1 would never match.
        if (entry.value == count)
        {
            m_manager.RequestPlayerSpeech(
                71, GetEntitySpeechCodes(killer), entry.code, kNone,
                GetSpeechRelationToken(world->GetAlliance(),
                                       world->GetPlayerFromID(killer->GetOwnerID()),
                                       m_manager.GetLocalPlayer()));
        }
    }
}

// Handles events of the local player. Squad and entity are both looked up beforehand and either
// may be null, as many codes carry only one of the two ids; in the upgrade cases a null squad
// tells that the upgrade doesn't belong to a squad.
void SpeechGeneratorIE::OnLocal(const QueuedGameEvent& event)
{
    ModWorld* world = m_manager.GetWorld();
    const Squad* squad = world->GetSquadFromID(event.squadID);
    const Entity* entity = world->GetEntityFromID(event.entityID);
    switch (event.code)
    {
        case GameEventSys::GE_UpgradeStarted:
            if (squad != nullptr)
            {
                m_manager.RequestPlayerSpeech(65, GetSquadSpeechCodes(squad),
                                              GetUpgradeSpeechCode(event.blueprint),
                                              GetSpeechGroupToken(squad, 1), SpeechLiteral("ass"));
            }
            else
            {
                m_manager.RequestPlayerSpeech(65, kNone, GetUpgradeSpeechCode(event.blueprint),
                                              kNone, SpeechLiteral("ass"));
            }
            break;
        case GameEventSys::GE_UpgradeComplete:
            // A squad's finished upgrade gets no announcer line here; SpeechGeneratorEV lets the
            // squad report it.
            if (squad == nullptr)
            {
                m_manager.RequestPlayerSpeech(61, kNone, GetUpgradeSpeechCode(event.blueprint),
                                              kNone, SpeechLiteral("com"));
            }
            break;
        case GameEventSys::GE_UpgradeCancelled:
            // Only a cancelled squad upgrade is announced. Cancelling one that belongs to no squad
            // is silent.
            if (squad != nullptr)
            {
                m_manager.RequestPlayerSpeech(62, GetSquadSpeechCodes(squad), kNone,
                                              SpeechLiteral("upg"), kNone);
            }
            break;
        case GameEventSys::GE_ConstructionBegun:
        case GameEventSys::GE_ConstructionComplete:
            m_manager.RequestPlayerSpeech(
                66, kNone, GetEntitySpeechCodes(entity), kNone,
                SpeechLiteral(event.code == GameEventSys::GE_ConstructionBegun ? "ass" : "com"));
            break;
        case GameEventSys::GE_PopulationCapReached:
            m_manager.RequestPlayerSpeech(53, kNone, kNone, kNone, kNone);
            break;
        case GameEventSys::GE_StrategicPointChanged:
            // Only kind 1 is announced here. Kind 0 is taken by SpeechGeneratorEV as squad speech,
            // so no single change draws a line from both.
            if (event.kind == 1)
            {
                m_manager.RequestPlayerSpeech(48, kNone, GetEntitySpeechCodes(entity), kNone,
                                              SpeechLiteral("los"));
            }
            break;
        case 32:
        case 118:
        {
            static constexpr const char* kResources[4] = {"req", "pow", "pop", "wag"};
            // The kind indexes the table above, so it must lie between 0 and 3: kind 1 gives
            // "pow", and a kind of 4 or -1 is ignored. The bound has to grow with the table.
            if (event.kind >= 0 && event.kind < 4)
            {
                m_manager.RequestPlayerSpeech(
                    72, kNone, kNone, SpeechLiteral(kResources[event.kind]), SpeechLiteral("res"));
            }
            break;
        }
        case GameEventSys::GE_CapturerLost:
        case GameEventSys::GE_BuilderLost:
            m_manager.RequestPlayerSpeech(
                62, GetEntitySpeechCodes(entity), kNone,
                SpeechLiteral(event.code == GameEventSys::GE_CapturerLost ? "cap" : "bui"),
                GetSpeechProgressToken(event.amount));
            break;
        case GameEventSys::GE_PlayerWin:
        case GameEventSys::GE_PlayerLose:
            // A finished campaign closes with its own ending, not the announcer's.
            if (event.code == GameEventSys::GE_PlayerWin && IsLoadedCampaignComplete())
            {
                break;
            }
            m_manager.RequestPlayerSpeech(
                50, kNone, kNone, kNone,
                SpeechLiteral(event.code == GameEventSys::GE_PlayerWin ? "won" : "los"));
            break;
        case AbilityEvent::kRecharged:
        {
            // A player's or a building's timed ability is ready again.
            const SpeechCodeList ability = GetAbilitySpeechCode(event.blueprint);
            // Other owner kinds, such as a squad, are left out. A first code of -1 means the
            // ability has no speech code and stays silent.
            if ((event.kind == OwnerPointer::OP_Player || event.kind == OwnerPointer::OP_Entity) &&
                ability.GetFirst() != -1)
            {
                m_manager.RequestPlayerSpeech(52, ability, kNone, kNone, kNone);
            }
            break;
        }
        case AbilityEvent::kActivated:
            // A player ability took effect.
            if (const SpeechCodeList ability = GetAbilitySpeechCode(event.blueprint);
                ability.GetFirst() != -1)
            {
                // Second half of a pair: the order is announced with "ass" under
                // kGameEventPlayerCommand, and the effect with "com" here.
                m_manager.RequestPlayerSpeech(
                    51, kNone, ability, GetTargetSpeechCodes(event.target), SpeechLiteral("com"));
            }
            break;
        case GameEventSys::GE_CustomUIEvent:
            // A tier reached: the value, capped at 4, names it.
            if (event.kind == 4)
            {
                static constexpr const char* kTiers[5] = {"", "1", "2", "3", "4"};
                // Keeps the index inside the five-entry table: a value of 7 is read as 4 and a
                // negative one as 0.
                const int32_t tier = std::clamp(event.value, 0, 4);
                m_manager.RequestPlayerSpeech(48, kNone, SpeechLiteral("TI"),
                                              SpeechLiteral(kTiers[tier]), kNone);
            }
            break;
        case kGameEventPlayerCommand:
            // A player ability ordered: the proxy resolves the ability and its target.
            if (const SpeechCodeList ability = GetAbilitySpeechCode(event.blueprint);
                event.kind == static_cast<int32_t>(PCMD_Ability) && ability.GetFirst() != -1)
            {
                // The ability is looked up before the kind is tested, so the lookup runs for other
                // player commands too, but the line is requested only for PCMD_Ability.
                m_manager.RequestPlayerSpeech(
                    51, kNone, ability, GetTargetSpeechCodes(event.target), SpeechLiteral("ass"));
            }
            break;
        case GameEventSys::GE_WargearAcquired:
            // Wargear picked up by a squad of ours (the proxy's event), unless consumable.
            if (squad != nullptr && IsWargearPickUpAnnounced(event.blueprint))
            {
                // The squad is the one that picked the wargear up; the item itself is named by
                // otherID.
                m_manager.RequestPlayerSpeech(
                    64, GetSquadSpeechCodes(squad),
                    GetEntitySpeechCodes(world->GetEntityFromID(event.otherID)), kNone, kNone);
            }
            break;
        case kGameEventSquadCommand:
            if (event.kind == 49 && squad != nullptr)
            {
                m_manager.RequestPlayerSpeech(54, GetSquadSpeechCodes(squad), kNone,
                                              GetSpeechGroupToken(squad, 1), SpeechLiteral("ris"));
            }
            break;
        default:
            break;
    }
}

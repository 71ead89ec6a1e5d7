#pragma once

// The game events the entity and squad controllers send through GameEventSys. Objects are
// named by id: a listener looks them up in the world while the send lasts.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class PropertyBagGroup;

// An entity acting at a position (GE_ArtilleryFired: the firing entity and its target position).
struct PositionGameEvent : GameEventSys::Event
{
    PositionGameEvent(int32_t code, const Player* owner, uint32_t entity, const Math::Vector3f& at)
        : Event(code, owner), entityID(entity), position(at)
    {
    }
    uint32_t entityID;
    Math::Vector3f position;
};

// GE_StructurePlaced and GE_StructureRefunded: the structure's blueprint id and where it stands
// (or was to stand).
struct StructurePlacementEvent : GameEventSys::Event
{
    StructurePlacementEvent(int32_t code, const Player* owner, uint32_t blueprint,
                            const Math::Vector3f& at)
        : Event(code, owner), blueprintID(blueprint), position(at)
    {
    }
    uint32_t blueprintID;
    Math::Vector3f position;
};

// GE_SquadRetreat: a squad began to retreat, with its owner and the target it runs to.
struct SquadRetreatEvent : GameEventSys::Event
{
    SquadRetreatEvent(const Player* owner, uint32_t squad, const Target& to)
        : Event(GameEventSys::GE_SquadRetreat, owner), squadID(squad), target(to)
    {
    }
    uint32_t squadID;
    Target target;
};

// GE_SquadCreated, GE_SquadKilled (with the entity that left last), GE_SquadControllerGone.
struct SquadGameEvent : GameEventSys::Event
{
    SquadGameEvent(int32_t code, const Player* owner, uint32_t squad, uint32_t entity)
        : Event(code, owner), squadID(squad), entityID(entity)
    {
    }
    uint32_t squadID;
    uint32_t entityID;  // 0 when the event names no entity
};

// GE_EntityXPGained and GE_SquadXPGained (the experience gained), GE_EntityLevelUp and
// GE_SquadLevelUp (the new level): the owner's player and the entity or squad that levels.
struct LevelingGameEvent : GameEventSys::Event
{
    LevelingGameEvent(int32_t code, const Player* owner, uint32_t object, float gained,
                      uint32_t newLevel)
        : Event(code, owner), objectID(object), experience(gained), level(newLevel)
    {
    }
    uint32_t objectID;  // the entity's or the squad's id, by the code
    float experience;   // XP events
    uint32_t level;     // level-up events
};

// GE_UpgradeStarted, GE_UpgradeComplete (with the container's flag) and GE_UpgradeCancelled:
// the owner that buys the upgrade and the upgrade.
struct UpgradeGameEvent : GameEventSys::Event
{
    UpgradeGameEvent(int32_t code, const Player* player, const ConstOwnerPointer& buyer,
                     const PropertyBagGroup* bought, bool eventFlag = false)
        : Event(code, player), owner(buyer), upgrade(bought), flag(eventFlag)
    {
    }
    ConstOwnerPointer owner;
    const PropertyBagGroup* upgrade;
    bool flag;
};

// GE_PopulationCapReached: the producing entity (0 for a squad owner) and the cap type that
// would overflow (CT_Personnel 0, CT_Vehicle 1).
struct PopulationCapReachedEvent : GameEventSys::Event
{
    PopulationCapReachedEvent(const Player* player, uint32_t producer, int32_t cap)
        : Event(GameEventSys::GE_PopulationCapReached, player), entityID(producer), capType(cap)
    {
    }
    uint32_t entityID;
    int32_t capType;
};

// GE_SquadCapReached: the blueprint whose cap is reached.
struct BlueprintGameEvent : GameEventSys::Event
{
    BlueprintGameEvent(int32_t code, const Player* player, const PropertyBagGroup* group)
        : Event(code, player), blueprint(group)
    {
    }
    const PropertyBagGroup* blueprint;
};

// GE_SquadProduction: the squad (0 for none) and the notice: 0 reinforcement completed, 1
// queued, 2 cancelled, 3 refused for a full queue, 5 refused or failed for another reason.
struct SquadProductionEvent : GameEventSys::Event
{
    enum Notice : int32_t
    {
        SP_ReinforceCompleted = 0,
        SP_ReinforceQueued = 1,
        SP_ReinforceCancelled = 2,
        SP_QueueFull = 3,
        SP_Refused = 5,
    };
    SquadProductionEvent(const Player* player, uint32_t squad, int32_t kind)
        : Event(GameEventSys::GE_SquadProduction, player), squadID(squad), notice(kind)
    {
    }
    uint32_t squadID;
    int32_t notice;
    int32_t value = -1;
};

// GE_OwnerNotice and GE_OwnerNoticeApplied: the entity, its owner and the notice's value.
struct EntityGameEvent : GameEventSys::Event
{
    EntityGameEvent(int32_t code, const Player* owner, uint32_t entity, uint32_t eventValue)
        : Event(code, owner), entityID(entity), value(eventValue)
    {
    }
    uint32_t entityID;
    uint32_t value;
};

// GE_DamageKicker: the owner's player of the damage (or none), the damaged entity, the amount.
struct DamageKickerEvent : GameEventSys::Event
{
    DamageKickerEvent(const Player* owner, uint32_t entity, float amount)
        : Event(GameEventSys::GE_DamageKicker, owner), entityID(entity), damage(amount)
    {
    }
    uint32_t entityID;
    float damage;
};

// GE_EntityAttacked (the target's owner, the attacker, the target, the damage) and GE_RearHit
// (no player, no attacker).
struct EntityAttackedGameEvent : GameEventSys::Event
{
    EntityAttackedGameEvent(int32_t code, const Player* owner, uint32_t attacker, uint32_t target,
                            float amount)
        : Event(code, owner), attackerID(attacker), targetID(target), damage(amount)
    {
    }
    uint32_t attackerID;  // 0 for none
    uint32_t targetID;
    float damage;
};

// GE_EntityKilled: the dead entity and its owner, the killer entity and the player credited
// with the kill (0 and Player::InvalidID when none are known), and the death's value.
struct EntityKilledGameEvent : EntityGameEvent
{
    EntityKilledGameEvent(const Player* owner, uint32_t entity, uint32_t killer,
                          uint32_t killerPlayer, float deathValue)
        : EntityGameEvent(GameEventSys::GE_EntityKilled, owner, entity, 0),
          killerID(killer),
          killerPlayerID(killerPlayer),
          value(deathValue)
    {
    }
    uint32_t killerID;
    uint32_t killerPlayerID;
    float value;
};

// GE_PlayerDonation: the receiver, the donor and what the receiver got.
struct PlayerDonationEvent : GameEventSys::Event
{
    PlayerDonationEvent(const Player* receiver, const Player* donorPlayer,
                        const ResourceAmount& amount)
        : Event(GameEventSys::GE_PlayerDonation, receiver), donor(donorPlayer), gift(amount)
    {
    }
    const Player* donor;
    ResourceAmount gift;
};

// GE_SquadHoldChanged: the squad that moved, the hold entity and whether it entered.
struct SquadHoldChangedEvent : GameEventSys::Event
{
    SquadHoldChangedEvent(const Player* owner, uint32_t hold, uint32_t squad, bool didEnter)
        : Event(GameEventSys::GE_SquadHoldChanged, owner),
          holdEntityID(hold),
          squadID(squad),
          entered(didEnter)
    {
    }
    uint32_t holdEntityID;
    uint32_t squadID;
    bool entered;
};

// GE_EntityHoldChanged: the member that entered or left, the hold entity and which it did.
struct EntityHoldChangedEvent : GameEventSys::Event
{
    EntityHoldChangedEvent(const Player* owner, uint32_t hold, uint32_t entity, bool didEnter)
        : Event(GameEventSys::GE_EntityHoldChanged, owner),
          holdEntityID(hold),
          entityID(entity),
          entered(didEnter)
    {
    }
    uint32_t holdEntityID;
    uint32_t entityID;
    bool entered;
};

// GE_SuppressionChanged: the squad, its old and new suppression state and the entity that
// attacked it last (0 when none).
struct SuppressionChangedEvent : GameEventSys::Event
{
    SuppressionChangedEvent(const Player* owner, uint32_t squad, int32_t before, int32_t after,
                            uint32_t attacker)
        : Event(GameEventSys::GE_SuppressionChanged, owner),
          squadID(squad),
          oldState(before),
          newState(after),
          attackerID(attacker)
    {
    }
    uint32_t squadID;
    int32_t oldState;
    int32_t newState;
    uint32_t attackerID;
};

// GE_StrategicPointChanged (with its kind: 0 captured, 1 reverting, 2 secured, 3 lost by the
// old owner, 4 won back by the capturer's owner), GE_CapturerLeft and GE_CapturerLost: the
// point, the squad (0 when none) and the capture progress as a fraction.
struct StrategicPointGameEvent : GameEventSys::Event
{
    StrategicPointGameEvent(int32_t code, const Player* player, int32_t eventKind, uint32_t point,
                            uint32_t squad, float fraction)
        : Event(code, player), kind(eventKind), pointID(point), squadID(squad), progress(fraction)
    {
    }
    int32_t kind;
    uint32_t pointID;
    uint32_t squadID;
    float progress;
};

// GE_SquadIdle: the squad and how many ticks it has idled.
struct SquadIdleGameEvent : GameEventSys::Event
{
    SquadIdleGameEvent(const Player* owner, uint32_t squad, int32_t ticks)
        : Event(GameEventSys::GE_SquadIdle, owner), squadID(squad), ticksIdle(ticks)
    {
    }
    uint32_t squadID;
    int32_t ticksIdle;
};

// GE_ConstructionBegun, GE_ConstructionComplete (with the builders of the completing step),
// GE_BuilderLeft (with the builder's squad) and GE_BuilderLost: the structure and its progress.
struct ConstructionGameEvent : GameEventSys::Event
{
    ConstructionGameEvent(int32_t code, const Player* owner, uint32_t structure, uint32_t squad,
                          float fraction, std::vector<uint32_t> builderIDs = {})
        : Event(code, owner),
          structureID(structure),
          squadID(squad),
          progress(fraction),
          builders(std::move(builderIDs))
    {
    }
    uint32_t structureID;
    uint32_t squadID;  // 0 when none
    float progress;
    std::vector<uint32_t> builders;
};

// The game events that carry objects by id for the scripted rules: GE_ConstructionComplete
// (player, building), GE_EntitySyncKillBegin (victim, killer), GE_BuildSquadComplete (producer,
// squad), GE_StrategicPointChanged (squad, point), GE_WargearDropped (blueprint),
// GE_WargearAcquired (blueprint, entity). 0 names nothing.
struct ObjectsGameEvent : GameEventSys::Event
{
    ObjectsGameEvent(int32_t code, const Player* player, uint32_t first, uint32_t second)
        : Event(code, player), firstID(first), secondID(second)
    {
    }
    uint32_t firstID;
    uint32_t secondID;
};

// GE_PlayerWin and GE_PlayerLose: the player, and the index of the win condition in the match
// set-up (-1 when it has none of that name).
struct PlayerOutcomeEvent : GameEventSys::Event
{
    PlayerOutcomeEvent(int32_t code, const Player* player, int32_t winCondition)
        : Event(code, player), winConditionIndex(winCondition)
    {
    }
    int32_t winConditionIndex;
};

// GE_AbilityExecuted: the ability's blueprint id and its target (the owner's player is the
// event's player). Target kinds as Target names them: 2 a position, 3 an entity, 4 a squad;
// kPlayerTarget a player; others carry nothing a rule is given. Presentation also reads who
// used the ability, its blueprint and its first target whole.
struct AbilityExecutedEvent : GameEventSys::Event
{
    static constexpr int32_t kPlayerTarget = 7;
    AbilityExecutedEvent(const Player* owner, uint32_t blueprint, int32_t kind)
        : Event(GameEventSys::GE_AbilityExecuted, owner), abilityID(blueprint), targetKind(kind)
    {
    }
    uint32_t abilityID;
    int32_t targetKind;
    float position[3] = {0.0f, 0.0f, 0.0f};
    uint32_t targetID = 0;
    ConstOwnerPointer user;
    const PropertyBagGroup* blueprint = nullptr;
    Target target;
};

// GE_ProjectileLaunched and GE_ProjectileLanded: the projectile, what it was aimed at, and at
// the landing its detonation countdown (ticks) and the radius of its weapon's area.
struct ProjectileGameEvent : GameEventSys::Event
{
    ProjectileGameEvent(int32_t code, const Player* player, uint32_t projectile, const Target& aim,
                        int32_t ticks, float radius)
        : Event(code, player),
          projectileID(projectile),
          aimTarget(aim),
          countdown(ticks),
          areaRadius(radius)
    {
    }
    uint32_t projectileID;
    Target aimTarget;
    int32_t countdown;
    float areaRadius;
};

// GE_TickerUpdated, GE_TickerFastFinish, GE_TickerStanding and GE_TeamTicker: what the
// scenario's win-warning functions post for the victory-point tickers, in the order the
// script gave them: a team and its value, a second value (updated: the second value given;
// standing: the losing team's, whose team is `team2`), and the fast finish's time. The event
// has no player.
struct TickerGameEvent : GameEventSys::Event
{
    TickerGameEvent(int32_t code, uint32_t firstTeam, int32_t firstValue, uint32_t secondTeam,
                    int32_t secondValue, float seconds)
        : Event(code, nullptr),
          team(firstTeam),
          value(firstValue),
          team2(secondTeam),
          value2(secondValue),
          time(seconds)
    {
    }
    uint32_t team;
    int32_t value;
    uint32_t team2;
    int32_t value2;
    float time;
};

// GE_CustomUIEvent: what a running ability or upgrade tells the UI at its start or end: the
// event type ("fireup" 0, "leadership" 1, "sniped" 2, "heroic_charge" 3, "artillery_set" 5,
// other 6), the begin or end parameter, the owner as a target, the action's target and the
// extra parameter.
struct CustomUIGameEvent : GameEventSys::Event
{
    CustomUIGameEvent(const Player* owner, int32_t type, int32_t param, const Target& ownerTarget,
                      const Target& actionTarget, float extra)
        : Event(GameEventSys::GE_CustomUIEvent, owner),
          eventType(type),
          parameter(param),
          owner(ownerTarget),
          target(actionTarget),
          extraParameter(extra)
    {
    }
    int32_t eventType;
    int32_t parameter;
    Target owner;
    Target target;
    float extraParameter;
};

// GE_SlotItemReplenished: a carried slot item refilled by a replenishing item (the item or one
// it is a kind of): the holder's entity and squad (0 when it is not one), both items' blueprint
// ids, the first ability of the holder that the refill made affordable (0: none), the uses
// added and the uses the record has now.
struct SlotItemReplenishedEvent : GameEventSys::Event
{
    SlotItemReplenishedEvent(const Player* owner, uint32_t entity, uint32_t squad,
                             uint32_t replenishingItem, uint32_t refilledItem, uint32_t ability,
                             int32_t added, int32_t remaining)
        : Event(GameEventSys::GE_SlotItemReplenished, owner),
          entityID(entity),
          squadID(squad),
          replenishingItemID(replenishingItem),
          itemID(refilledItem),
          abilityID(ability),
          usesAdded(added),
          usesRemaining(remaining)
    {
    }
    uint32_t entityID;
    uint32_t squadID;
    uint32_t replenishingItemID;
    uint32_t itemID;
    uint32_t abilityID;
    int32_t usesAdded;
    int32_t usesRemaining;
};

// GE_SurvivalWave: the number of the wave that became active.
struct SurvivalWaveGameEvent : GameEventSys::Event
{
    explicit SurvivalWaveGameEvent(int32_t number)
        : Event(GameEventSys::GE_SurvivalWave, nullptr), wave(number)
    {
    }
    int32_t wave;
};

// GE_SurvivalScore: the survival mode's score of the match so far.
struct SurvivalScoreGameEvent : GameEventSys::Event
{
    explicit SurvivalScoreGameEvent(int64_t value)
        : Event(GameEventSys::GE_SurvivalScore, nullptr), score(value)
    {
    }
    int64_t score;
};

// GE_ResourceNotice: resources an action gave (or took, below 0) shown at an entity: the
// amounts, the notice's value for the listeners, the entity and the target's position.
struct ResourceNoticeEvent : GameEventSys::Event
{
    ResourceNoticeEvent(const Player* owner, const ResourceAmount& change, int32_t noticeValue,
                        uint32_t entity, const Math::Vector3f& at)
        : Event(GameEventSys::GE_ResourceNotice, owner),
          amounts(change),
          value(noticeValue),
          entityID(entity),
          position(at)
    {
    }
    ResourceAmount amounts;
    int32_t value;
    uint32_t entityID;
    Math::Vector3f position;
};

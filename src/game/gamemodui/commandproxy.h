#pragma once

// How the player's decisions become simulation commands: each Issue operation builds a world
// command (code, issuing player, receivers, custom data), stamps it with a token (the player
// id in the low 16 bits of the reserved word, a wrapping sequence number in the high 16 bits)
// and hands it to the game's command submitter, which delays it by the command lag and sends
// it to every station and the replay. What was sent and not yet reported done (productions,
// abilities, constructions) is remembered and merged into the predicted resources and
// population, so that the next decision sees the effect of the last one at once.
//
// The in-game interface has one proxy for the local player; every computer player has its own.
// The issuing operations and the queries run on the owner's thread (the in-game interface's
// proxy on the main thread, between steps: receivers are resolved by id there and never while a
// step runs; a receiver gone by then gets nothing). The world's command manager reports done
// and dropped commands on the thread that steps, which is a job worker when the step runs
// threaded: the pending record is guarded by its own mutex (CommandProxyPending::mutex), which
// both sides take; the submitter is called outside it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/corvane/command/customdatakind.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommandmanager.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Entity;
class Player;
class PropertyBagGroup;
class Squad;
class SpeechManager;
class WorldCommand;
class CommandProxyPending;
class ControllerBase;

// What a right click at the target means to a squad's or an entity's controller: the default
// command of its states (the command prioritizer's table), else of its extensions; 0 none.
// Asked with the control-flow log off: the interface's question is no part of the simulation.
uint32_t GetSquadDefaultCommand(const ControllerBase& controller, const Entity* target,
                                const Math::Vector3f& position);
uint32_t GetEntityDefaultCommand(const ControllerBase& controller, const Entity* target,
                                 const Math::Vector3f& position);

// The operations that issue orders and answer the predicted state.
class CommandIssueProxy
{
public:
    static constexpr size_t kMaxTargets = 5;
    using TargetList = std::array<Target, kMaxTargets>;
    using PredictedQueue = std::vector<ProductionQueueEntry>;

    CommandIssueProxy() = default;
    virtual ~CommandIssueProxy() = default;
    CommandIssueProxy(const CommandIssueProxy&) = delete;
    CommandIssueProxy& operator=(const CommandIssueProxy&) = delete;

    // Each answers 0 when sent, non-zero when nothing was sent (an owner of another kind, a
    // missing blueprint, a command the world could not make).
    // CMD_Upgrade, SCMD_Upgrade or PCMD_Upgrade by the owner's kind; a pending production.
    virtual int32_t IssueUpgrade(const ConstOwnerPointer& owner,
                                 const PropertyBagGroup* upgrade) = 0;
    // CMD_BuildSquad of one squad of the blueprint; a pending production of `kind`.
    virtual int32_t IssueBuildSquad(const Entity& entity, int32_t kind,
                                    const PropertyBagGroup* squadBlueprint) = 0;
    // SCMD_ReinforceUnit to the squad alone; a pending production of kind 3.
    virtual int32_t IssueReinforce(const Squad& squad, const PropertyBagGroup* entityBlueprint) = 0;
    // SCMD_UnloadSquads to those of the squads that carry squads; the squad to unload and the
    // position are optional (null squad, null position).
    virtual int32_t IssueUnloadSquads(const std::vector<const Squad*>& squads, const Squad* squad,
                                      const Math::Vector3f* position) = 0;
    // CMD_UnloadSquads to the hold entity, with the same data.
    virtual int32_t IssueEntityUnloadSquads(const Entity& entity, const Squad* squad,
                                            const Math::Vector3f* position) = 0;
    // CMD_Ability, SCMD_Ability or PCMD_Ability by the owner's kind: without a target, on up to
    // five targets (copied up to the first empty one), or on targets each facing the point of
    // the same index; a pending ability.
    virtual int32_t IssueAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                 bool queue) = 0;
    virtual int32_t IssueAbilityOnTargets(const ConstOwnerPointer& owner,
                                          const PropertyBagGroup* ability,
                                          const TargetList& targets, bool queue) = 0;
    virtual int32_t IssueAbilityWithDirections(const ConstOwnerPointer& owner,
                                               const PropertyBagGroup* ability,
                                               const TargetList& targets, const TargetList& facings,
                                               bool queue) = 0;
    // PCMD_ConstructStructure from the proxy's player to itself; with a builder squad the
    // record names it, without one it carries `alternative`; a pending construction.
    virtual int32_t IssueConstructStructure(const PropertyBagGroup* blueprint,
                                            const Math::Vector3f& position,
                                            const Math::Vector3f& facing, const Squad* builder,
                                            uint32_t alternative, bool queue) = 0;

    // PCMD_ConstructFence / PCMD_ConstructField with the same record (kinds 16 and 17).
    virtual int32_t IssueConstructFence(const PropertyBagGroup* blueprint,
                                        const Math::Vector3f& position,
                                        const Math::Vector3f& facing, const Squad* builder,
                                        uint32_t alternative, bool queue) = 0;
    virtual int32_t IssueConstructField(const PropertyBagGroup* blueprint,
                                        const Math::Vector3f& position,
                                        const Math::Vector3f& facing, const Squad* builder,
                                        uint32_t alternative, bool queue) = 0;
    // The cancellation of the queue item with that id (nothing for a negative id); its cost
    // counts as given back until the simulation runs the order.
    virtual int32_t IssueCancelPlayerProduction(const Player& player, int32_t itemId) = 0;
    virtual int32_t IssueCancelEntityProduction(const Entity& entity, int32_t itemId) = 0;
    virtual int32_t IssueCancelSquadProduction(const Squad& squad, int32_t itemId) = 0;
    // PCMD_UpgradeRemove of a player owner to itself; the token, or -1.
    virtual int32_t IssueUpgradeRemove(const ConstOwnerPointer& owner,
                                       const PropertyBagGroup* upgrade) = 0;
    virtual int32_t IssueRallyPoint(const Entity& entity, const Target& target) = 0;
    // The token, or -1 when nothing was sent.
    virtual int32_t IssueChooseResource(const Entity& entity, uint32_t value) = 0;
    virtual int32_t IssueDestroySquads(const std::vector<const Squad*>& squads) = 0;
    virtual int32_t IssueDestroyEntities(const std::vector<const Entity*>& entities) = 0;
    virtual int32_t IssueAttackStop(const std::vector<const Entity*>& entities) = 0;
    // A move of the player's entities: their squads to the destination facing `facing` (only
    // turned with facingOnly), offered to the formation splitter; the loose entities to the
    // destination unless the squads' order was split. Nothing unless the player controls all.
    virtual int32_t IssueMove(const std::vector<const Entity*>& entities,
                              const Math::Vector3f& destination, const Math::Vector3f& facing,
                              const Player* player, bool facingOnly, bool queue) = 0;
    // The default action at the target: one squad command per distinct default code in the
    // order the codes first occur (each offered to the splitter); the loose entities' default
    // command, or an attack of the squads they hold. Nothing unless the player controls all.
    virtual int32_t IssueDefaultAction(const std::vector<const Entity*>& entities,
                                       const Target& target, const Player* player, bool queue) = 0;
    // SCMD_Load of the squads into the hold entity (kind 20: the hold, the facing on arrival, no
    // overload).
    virtual int32_t IssueLoad(const std::vector<const Squad*>& squads, const Entity& holdEntity,
                              const Math::Vector3f& facing) = 0;
    // The ability on one target (kind 26), or on the target facing from it to `point`
    // (kind 27); a pending ability.
    virtual int32_t IssueAbilityOnTarget(const ConstOwnerPointer& owner,
                                         const PropertyBagGroup* ability, const Target& target,
                                         bool queue) = 0;
    virtual int32_t IssueAbilityWithFacing(const ConstOwnerPointer& owner,
                                           const PropertyBagGroup* ability, const Target& target,
                                           const Math::Vector3f& point, bool queue) = 0;
    // SCMD_SlotItemRemove (sent by the squad's player) or PCMD_SlotItemRemove (the player to
    // itself) with the item's id; the token, or -1.
    virtual int32_t IssueSlotItemRemove(const ConstOwnerPointer& owner,
                                        const PropertyBagGroup* item) = 0;
    virtual int32_t IssueSquadSlotItemRemove(const Squad& squad) = 0;
    // To the first entity, sent by its owner: aim at the two targets (kind 42), or shoot
    // (kind 43).
    virtual int32_t IssueDirectControlAim(const std::vector<const Entity*>& entities,
                                          const Target& point, const Target& entity,
                                          bool queue) = 0;
    virtual int32_t IssueDirectControlShoot(const std::vector<const Entity*>& entities, bool value,
                                            bool queue) = 0;
    // Offers a prepared command to the formation splitter and sends it when not split.
    virtual int32_t SendPrepared(std::unique_ptr<WorldCommand> command) = 0;

    // The owner's queue without the items pending cancellation, then its pending productions
    // (temporary negative ids), appended to `items`.
    virtual void GetPredictedProductionQueue(const ConstOwnerPointer& owner,
                                             PredictedQueue& items) const = 0;
    // The blueprint of the owner's first queue item not pending cancellation, else of its first
    // pending production; null when none.
    virtual const PropertyBagGroup* GetCurrentProductionBlueprint(
        const ConstOwnerPointer& owner) const = 0;
    // The first item of the predicted queue; false and an empty item when there is none.
    virtual bool GetFirstPredictedProductionItem(const ConstOwnerPointer& owner,
                                                 ProductionQueueEntry& item) const = 0;
    // The predicted queue's item with that id (a queue id or a temporary one); false when none.
    virtual bool FindPredictedProductionItem(int32_t itemId, const ConstOwnerPointer& owner,
                                             ProductionQueueEntry& item) const = 0;
    // The ability checks, the reasons appended: 1 without an ability (and nothing else), 2 while
    // an ability order of this proxy for the owner and ability is in flight, else those of the
    // use check (CanUseAbility with the ownership test) on the targets; the target forms add
    // 18 for a first target that is none, a direction or a player. True when nothing was
    // appended.
    virtual bool ValidateAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                 UseReasonList& reasons) const = 0;
    virtual bool ValidateAbilityTargets(const ConstOwnerPointer& owner,
                                        const PropertyBagGroup* ability, const TargetList& targets,
                                        UseReasonList& reasons) const = 0;
    virtual bool ValidateAbilityTarget(const ConstOwnerPointer& owner,
                                       const PropertyBagGroup* ability, const Target& target,
                                       UseReasonList& reasons) const = 0;
    // False when the player's ability command of the owner's kind is unavailable (0), without
    // a player, or when the player's availability of the ability is 0; else when every reason
    // of ValidateAbility is a cost (0, 4 to 8).
    virtual bool IsAbilityUsable(const ConstOwnerPointer& owner,
                                 const PropertyBagGroup* ability) const = 0;
    // CanProduce of the item's kind and blueprint: false for a reason 0, 11 or 14; else the
    // item's own requirement check for the owner with the mask 2.
    virtual bool CanProduceItem(const ConstOwnerPointer& owner,
                                const ProductionItem& item) const = 0;
    // The recharge progress of the owner's running or recharging instance of the ability; 0
    // when it has none.
    virtual float GetAbilityRecharge(const ConstOwnerPointer& owner,
                                     const PropertyBagGroup* ability) const = 0;
    // False without a production queue; otherwise the queue's checks with the predicted
    // resources, the reasons appended.
    virtual bool CanProduce(const ConstOwnerPointer& owner, int32_t kind,
                            const PropertyBagGroup* blueprint,
                            ProductionReasonList& reasons) const = 0;
    // The player's resources (the third: its maximum personnel population) less the costs of
    // pending productions whose owner exists and of pending constructions.
    virtual ResourceAmount GetPredictedResources() const = 0;
    // The player's current population plus what the pending productions and constructions
    // will take.
    virtual PopulationPair GetPredictedPopulation() const = 0;
};

class CommandProxy : public CommandIssueProxy, public CommandInterface, public WorldCommandObserver
{
public:
    // `player` may be null (nothing is stamped for it and nothing predicted); `submitter` is
    // the game's command path. Registers with the world's command manager when there is a
    // world.
    CommandProxy(const Player* player, CommandInterface& submitter);
    ~CommandProxy() override;

    // CommandIssueProxy
    int32_t IssueUpgrade(const ConstOwnerPointer& owner, const PropertyBagGroup* upgrade) override;
    int32_t IssueBuildSquad(const Entity& entity, int32_t kind,
                            const PropertyBagGroup* squadBlueprint) override;
    int32_t IssueReinforce(const Squad& squad, const PropertyBagGroup* entityBlueprint) override;
    int32_t IssueUnloadSquads(const std::vector<const Squad*>& squads, const Squad* squad,
                              const Math::Vector3f* position) override;
    int32_t IssueEntityUnloadSquads(const Entity& entity, const Squad* squad,
                                    const Math::Vector3f* position) override;
    int32_t IssueAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                         bool queue) override;
    int32_t IssueAbilityOnTargets(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                  const TargetList& targets, bool queue) override;
    int32_t IssueAbilityWithDirections(const ConstOwnerPointer& owner,
                                       const PropertyBagGroup* ability, const TargetList& targets,
                                       const TargetList& facings, bool queue) override;
    int32_t IssueConstructStructure(const PropertyBagGroup* blueprint,
                                    const Math::Vector3f& position, const Math::Vector3f& facing,
                                    const Squad* builder, uint32_t alternative,
                                    bool queue) override;
    int32_t IssueConstructFence(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                                const Math::Vector3f& facing, const Squad* builder,
                                uint32_t alternative, bool queue) override;
    int32_t IssueConstructField(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                                const Math::Vector3f& facing, const Squad* builder,
                                uint32_t alternative, bool queue) override;
    int32_t IssueCancelPlayerProduction(const Player& player, int32_t itemId) override;
    int32_t IssueCancelEntityProduction(const Entity& entity, int32_t itemId) override;
    int32_t IssueCancelSquadProduction(const Squad& squad, int32_t itemId) override;
    int32_t IssueUpgradeRemove(const ConstOwnerPointer& owner,
                               const PropertyBagGroup* upgrade) override;
    int32_t IssueRallyPoint(const Entity& entity, const Target& target) override;
    int32_t IssueChooseResource(const Entity& entity, uint32_t value) override;
    int32_t IssueDestroySquads(const std::vector<const Squad*>& squads) override;
    int32_t IssueDestroyEntities(const std::vector<const Entity*>& entities) override;
    int32_t IssueAttackStop(const std::vector<const Entity*>& entities) override;
    int32_t IssueMove(const std::vector<const Entity*>& entities, const Math::Vector3f& destination,
                      const Math::Vector3f& facing, const Player* player, bool facingOnly,
                      bool queue) override;
    int32_t IssueDefaultAction(const std::vector<const Entity*>& entities, const Target& target,
                               const Player* player, bool queue) override;
    int32_t IssueLoad(const std::vector<const Squad*>& squads, const Entity& holdEntity,
                      const Math::Vector3f& facing) override;
    int32_t IssueAbilityOnTarget(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                 const Target& target, bool queue) override;
    int32_t IssueAbilityWithFacing(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                   const Target& target, const Math::Vector3f& point,
                                   bool queue) override;
    int32_t IssueSlotItemRemove(const ConstOwnerPointer& owner,
                                const PropertyBagGroup* item) override;
    int32_t IssueSquadSlotItemRemove(const Squad& squad) override;
    int32_t IssueDirectControlAim(const std::vector<const Entity*>& entities, const Target& point,
                                  const Target& entity, bool queue) override;
    int32_t IssueDirectControlShoot(const std::vector<const Entity*>& entities, bool value,
                                    bool queue) override;
    int32_t SendPrepared(std::unique_ptr<WorldCommand> command) override;
    void GetPredictedProductionQueue(const ConstOwnerPointer& owner,
                                     PredictedQueue& items) const override;
    const PropertyBagGroup* GetCurrentProductionBlueprint(
        const ConstOwnerPointer& owner) const override;
    bool GetFirstPredictedProductionItem(const ConstOwnerPointer& owner,
                                         ProductionQueueEntry& item) const override;
    bool FindPredictedProductionItem(int32_t itemId, const ConstOwnerPointer& owner,
                                     ProductionQueueEntry& item) const override;
    bool ValidateAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                         UseReasonList& reasons) const override;
    bool ValidateAbilityTargets(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                const TargetList& targets, UseReasonList& reasons) const override;
    bool ValidateAbilityTarget(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                               const Target& target, UseReasonList& reasons) const override;
    bool IsAbilityUsable(const ConstOwnerPointer& owner,
                         const PropertyBagGroup* ability) const override;
    bool CanProduceItem(const ConstOwnerPointer& owner, const ProductionItem& item) const override;
    float GetAbilityRecharge(const ConstOwnerPointer& owner,
                             const PropertyBagGroup* ability) const override;
    bool CanProduce(const ConstOwnerPointer& owner, int32_t kind, const PropertyBagGroup* blueprint,
                    ProductionReasonList& reasons) const override;
    ResourceAmount GetPredictedResources() const override;
    PopulationPair GetPredictedPopulation() const override;

    // Stamps the token, remembers it and submits; the token's sequence number, or -1 for a
    // null command (nothing sent).
    int32_t Send(std::unique_ptr<WorldCommand> command);
    // The submitter's command operation, without stamp.
    void Submit(std::unique_ptr<WorldCommand> command);
    // CommandInterface: Send.
    void DoCommand(std::unique_ptr<WorldCommand> command) override;

    // ValidateAbility, under the name the computer players use.
    bool CanUsePlayerAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                             UseReasonList& reasons) const;
    // A command of this proxy naming the owner as receiver is still in flight.
    bool IsOwnerBusy(const ConstOwnerPointer& owner) const;
    // The simulation ran or dropped the command: a token of this proxy's player forgets the
    // pending data of its command code and then the token.
    void OnCommandDone(const WorldCommand& command);
    // WorldCommandObserver: OnCommandDone.
    void OnCommandExecuted(const WorldCommand& command) override;
    void OnCommandCancel(const WorldCommand& command) override;

    // What a refused order shows: the localised message (0 for none; with raceResourceName the
    // name of the player's race resource instead) and the speech category of the refusal.
    struct FailureReport
    {
        uint32_t message = 0;
        bool raceResourceName = false;
        int32_t category = 4;
    };
    // The last known reason decides the message; the speech manager then hears event 118 with
    // the owner's player and the category. The caller shows the message on the HUD.
    FailureReport ReportProductionFailure(const ConstOwnerPointer& owner,
                                          const ProductionReasonList& reasons);
    FailureReport ReportAbilityFailure(const ConstOwnerPointer& owner,
                                       const UseReasonList& reasons);
    // 1 - remaining / total of the queue entry of that blueprint; 0 when none or the total is 0.
    float GetProductionProgress(const ConstOwnerPointer& queueOwner,
                                const PropertyBagGroup* blueprint) const;
    // The squad's limit-break points over the ability's "limit_break_points_cost", within
    // [0, 1]; 0 for a cost of 0 or less or an owner without a squad ability extension.
    float GetLimitBreakFraction(const ConstOwnerPointer& owner,
                                const PropertyBagGroup* ability) const;

    // The speech manager that hears the proxy's game events (main thread); null for none.
    void SetSpeechManager(SpeechManager* speech) { m_speech = speech; }
    SpeechManager* GetSpeechManager() const { return m_speech; }

    const Player* GetPlayer() const { return m_player; }
    // Commands sent and not yet reported done.
    size_t GetTokensInFlight() const;
    // Commands this proxy stamped and sent since it was made.
    uint32_t GetCommandsSent() const { return m_commandsSent.load(); }
    // The process-wide temporary ids of pending productions: -2, -3 ..., back to -1 before
    // becoming non-negative.
    static int32_t TakeTemporaryItemId();

protected:
    // Told of every command about to be stamped and submitted (the owner's thread).
    virtual void OnSend(const WorldCommand& command) { (void)command; }
    // Told of each group of squads a default action goes to, with what the squads make of it.
    virtual void OnDefaultAction(uint32_t code, size_t squadCount)
    {
        (void)code;
        (void)squadCount;
    }

private:
    // The checks of ValidateAbility, with the targets (null: none).
    bool CheckAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                      const Target* targets, UseReasonList& reasons) const;
    // Send, with `record` run under the pending record's lock with the token before the
    // command is submitted, so that a report of the command never comes before its record.
    int32_t SendRecorded(std::unique_ptr<WorldCommand> command,
                         const std::function<void(uint16_t)>& record);
    // The record of a production order; none (traced) when the owner's queue does not offer
    // the item.
    std::function<void(uint16_t)> ProductionRecord(const ConstOwnerPointer& owner, int32_t kind,
                                                   const PropertyBagGroup* blueprint);
    std::function<void(uint16_t)> AbilityRecord(const ConstOwnerPointer& owner,
                                                const PropertyBagGroup* ability);
    int32_t IssueConstruct(uint32_t code, CustomDataKind kind, const PropertyBagGroup* blueprint,
                           const Math::Vector3f& position, const Math::Vector3f& facing,
                           const Squad* builder, uint32_t alternative, bool queue);
    // Sends the cancellation and remembers the cancelled item of the owner's queue.
    int32_t SendCancellation(std::unique_ptr<WorldCommand> command, const ConstOwnerPointer& owner,
                             int32_t itemId);
    // The squad default action of Issue DefaultAction; forcedCode 0 for none.
    void IssueSquadDefaultAction(const std::vector<const Squad*>& squads, const Target& target,
                                 const Player* player, bool queue, uint32_t forcedCode);
    // Kind 28, or 29 with a direction from each target to its facing point.
    int32_t IssueAbilityWithList(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                 const TargetList& targets, const TargetList* facings, bool queue);

    void SendFailureEvent(const ConstOwnerPointer& owner, int32_t category);

    const Player* m_player;
    SpeechManager* m_speech = nullptr;
    // Guarded by its own mutex (CommandProxyPending::mutex), taken by every operation that reads
    // or changes it and by OnCommandDone on the stepping thread.
    std::unique_ptr<CommandProxyPending> m_pending;
    std::atomic<uint32_t> m_commandsSent{0};
};

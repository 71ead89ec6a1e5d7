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
// Each proxy is used by its owner's thread only; the world's command manager reports done and
// dropped commands on the thread that runs them, which is that thread as well.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommandmanager.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Entity;
class Player;
class PropertyBagGroup;
class Squad;
class WorldCommand;
class CommandProxyPending;

// The operations that issue orders and answer the predicted state.
class CommandIssueProxy
{
public:
    static constexpr size_t kMaxTargets = 5;
    using TargetList = std::array<Target, kMaxTargets>;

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

    // Whether the owner (the player) may use the player ability now, the refusals appended:
    // 1 without an ability, 2 while an order of this proxy for it is in flight, and those of
    // the command path's use check with its ownership test (CanUseAbility).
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

    const Player* GetPlayer() const { return m_player; }
    // Commands sent and not yet reported done.
    size_t GetTokensInFlight() const;
    // Commands this proxy stamped and sent since it was made.
    uint32_t GetCommandsSent() const { return m_commandsSent; }
    // The process-wide temporary ids of pending productions: -2, -3 ..., back to -1 before
    // becoming non-negative.
    static int32_t TakeTemporaryItemId();

private:
    // Remember a sent order (token -1: nothing was sent). A production whose owner's queue does
    // not offer the item is traced and not remembered.
    void RecordProduction(int32_t token, const ConstOwnerPointer& owner, int32_t kind,
                          const PropertyBagGroup* blueprint);
    void RecordAbility(int32_t token, const ConstOwnerPointer& owner,
                       const PropertyBagGroup* ability);
    // Kind 28, or 29 with a direction from each target to its facing point.
    int32_t IssueAbilityWithList(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                 const TargetList& targets, const TargetList* facings, bool queue);

    const Player* m_player;
    std::unique_ptr<CommandProxyPending> m_pending;
    uint32_t m_commandsSent = 0;
};

#pragma once

// Entity extension 7: makes a building or unit (one with "spawner_ext" or "upgrade_ext") a
// producer. It owns the production queue, turns the production commands into queue
// operations, keeps the rally target and sends each new squad to it, tells the animator the
// production state, follows ownership changes, and saves its part in "PRDX". It runs a step
// only while it has work (UpdateExecuteState), so an idle producer costs nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/production/productionqueue.h"

class Squad;

class ProductionQueueExt : public EntityExtension, public ProductionQueue
{
public:
    enum ProductionState : int32_t
    {
        ProductionState_Off = 0,
        ProductionState_On = 1,
        ProductionState_Upgrading = 2,
    };

    explicit ProductionQueueExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ProductionQueueExt"; }
    void OnEvent(const SimEvent& event) override;
    // The build, upgrade, cancel and rally commands (ids 3, 4, 5, 11, 15, 16). A command of
    // another player is swallowed unless the producer has "control_override_ext" or the match
    // is a campaign (either kind), where anyone commands it; one with the wrong data is
    // swallowed as well.
    bool PerformCommand(const WorldCommand& command) override;
    // CMD_RallyPoint when the producer can make squads, else none.
    uint32_t DefaultCommand(const Entity* entity, const Math::Vector3f& position) const override;
    // The base's, then "Type: ProductionQueueExt": the queue's own token, "OriginalOwnerID"
    // and "FutureOwnerID".
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // 13 for a producer without owner (unless it has "control_override_ext") or still under
    // construction; else 15.
    int32_t CheckProducerAvailable() const override;

    // The rally target new squads go to: the owner's common one for a spawner that uses the
    // common rally point ("use_common_rally_point"), else the producer's own. Setting it writes
    // the same one.
    const Target& GetRallyTarget() const;
    void SetRallyTarget(const Target& target);
    // An entity or squad rally target the owner no longer sees becomes its position.
    void ValidateRallyTarget();
    // Orders a freshly produced squad to the rally target (SCMD_Move, or the squad's default
    // command on the rally entity); nothing for no target, a direction, or the producer itself
    // unless it spawns at the map entry point.
    void SendSquadToRallyPoint(Squad& squad);
    // The squads sent to a rally point since the program started (for the run's summary only;
    // the simulation never reads it).
    static uint32_t GetRallyOrderCount();

    ProductionState GetProductionState() const { return m_productionState; }
    // The spawner-enable modifier changed on the producer: its producible lists are rebuilt
    // (and its orders cancelled with their refunds) in its next step, never inside the
    // modifier's application, which may run from the completion of one of its own items.
    void RequestSpawnerRebuild();
    bool IsSpawnerRebuildPending() const { return m_spawnerRebuildPending; }
    // Turns the step on while there is work (queued items, a pending rebuild, or a rally
    // target on a foreign entity), off otherwise.
    void UpdateExecuteState();

private:
    // The owner's common rally target when the producer's spawner uses it, else null.
    Target* FindCommonRallyTarget() const;
    void Execute();
    void SetProductionState(ProductionState state);
    void OnOwnerChanged();
    bool IsFromAnotherPlayer(const WorldCommand& command) const;
    bool HandleBuild(const WorldCommand& command);

    Target m_rallyTarget;           // the own one, saved with the producer
    bool m_rebuildPending = false;  // after an ownership change; the loaded game's event clears it
    // After a change of the spawner-enable modifier; kept across a load.
    bool m_spawnerRebuildPending = false;
    ProductionState m_productionState = ProductionState_Off;
    uint32_t m_futureOwnerID = 0;    // Player::InvalidID when none
    uint32_t m_originalOwnerID = 0;  // Player::InvalidID when none
};

#pragma once

// Squad extension 0 (on squads whose blueprint has "squad_loadout_ext" and one of
// "squad_reinforce_ext" and "squad_upgrade_ext"): the squad's own production queue, through
// which it reinforces lost members and buys squad upgrades. It turns the squad's reinforce,
// upgrade and cancel commands (and their instant forms) into queue calls, drives the queue
// every step (not while a member is unconscious), and in campaign games orders a reinforcement
// by itself when "auto_reinforce" is on. Its orders are cancelled with refunds when the squad
// dies and rebuilt when it changes hands. Saved as the queue's own chunk.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/production/productionqueue.h"

class Squad;
class Target;

class SquadProductionQueueExt : public SquadExtension, public ProductionQueue
{
public:
    static constexpr uint32_t kSaveVersion = 2000;
    // The game-type bits of the campaign games (single-player and multiplayer).
    static constexpr uint32_t kCampaignGameTypes = 0x2 | 0x8;

    explicit SquadProductionQueueExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadProductionQueueExt"; }
    // 2 killed: every order cancelled; 4 the step; 15 owner changed (unless the game is over):
    // the lists rebuilt; 21 loaded: the saved orders attached to their items.
    void OnEvent(const SimEvent& event) override;
    // SCMD_ReinforceUnit, SCMD_Upgrade, SCMD_CancelProduction (with an entry id),
    // SCMD_InstantReinforceUnit and SCMD_InstantUpgrade. A command of another player than the
    // squad's owner is refused (and traced); data that names no item does nothing.
    bool PerformCommand(const WorldCommand& command) override;
    // The base's, then "Type: SquadReinforceExt" with the queue's entries.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Refuses another version; a damaged queue chunk throws with the queue unchanged.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The reinforcement item for the entity blueprint, or for the squad's reinforce entity
    // blueprint without one; null when the squad has none.
    const ProductionItem* FindReinforceItem(const PropertyBagGroup* entityBlueprint) const;

private:
    void Execute();
    bool HandleReinforce(const WorldCommand& command, bool instant);
    bool HandleUpgrade(const WorldCommand& command, bool instant);
};

// The squad's extension, or null.
SquadProductionQueueExt* FindSquadProductionQueueExt(const Squad* squad);

// Reinforcement queries (scripts and the computer player)
// The squad's queue offers the reinforcement of its reinforce entity blueprint.
bool SquadHasReinforceItem(const Squad* squad);
// 14 without that item, else its CanProduce (not instant) for the squad.
int32_t GetSquadReinforceResult(const Squad* squad);
// 14 without that item, else its CanBegin (instant) for the squad.
int32_t GetSquadReinforceBeginResult(const Squad* squad);

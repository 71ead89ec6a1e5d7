#pragma once

// Runs an entity's life actions (entity extension 18, for blueprints with "action_apply_ext"):
// the init actions once when the entity first acts in the world, the spawn actions from then
// until it leaves the world (again from each later spawn); a structure placed as a site waits
// for its construction to complete. After a load each list that had run runs again with the
// execution flags 1: which had run is saved (chunk "AAPX"), so the entity's return to the world
// while the save is read starts nothing anew (a wait for construction is taken up again
// there). The running spawn actions are not saved: they start again with the flags 1.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class ActionApplyExtInfo;

class ActionApplyExt : public EntityExtension, public ModEventObserver
{
public:
    // 1: saves from before the run marks were kept (nothing written).
    static constexpr uint32_t kSaveVersion = 2;

    explicit ActionApplyExt(EntityController& controller);
    // Detaches the construction observer when still attached, then stops the spawn actions.
    ~ActionApplyExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ActionApplyExt"; }
    void OnEvent(const SimEvent& event) override;
    // The completion of the entity's construction runs what is still undone.
    void OnModEvent(const ModEvent& event) override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Version 1 reads nothing (both lists count as not run).
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Each runs only for an alive entity whose blueprint has the bag.
    void RunInitActions(uint32_t flags);
    void StartSpawnActions(uint32_t flags);

    bool HaveInitActionsRun() const { return m_initActionsRun; }
    bool HaveSpawnActionsRun() const { return m_spawnActionsRun; }
    const ActionUpdater& GetSpawnActions() const { return m_spawnActions; }

private:
    const ActionApplyExtInfo* GetInfo() const;
    void RunUndone();

    bool m_initActionsRun = false;
    bool m_spawnActionsRun = false;
    bool m_waitingForConstruction = false;
    ActionUpdater m_spawnActions;
};

#pragma once

// The upgrades of an entity (entity extension 12, on entities whose blueprint has
// "upgrade_ext"): its UpgradeContainer, whose upgrades take the slots of their kind, and the
// blueprint's "default_upgrades", applied once when the entity first enters the world. The
// container follows the entity's owner; its running groups advance in the step's execution,
// which is on while any runs. Version 3 saves whether the defaults were applied ("UPXT"), the
// container's queue ("UPGQ") and its completed upgrades ("UPGC"); version 2 saved the queue
// alone, version 1 nothing, and both still load.
//
// Sync token: the base's entries, then "Type: UpgradeExt": the container's entries and
// "SlotsUsed".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

class UpgradeExt : public EntityExtension
{
public:
    explicit UpgradeExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's extension, or null.
    static UpgradeExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "UpgradeExt"; }
    // 0 placed: the default upgrades, the first time only; 15 owner changed (unless the game
    // is over): the container's counts move to the new owner.
    // 4 execution: the container's running groups.
    void OnEvent(const SimEvent& event) override;
    static constexpr uint32_t kSaveVersion = 3;
    static constexpr uint32_t kQueueOnlyVersion = 2;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Version 1: nothing to read; version 2: the queue; version 3: the defaults flag, the queue
    // and the completed upgrades, all read before any is kept (damaged data throws
    // fs::Chunky::Exception and changes nothing); other versions are refused.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;

    UpgradeContainer& GetUpgrades() { return m_upgrades; }
    const UpgradeContainer& GetUpgrades() const { return m_upgrades; }
    bool AreDefaultsApplied() const { return m_defaultsApplied; }

private:
    UpgradeContainer m_upgrades;
    bool m_defaultsApplied = false;
    // Slot usage other systems may record; only its count is logged.
    std::vector<uint32_t> m_slotsUsed;
};

// The completed and queued upgrades of the entity's container in the slot kind; 0 without
// "upgrade_ext" or for a kind beyond the three.
size_t SlotKindUsage(const UpgradeExt& upgrades, size_t kind);

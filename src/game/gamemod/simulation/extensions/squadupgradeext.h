#pragma once

// The upgrades of a squad (squad extension 4, on squads whose blueprint has
// "squad_upgrade_ext"): its UpgradeContainer, the blueprint's "defaults" applied when the squad
// is made, and the upgrades' "on_kill_actions" when one of its members kills.
//
// Saved as the data chunk "SUXT" (the count of completed upgrades, then each one's file name),
// then from version 2001 the container's queue ("UPGQ"), from version 2002 the wargear it ever
// applied ("UPGW"). A load only reads the names (one that no blueprint has any more gives an
// empty entry); after the load, the upgrades marked "serializable" that the container does not
// hold yet are applied again (their actions run again), the others are left to whatever granted
// them. The queue with its running groups comes back as it was (version 2000 has none), and so
// does the owned wargear, so buying back swapped-out wargear stays a re-equip (versions 2001 and
// 2000 have none). The container is not in the sync token (the base's
// entries only). Its running groups advance in the step's execution, which is on while any
// runs.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

class Entity;
class PropertyBagGroup;
class Squad;

class SquadUpgradeExt : public SquadExtension
{
public:
    static constexpr uint32_t kSaveVersion = 2002;
    static constexpr uint32_t kQueueVersion = 2001;
    static constexpr uint32_t kCompletedOnlyVersion = 2000;
    // The longest upgrade name a save keeps, and the most names it may hold.
    static constexpr size_t kMaxSavedNameLength = 255;
    static constexpr uint32_t kMaxSavedUpgrades = 1024;

    explicit SquadUpgradeExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadUpgradeExt"; }
    // 10 made: the blueprint's defaults; 15 owner changed (unless the game is over): the
    // container's counts move to the new owner; 21 loaded: the saved serializable upgrades;
    // 4 execution: the container's running groups.
    void OnEvent(const SimEvent& event) override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Reads every chunk whole before it keeps anything; a damaged chunk, a count the chunk cannot
    // hold or an unknown version keep the loaded list, the queue and the owned wargear as they
    // were (false or the reader's exception).
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    UpgradeContainer& GetUpgrades() { return m_upgrades; }
    const UpgradeContainer& GetUpgrades() const { return m_upgrades; }
    // The names read by the last load, waiting for the load's end (null: a name no blueprint
    // has).
    const std::vector<const PropertyBagGroup*>& GetLoadedUpgrades() const { return m_loaded; }

private:
    UpgradeContainer m_upgrades;
    std::vector<const PropertyBagGroup*> m_loaded;
};

// The squad's extension, or null.
SquadUpgradeExt* FindSquadUpgradeExt(const Squad* squad);

// A member of the squad (the killer, an entity owner) killed: each completed upgrade's
// "on_kill_actions" in order, "on_self" on the killer while it is still valid, "on_target"
// against the victim unless the victim target is empty or gone.
void OnSquadKill(const ConstOwnerPointer& killer, SquadUpgradeExt& upgrades, const Target& victim);

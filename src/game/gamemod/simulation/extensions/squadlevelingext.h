#pragma once

// The levelling of a squad (squad extension 15, on squads whose blueprint has
// "squad_leveling_ext"). The blueprint data gives its caps, maximum level, designations and
// allocation lists (one per family of game types), whether discretionary points are
// allocated automatically, and whether the squad redirects its experience: a redirecting squad
// shares every grant among the levelling objects of its player's entities within the table's
// sharing radius (nearest first, ties by entity id) and keeps nothing. After every change the
// blueprint's "discretionary_upgrades" whose requirements the squad meets are applied to its
// upgrade container. Message 17 resets it. Saved as the data chunk "SLVX".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"

class SquadLevelingExtInfo;
struct AutoAllocationList;
struct LevelXPTableSet;

class SquadLevelingExt final : public SquadExtension, public Leveling::LevelingBase
{
public:
    static constexpr uint32_t kSaveVersion = 2;  // 1: saves from before, which held nothing

    explicit SquadLevelingExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadLevelingExt"; }
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The levelling rules
    uint32_t GetMaxLevel() const override;
    uint32_t GetMaxAttributePoints(uint32_t category) const override;
    uint32_t GetMaxBonusAttributePoints(uint32_t category) const override;
    const LevelXPTable& GetLevelTable() const override;
    // The additional points plus level x the allocation list's total weight, truncated.
    uint32_t GetAutoAllocationBudget() const override;
    uint32_t GetPrimaryCategoryCount() const override;
    bool AutoAllocatesDiscretionaryPoints() const override;
    const std::vector<AutoAllocationEntry>& GetAutoAllocationList() const override;
    float ModifyExperienceGain(float amount) const override;
    bool SharesExperience() const override;
    void CollectExperienceReceivers(std::vector<LevelingBase*>& out) const override;
    // GE_SquadXPGained, then GE_SquadLevelUp on a rise.
    void OnLevelChanged(uint32_t oldLevel, float experienceDifference) override;
    // Applies the discretionary upgrades now met.
    void OnLevelingUpdated() override;

private:
    const SquadLevelingExtInfo& Info() const;
    const LevelXPTableSet* Tables() const;
    // The allocation list of the match's game type.
    const AutoAllocationList& AllocationList() const;
    void ApplyDiscretionaryUpgrades();

    bool m_applyingUpgrades = false;  // an upgrade's actions may change the levelling again
};

// The squad's SquadLevelingExt, or null.
SquadLevelingExt* FindSquadLevelingExt(const Squad* squad);

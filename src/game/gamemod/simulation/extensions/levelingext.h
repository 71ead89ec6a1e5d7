#pragma once

// The levelling of an entity that levels on its own (entity extension 39, on entities whose
// blueprint has "leveling_ext"). Its levelling is used only while the entity has no squad and
// its level is above 0; squad members level through their squad's SquadLevelingExt. Its table
// is the active one in campaign games and without a squad, else its squad's; every level
// brings one automatically allocated point, it keeps no caps and shares nothing. Message 17
// resets it. Saved as the data chunk "LVLX".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"

class LevelingExt final : public EntityExtension, public Leveling::LevelingBase
{
public:
    static constexpr uint32_t kSaveVersion = 2;  // 1: saves from before, which held nothing

    explicit LevelingExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "LevelingExt"; }
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // No squad and a level above 0.
    bool IsLevelingUsed() const;

    // The levelling rules
    uint32_t GetMaxLevel() const override;
    uint32_t GetMaxAttributePoints(uint32_t category) const override;
    uint32_t GetMaxBonusAttributePoints(uint32_t category) const override;
    const LevelXPTable& GetLevelTable() const override;
    uint32_t GetAutoAllocationBudget() const override;
    uint32_t GetPrimaryCategoryCount() const override { return 1; }
    bool AutoAllocatesDiscretionaryPoints() const override { return true; }
    const std::vector<AutoAllocationEntry>& GetAutoAllocationList() const override;
    float ModifyExperienceGain(float amount) const override;
    bool SharesExperience() const override { return false; }
    void CollectExperienceReceivers(std::vector<LevelingBase*>& out) const override;
    // GE_EntityXPGained, GE_EntityLevelUp on a rise, and the health extension's execution on.
    void OnLevelChanged(uint32_t oldLevel, float experienceDifference) override;
    void OnLevelingUpdated() override {}
};

// The entity's own LevelingExt, or null.
LevelingExt* FindLevelingExt(const Entity* entity);

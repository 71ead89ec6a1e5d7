/*
 * Answers the queries of the levelling base with fixed, neutral values, so that the level set by a
 * test is the only thing that varies. There are no attribute points, no automatic allocation and
 * no sharing of experience, and the table and the allocation list are empty members returned by
 * reference.
 */
#pragma once

// A squad levelling extension at a level the test sets: it takes the experience granted to its
// squad and never levels on its own.

#include <cstdint>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"

namespace simtest
{
class FakeSquadLeveling : public SquadExtension, public Leveling::LevelingBase
{
public:
    explicit FakeSquadLeveling(SquadController& controller) : SquadExtension(controller, EXTF_None)
    {
    }
    int32_t GetExtensionID() const override { return SEXTID_Leveling; }
    const char* GetName() const override { return "FakeSquadLeveling"; }
    uint32_t GetMaxLevel() const override { return 100; }
    uint32_t GetMaxAttributePoints(uint32_t) const override { return 0; }
    uint32_t GetMaxBonusAttributePoints(uint32_t) const override { return 0; }
    const LevelXPTable& GetLevelTable() const override { return m_table; }
    uint32_t GetAutoAllocationBudget() const override { return 0; }
    uint32_t GetPrimaryCategoryCount() const override { return 1; }
    bool AutoAllocatesDiscretionaryPoints() const override { return false; }
    const std::vector<AutoAllocationEntry>& GetAutoAllocationList() const override
    {
        return m_list;
    }
    // Passes the amount through unchanged, so a test can compare the experience that arrives with
    // exactly what was granted.
    float ModifyExperienceGain(float amount) const override { return amount; }
    bool SharesExperience() const override { return false; }
    void CollectExperienceReceivers(std::vector<LevelingBase*>&) const override {}
    // Left empty, so a change of level has no side effects on the squad.
    void OnLevelChanged(uint32_t, float) override {}
    void OnLevelingUpdated() override {}
    // Writes the level directly, without going through OnLevelChanged and without a check against
    // the maximum of 100.
    void SetLevel(uint32_t level) { m_level = level; }

private:
    LevelXPTable m_table;
    std::vector<AutoAllocationEntry> m_list;
};
}  // namespace simtest

// The levelling tables and attribute-allocation sets chosen by game type; the tables of
// entities and squads, the experience an entity is worth, automatic attribute points, and an
// entity's levelling object and level.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "simworld.h"

namespace
{
TEST(LevelingLookups, TablesAndAllocationSetsByGameType)
{
    const ModTuning::LevelingData data;
    struct Case
    {
        uint32_t gameType;
        bool expansion;
        const LevelXPTableSet* tables;
        int32_t allocation;
    };
    const Case cases[] = {
        {0x2, false, &data.campaign, AAS_Campaign},
        {0x8, true, &data.xp2Campaign, AAS_ExpansionCampaign},
        {0x4, false, &data.skirmish, AAS_Skirmish},
        {0x20, false, &data.skirmish, AAS_Survival},  // survival mode: skirmish tables
        {0x40 | 0x2, false, &data.skirmish, AAS_Survival},
        {0x100 | 0x2, true, &data.skirmish, AAS_Skirmish},
        {0x0, true, &data.skirmish, AAS_Skirmish},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(&SelectLevelingTables(data, c.gameType, c.expansion), c.tables) << c.gameType;
        EXPECT_EQ(SelectAttributeAllocationSet(c.gameType, c.expansion), c.allocation)
            << c.gameType;
    }
}

// A squad levelling extension at a fixed level.
class SquadLeveling final : public SquadExtension, public Leveling::LevelingBase
{
public:
    SquadLeveling(SquadController& controller, uint32_t level)
        : SquadExtension(controller, EXTF_None)
    {
        m_table.Rows().resize(level + 1);
        m_level = level;
    }
    int32_t GetExtensionID() const override { return SEXTID_Leveling; }
    const char* GetName() const override { return "SquadLeveling"; }
    uint32_t GetMaxLevel() const override { return 10; }
    uint32_t GetMaxAttributePoints(uint32_t) const override { return 100; }
    uint32_t GetMaxBonusAttributePoints(uint32_t) const override { return 0; }
    const LevelXPTable& GetLevelTable() const override { return m_table; }
    uint32_t GetAutoAllocationBudget() const override { return 0; }
    uint32_t GetPrimaryCategoryCount() const override { return 0; }
    bool AutoAllocatesDiscretionaryPoints() const override { return false; }
    const std::vector<AutoAllocationEntry>& GetAutoAllocationList() const override
    {
        return m_list;
    }
    float ModifyExperienceGain(float amount) const override { return amount; }
    bool SharesExperience() const override { return false; }
    void CollectExperienceReceivers(std::vector<LevelingBase*>&) const override {}
    void OnLevelChanged(uint32_t, float) override {}
    void OnLevelingUpdated() override {}

private:
    LevelXPTable m_table;
    std::vector<AutoAllocationEntry> m_list;
};

// The experience modifiers: each entity and squad multiplies by the factor the test gives it.
class ExperienceModifiers final : public BlueprintCostModifiers
{
public:
    ExperienceModifiers() { BlueprintCostModifiers::Install(this); }
    ~ExperienceModifiers() override { BlueprintCostModifiers::Install(nullptr); }
    float ModifyEntityValue(float value, const Entity* entity, uint32_t index) const override
    {
        auto at = entityFactors.find(entity);
        return index == 56 && at != entityFactors.end() ? value * at->second : value;
    }
    float ModifySquadValue(float value, const Squad* squad, uint32_t index) const override
    {
        auto at = squadFactors.find(squad);
        return index == 16 && at != squadFactors.end() ? value * at->second : value;
    }
    std::map<const Entity*, float> entityFactors;
    std::map<const Squad*, float> squadFactors;
};

PropertyBagGroup& Mutable(const PropertyBagGroup* group)
{
    return const_cast<PropertyBagGroup&>(*group);
}

// A squad with its own tables uses them outside campaign games; a campaign game (and an entity
// without a squad) uses the active tables, of which the test world has none. The experience:
// xp_points times both modifiers, times the award modifier of the levelling squad's row; a
// zero factor gives 0 at any level.
TEST(LevelingLookups, TablesExperienceAndLevelOfEntitiesAndSquads)
{
    // A squad blueprint of group type 1 (the test blueprints answer for it by its name); it
    // outlives the world's squads.
    PropertyBagGroup squadGroup("sbps\\veterans", "sbps\\veterans", 1, 1);
    squadGroup.SetLoadComplete();
    simtest::SimWorld sim;
    ExperienceModifiers modifiers;
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\veteran", {});
    auto cost = std::make_unique<CostExtInfo>();
    cost->xpPoints = 40.0f;
    Mutable(unit).AddBag(CostExtInfo::kKey, std::move(cost));
    sim.SquadBlueprint("sbps\\veterans");
    const PropertyBagGroup* squadBlueprint = &squadGroup;
    auto leveling = std::make_unique<SquadLevelingExtInfo>();
    leveling->overrideTables = std::make_unique<LevelXPTableSet>();
    leveling->overrideTables->rows.Rows().resize(4);
    leveling->overrideTables->rows.Rows()[2].xpAwardModifier = 1.5f;
    const LevelXPTableSet* own = leveling->overrideTables.get();
    Mutable(squadBlueprint).AddBag(SquadLevelingExtInfo::kKey, std::move(leveling));

    Squad* squad = sim.SpawnSquad(squadBlueprint, unit, simtest::kPlayerA, 2, 0.0f, 0.0f);
    Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    Entity* loner = sim.Spawn(unit, simtest::kPlayerA, 9.0f, 0.0f);
    const PropertyBagGroup* crate = sim.blueprints.Make("ebps\\crate", {});
    Entity* worthless = sim.Spawn(crate, simtest::kPlayerA, 12.0f, 0.0f);

    sim.rules.gameType = 0x4;  // skirmish
    EXPECT_EQ(GetLevelingTablesForSquad(squad), own);
    EXPECT_EQ(GetLevelingTablesForEntity(member), own);
    EXPECT_EQ(GetLevelingTablesForEntity(loner), nullptr);
    sim.rules.gameType = 0x2;  // campaign
    EXPECT_EQ(GetLevelingTablesForSquad(squad), nullptr);
    EXPECT_EQ(GetLevelingTablesForEntity(member), nullptr);

    sim.rules.gameType = 0x4;
    EXPECT_EQ(GetLevelingData(member), nullptr);
    EXPECT_EQ(GetLevel(member), 0u);
    EXPECT_FLOAT_EQ(GetExperienceValue(member), 40.0f);
    modifiers.squadFactors[squad] = 0.5f;
    modifiers.entityFactors[member] = 3.0f;
    EXPECT_FLOAT_EQ(GetExperienceValue(member), 60.0f);
    ASSERT_TRUE(squad->GetController()->AddExtension(
        std::make_unique<SquadLeveling>(*squad->GetController(), 2)));
    EXPECT_EQ(GetLevel(member), 2u);
    EXPECT_EQ(GetLevel(loner), 0u);
    EXPECT_FLOAT_EQ(GetExperienceValue(member), 90.0f);  // row 2: x 1.5
    modifiers.entityFactors[member] = 0.0f;
    EXPECT_FLOAT_EQ(GetExperienceValue(member), 0.0f);
    EXPECT_FLOAT_EQ(GetExperienceValue(loner), 40.0f);
    EXPECT_FLOAT_EQ(GetExperienceValue(worthless), 0.0f);
    EXPECT_FLOAT_EQ(GetExperienceValue(nullptr), 0.0f);
}

// The level's points are level x the chosen set's weight, truncated; a survival-mode match
// allocates from the survival set (while its tables are the skirmish ones).
TEST(LevelingLookups, AutoAllocatedPointsUseTheGameTypesSet)
{
    SquadLevelingExtInfo blueprint;
    blueprint.skirmish.sum = 0.5f;
    blueprint.skirmish.entries = {{AttributePoints::kHealth, 0.5f, SquadLevelingExtInfo::kPrimary}};
    blueprint.survival.sum = 1.0f;
    blueprint.survival.entries = {{AttributePoints::kRanged, 1.0f, SquadLevelingExtInfo::kPrimary}};
    const LevelXPTable table;
    struct Case
    {
        uint32_t gameType;
        uint32_t level;
        uint32_t health;
        uint32_t ranged;
    };
    const Case cases[] = {
        {0x4, 5, 2, 0},   // 5 x 0.5 = 2.5: 2 points
        {0x20, 5, 0, 5},  // survival mode
        {0x4, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        AttributePoints out;
        GetAutoAllocatedAttributePoints(blueprint, c.gameType, table, out, c.level);
        EXPECT_EQ(out.Get(AttributePoints::kHealth), c.health) << c.gameType << " " << c.level;
        EXPECT_EQ(out.Get(AttributePoints::kRanged), c.ranged) << c.gameType << " " << c.level;
    }
}
}  // namespace

// Construction plans: handles per player, payment structure by structure, refunds of what the
// builder gave up, and plans that survive a save with their payments.
#include "game/gamemod/mod/constructionplanmanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "../simulation/fakesquadleveling.h"
#include "checksworld.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;
constexpr uint32_t kBase = kVendrake;

class ConstructionPlanTest : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        m_folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        // 3 m wide posts, 4 m apart in a fence.
        m_folder.Write(
            "EBPs/post.attr",
            "entity_blueprint_ext = { art_name = \"x\", sim_box = { x = 1.5, z = 1.5 } }\n"
            "cost_ext = { time_cost = { cost = { requisition = 100, power = 0, "
            "popcap = 0, grakka = 0 }, time_seconds = 1 } }\n"
            "construction_ext = { construction_menus = { { construction_type = "
            "\"core\" } }, spacing_distance = 1 }\n"
            "structure_ext = {}\n");
        // A minefield costs 100 requisition, 20 of the squad's energy and one use of its mines;
        // unfinished, it refunds half of what is left to build.
        m_folder.Write(
            "EBPs/minefield.attr",
            "entity_blueprint_ext = { art_name = \"x\", sim_box = { x = 1.5, z = 1.5 } }\n"
            "cost_ext = { time_cost = { cost = { requisition = 100, power = 0, "
            "popcap = 0, grakka = 0 }, time_seconds = 1, energy = 20 } }\n"
            "construction_ext = { construction_menus = { { construction_type = "
            "\"core\" } }, use_slot_item = \"slot_item\\mines\", "
            "cancel_refund_percentage = 50 }\n"
            "structure_ext = {}\n");
        m_folder.Write("Slot_Item/mines.attr",
                       "slot_item_bag = { item_uses = 1, can_stack = true, can_stack_max = 3, "
                       "recharge_time = 0.1 }\n");
        // A tower the engineers may build, and a rifleman who may not.
        m_folder.Write("EBPs/tower.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "construction_ext = { construction_menus = { { construction_type = "
                       "\"core\" } } }\nstructure_ext = {}\n");
        m_folder.Write("EBPs/engineer.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "engineer_ext = { construction_menus = { { construction_type = "
                       "\"core\" } }, structures = { \"ebps\\tower\" } }\n");
        m_folder.Write("EBPs/rifleman.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_folder.Write("SBPs/sappers.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_energy_ext = { starting_energy = 50, regen_rate = 0 }\n");
        Start();
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->Simulate();  // the pathfinding maps
        post = Group("ebps\\post");
        player = &Player(kBase);
        squad = m_world->CreateSquad(nullptr, kBase);
    }
    void Fund(float requisition)
    {
        player->SubtractResources(player->GetResources());
        player->AddResourcesRaw({requisition, 0.0f, 0.0f, 0.0f});
    }
    // Cells that bar building around (x, 0).
    void Bar(float x)
    {
        Math::OBB2f box;
        box.centre = {x, 0.0f};
        box.extents[0] = box.extents[1] = 1.5f;
        m_world->GetCanBuildMap().AddBox(box);
    }
    ConstructionPlanManager& Plans() { return player->GetConstructionPlans(); }

    ModPlayer* player = nullptr;
    Squad* squad = nullptr;
    const PropertyBagGroup* post = nullptr;
};

TEST_F(ConstructionPlanTest, HandlesStartPerPlayerAndPaymentRunsPlacementByPlacement)
{
    EXPECT_EQ(ConstructionPlanManager::FirstHandle(3), 3000000u);
    EXPECT_EQ(ConstructionPlanManager::FirstHandle(kBase), (kBase & 0x7fu) * 1000000u);
    EXPECT_EQ(Plans().GetNextHandle(), ConstructionPlanManager::FirstHandle(kBase));

    // A fence of five posts 4 apart, money for two of them.
    Fund(250.0f);
    const uint32_t handle =
        Plans().CreatePlan(1, *post, {0.0f, 0.0f, 0.0f}, {16.0f, 0.0f, 0.0f}, true, squad);
    ASSERT_NE(handle, ConstructionPlan::kInvalidHandle);
    ConstructionPlan* plan = Plans().FindPlan(handle);
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->structurePlans.size(), 2u);
    EXPECT_EQ(plan->structurePlans[0].structureHandle, 0u);
    EXPECT_EQ(plan->structurePlans[1].structureHandle, 1u);
    EXPECT_TRUE(plan->structurePlans[0].paid);
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 50.0f);
    EXPECT_EQ(Plans().GetNextHandle(), handle + 1);
    EXPECT_EQ(Plans().FindPlan(ConstructionPlan::kInvalidHandle), nullptr);

    // A single post off the map is no plan.
    EXPECT_EQ(Plans().CreatePlan(0, *post, {500.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.0f}, true, squad),
              ConstructionPlan::kInvalidHandle);

    // Every second post of the fence stands where nothing may be built: the plan keeps the
    // placements 0, 2 and 4 and pays for those only.
    Fund(1000.0f);
    Bar(4.0f);
    Bar(12.0f);
    const uint32_t gapped =
        Plans().CreatePlan(1, *post, {0.0f, 0.0f, 0.0f}, {16.0f, 0.0f, 0.0f}, true, squad);
    plan = Plans().FindPlan(gapped);
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->structurePlans.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(plan->structurePlans[i].structureHandle, 2u * i);
    }
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 700.0f);
}

// Every entity levels here, at a level the test sets (ten levels, 100 experience apart).
class FakeEntityLeveling : public EntityExtension, public Leveling::LevelingBase
{
public:
    explicit FakeEntityLeveling(EntityController& controller) : EntityExtension(controller, 0)
    {
        for (int i = 0; i <= 10; ++i)
        {
            m_table.Rows().push_back({});
            m_table.Rows().back().requiredXP = 100.0f * static_cast<float>(i);
        }
    }
    int32_t GetExtensionID() const override { return EXTID_Leveling; }
    const char* GetName() const override { return "FakeEntityLeveling"; }
    uint32_t GetMaxLevel() const override { return 10; }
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
    float ModifyExperienceGain(float amount) const override { return amount; }
    bool SharesExperience() const override { return false; }
    void CollectExperienceReceivers(std::vector<LevelingBase*>&) const override {}
    void OnLevelChanged(uint32_t, float) override {}
    void OnLevelingUpdated() override {}
    void SetLevel(uint32_t level) { m_level = level; }

private:
    LevelXPTable m_table;
    std::vector<AutoAllocationEntry> m_list;
};

class LevellingEntityFactory : public EntityFactoryImp
{
public:
    std::unique_ptr<EntityController> CreateController(Entity& entity) override
    {
        std::unique_ptr<EntityController> controller = EntityFactoryImp::CreateController(entity);
        if (controller != nullptr)
        {
            controller->AddExtension(std::make_unique<FakeEntityLeveling>(*controller));
        }
        return controller;
    }
};

FakeEntityLeveling& LevelingOf(const Entity& entity)
{
    return *dynamic_cast<FakeEntityLeveling*>(entity.GetController()->QI(EXTID_Leveling));
}

// A structure starts at its builder squad's level; placed without a builder, at the mean
// (rounded down) of the non-zero levels of the owner's engineers that may build it.
TEST_F(ConstructionPlanTest, APlacedStructureTakesItsBuildersLevel)
{
    LevellingEntityFactory factory;
    m_world->SetEntityFactory(&factory);
    const PropertyBagGroup* tower = Group("ebps\\tower");
    const std::pair<const char*, uint32_t> others[] = {
        {"ebps\\engineer", 3}, {"ebps\\engineer", 6}, {"ebps\\engineer", 0}, {"ebps\\rifleman", 9}};
    float x = -20.0f;
    for (const auto& [name, level] : others)
    {
        LevelingOf(*Spawn(name, kBase, x)).SetLevel(level);
        x += 3.0f;
    }
    Math::Matrix43f at;
    at.SetIdentityWithTranslation({10.0f, 0.0f, 10.0f});
    Entity* alone = ConstructionPlanManager::PlaceStructure(*player, nullptr, *tower, at, false);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(LevelingOf(*alone).GetLevel(), 4u) << "(3 + 6) / 2; the rifleman builds no tower";

    // A builder squad without levelling leaves the structure as made.
    at.SetIdentityWithTranslation({20.0f, 0.0f, 10.0f});
    Entity* unlevelled = ConstructionPlanManager::PlaceStructure(*player, squad, *tower, at, false);
    ASSERT_NE(unlevelled, nullptr);
    EXPECT_EQ(LevelingOf(*unlevelled).GetLevel(), 0u);

    SquadController& controller = *squad->GetController();
    auto leveling = std::make_unique<simtest::FakeSquadLeveling>(controller);
    leveling->SetLevel(7);
    ASSERT_TRUE(controller.AddExtension(std::move(leveling)));
    at.SetIdentityWithTranslation({30.0f, 0.0f, 10.0f});
    Entity* built = ConstructionPlanManager::PlaceStructure(*player, squad, *tower, at, false);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(LevelingOf(*built).GetLevel(), 7u);
    m_world->SetEntityFactory(nullptr);
}

TEST_F(ConstructionPlanTest, ABuilderThatGaveUpIsRefundedAndThePlanGoes)
{
    Fund(300.0f);
    const uint32_t handle =
        Plans().CreatePlan(2, *post, {0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, true, squad);
    ASSERT_EQ(Plans().FindPlan(handle)->structurePlans.size(), 2u);
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 100.0f);
    // Cancelling one refunds it.
    Plans().CancelStructurePlan(handle, 1);
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 200.0f);
    // No construction state, no queued build command: the rest is refunded at the next update.
    Plans().Update();
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 300.0f);
    EXPECT_EQ(Plans().FindPlan(handle), nullptr);
}

// A killed player's plans pass to its heir with their handles: the heir follows them and
// refunds what the builder gave up; the killed player keeps none, so nothing is followed twice.
TEST_F(ConstructionPlanTest, TheHeirTakesTheKilledPlayersPlans)
{
    Fund(300.0f);
    const uint32_t handle =
        Plans().CreatePlan(2, *post, {0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, true, squad);
    ModPlayer& heir = Player(kOrdovar);
    const float heirFunds = heir.GetResources().requisition;
    player->PassOwnedToHeir(*m_world, heir);
    EXPECT_EQ(squad->GetOwnerID(), kOrdovar);
    EXPECT_TRUE(Plans().GetPlans().empty());
    ASSERT_NE(heir.GetConstructionPlans().FindPlan(handle), nullptr);
    EXPECT_EQ(heir.GetConstructionPlans().FindPlan(handle)->structurePlans.size(), 2u);
    heir.GetConstructionPlans().Update();
    EXPECT_EQ(heir.GetConstructionPlans().FindPlan(handle), nullptr);
    EXPECT_FLOAT_EQ(heir.GetResources().requisition, heirFunds + 200.0f);
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 100.0f);
}

TEST_F(ConstructionPlanTest, PaidUnplacedPlansComeBackFromASave)
{
    Fund(500.0f);
    const uint32_t handle =
        Plans().CreatePlan(1, *post, {0.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}, true, squad);
    ASSERT_EQ(Plans().FindPlan(handle)->structurePlans.size(), 3u);
    std::vector<uint8_t> bytes;
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        Plans().Save(out);
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }
    ModPlayer& other = Player(kOrdovar);
    const auto load = [&](std::vector<uint8_t> data)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(data.data(), data.size()));
        fs::Chunky in(stream);
        other.GetConstructionPlans().Load(in);
    };
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += 9)
    {
        EXPECT_THROW(load({bytes.begin(), bytes.begin() + static_cast<long>(cut)}),
                     fs::ByteStream::Exception)
            << cut;
        EXPECT_TRUE(other.GetConstructionPlans().GetPlans().empty()) << cut;
    }
    load(bytes);
    ASSERT_NE(other.GetConstructionPlans().FindPlan(handle), nullptr);
    EXPECT_EQ(other.GetConstructionPlans().FindPlan(handle)->structurePlans.size(), 3u);
    EXPECT_EQ(other.GetConstructionPlans().GetNextHandle(), Plans().GetNextHandle());
    CRCBlock a;
    Plans().GetSyncToken(a);
    CRCBlock b;
    other.GetConstructionPlans().GetSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());
}

// A plan's builder squad that is gone is no builder: the sync token leaves its id out as for a
// plan made without one.
TEST_F(ConstructionPlanTest, ABuilderSquadThatIsGoneIsNoBuilder)
{
    Fund(1000.0f);
    const uint32_t handle =
        Plans().CreatePlan(0, *post, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, true, squad);
    ConstructionPlan* plan = Plans().FindPlan(handle);
    ASSERT_NE(plan, nullptr);
    const auto token = [this]
    {
        CRCBlock block;
        Plans().GetSyncToken(block);
        return block.GetCRCValue();
    };
    const uint32_t withBuilder = token();
    ASSERT_TRUE(m_world->DeleteSquad(squad->GetID()));
    squad = nullptr;
    const uint32_t gone = token();
    EXPECT_NE(gone, withBuilder);
    plan->builderSquadID = 0;
    EXPECT_EQ(token(), gone);
}

// The squad pays a structure's energy and slot item beside the player's cost, all or nothing,
// and gets them back with the cost: in full for an unplaced one, by the refund share for an
// unfinished one.
TEST_F(ConstructionPlanTest, EnergyAndSlotItemsArePaidByTheSquadAndGivenBack)
{
    const PropertyBagGroup* minefield = Group("ebps\\minefield");
    const PropertyBagGroup* mines = Group("slot_item\\mines");
    Squad* sappers = m_world->CreateSquad(Group("sbps\\sappers"), kBase);
    SquadController& controller = *sappers->GetController();
    ASSERT_TRUE(controller.AddExtension(std::make_unique<SquadEnergyExt>(controller)));
    auto slots = std::make_unique<SquadItemSlotExt>(controller);
    SlotItemContainer& items = slots->GetSlotItems();
    ASSERT_TRUE(controller.AddExtension(std::move(slots)));
    SquadEnergyExt& energy = *FindSquadEnergyExt(sappers);
    items.SetNumSlotsTotal(4);
    ASSERT_TRUE(items.AddItem(mines));
    ASSERT_TRUE(items.AddItem(mines));  // stacked: 2 uses
    const auto uses = [&]
    {
        size_t index = 0;
        const SlotItemContainer::ItemRecord* record = items.FindItem(mines, index);
        return record != nullptr ? record->remainingUses : -9;
    };
    const auto refusedKeepsAll = [&](const char* name, const Squad* squad)
    {
        const float before = player->GetResources().requisition;
        const float energyBefore = energy.GetEnergy();
        const int32_t usesBefore = uses();
        EXPECT_FALSE(ConstructionPlanManager::PayStructureCost(*minefield, *player, squad)) << name;
        EXPECT_FLOAT_EQ(player->GetResources().requisition, before) << name;
        EXPECT_FLOAT_EQ(energy.GetEnergy(), energyBefore) << name;
        EXPECT_EQ(uses(), usesBefore) << name;
    };

    Fund(1000.0f);
    energy.SetEnergy(50.0f);
    refusedKeepsAll("no squad to pay the energy", nullptr);
    energy.SetEnergy(10.0f);
    refusedKeepsAll("energy short", sappers);
    energy.SetEnergy(50.0f);
    Fund(99.0f);
    refusedKeepsAll("requisition short", sappers);
    Fund(1000.0f);

    // Paid: 100 requisition, 20 energy, one use of the mines, which now recharge.
    const uint32_t handle =
        Plans().CreatePlan(0, *minefield, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true, sappers);
    ASSERT_EQ(Plans().FindPlan(handle)->structurePlans.size(), 1u);
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 900.0f);
    EXPECT_FLOAT_EQ(energy.GetEnergy(), 30.0f);
    EXPECT_EQ(uses(), 1);
    refusedKeepsAll("the mines recharge", sappers);

    // Cancelled before placement: everything back.
    Plans().CancelStructurePlan(handle, 0);
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 1000.0f);
    EXPECT_FLOAT_EQ(energy.GetEnergy(), 50.0f);
    EXPECT_EQ(uses(), 2);

    // Placed and destroyed at progress 0.4: (1 - 0.4) x 50 % = 30 % of the cost and energy
    // back, and the use of the mines.
    items.Update();  // the recharge is over
    const uint32_t placed =
        Plans().CreatePlan(0, *minefield, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true, sappers);
    ASSERT_TRUE(Plans().PlaceStructurePlan(placed, 0));
    Entity* site = m_world->GetEntityFromID(Plans().FindPlan(placed)->structurePlans[0].entityID);
    ASSERT_NE(site, nullptr);
    // This world's controllers start bare: the site gets its extension as its creator would
    // give it, tied to the sappers as the placement ties it.
    auto made = std::make_unique<ConstructionExt>(*site->GetController());
    ConstructionExt* construction = made.get();
    ASSERT_TRUE(site->GetController()->AddExtension(std::move(made)));
    construction->SetBuilderSquad(sappers);
    construction->SetConstructionLeft(0.6f * static_cast<float>(construction->GetBuildTime()));
    ASSERT_FLOAT_EQ(construction->GetProgress(), 0.4f);
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 900.0f);
    EXPECT_FLOAT_EQ(energy.GetEnergy(), 30.0f);
    construction->RefundUnfinished();
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 930.0f);
    EXPECT_FLOAT_EQ(energy.GetEnergy(), 36.0f);
    EXPECT_EQ(uses(), 2);

    // Placed at once without a squad: a structure that costs energy cannot be paid for.
    EXPECT_TRUE(
        PlaceStructuresNow(*player, 0, *minefield, {20.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, true)
            .empty());
    EXPECT_FLOAT_EQ(player->GetResources().requisition, 930.0f);
}
}  // namespace

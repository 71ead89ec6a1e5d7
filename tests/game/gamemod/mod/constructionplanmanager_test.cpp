// Construction plans: handles per player, payment structure by structure, refunds of what the
// builder gave up, and plans that survive a save with their payments.
#include "game/gamemod/mod/constructionplanmanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;

class ConstructionPlanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        folder.Write("EBPs/post.attr",
                     "entity_blueprint_ext = { art_name = \"x\" }\n"
                     "cost_ext = { time_cost = { cost = { requisition = 100, power = 0, "
                     "popcap = 0, grakka = 0 }, time_seconds = 1 } }\n"
                     "construction_ext = { construction_menus = { { construction_type = "
                     "\"core\" } }, spacing_distance = 4 }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(folder.Load());
        post = PropertyBagGroupManager::Instance()->GetGroup("ebps\\post");
        ASSERT_NE(post, nullptr);
        world = std::make_unique<ModWorld>();
        world->GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        ASSERT_TRUE(world->AddPlayer(world->CreateModPlayer(kBase)));
        player = static_cast<ModPlayer*>(world->GetPlayerFromID(kBase));
        squad = world->CreateSquad(nullptr, kBase);
    }
    void TearDown() override
    {
        world.reset();
        FamilyManager::Destroy();
    }
    void Fund(float requisition)
    {
        player->SubtractResources(player->GetResources());
        player->AddResourcesRaw({requisition, 0.0f, 0.0f, 0.0f});
    }
    ConstructionPlanManager& Plans() { return player->GetConstructionPlans(); }

    testsupport::BlueprintFolder folder;
    std::unique_ptr<ModWorld> world;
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
    ASSERT_TRUE(world->AddPlayer(world->CreateModPlayer(kBase + 1)));
    auto& other = static_cast<ModPlayer&>(*world->GetPlayerFromID(kBase + 1));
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
}  // namespace

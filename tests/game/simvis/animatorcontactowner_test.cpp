// A contact manager on an animator visual: the impact's variables and trigger parameters land
// in the visual's context, the terrain material comes from the material manager's map, and
// the collision event sets are registered.

#include "game/simvis/animatorcontactowner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/dirt/terrainmaterial.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"

namespace
{
// "mud" west of x = 0, "rock" east of it.
class HalfTerrain final : public TerrainMaterialInterface
{
public:
    uint32_t GetGridWidth() const override { return 2; }
    uint32_t GetGridHeight() const override { return 1; }
    // Zero itself belongs to the eastern half: -1 gives index 0, while 0 and 1 give index 1.
    uint8_t GetMaterialAt(float x, float) const override { return x < 0.0f ? 0 : 1; }
    const char* GetMaterialName(uint8_t index) const override
    {
        // Only indices 0 and 1 have names; a larger one gives null, which GetMaterialKey below
        // turns into the invalid key.
        return index == 0 ? "mud" : index == 1 ? "rock" : nullptr;
    }
    uint8_t GetMaterialAtCell(uint32_t column, uint32_t) const override
    {
        // The grid is a single row, so the row argument is ignored, and a column past the second
        // has no material.
        return column < 2 ? static_cast<uint8_t>(column) : kNoMaterial;
    }
    dca::Key GetMaterialKey(uint8_t index) const override
    {
        return GetMaterialName(index) != nullptr ? dca::GetKey(GetMaterialName(index))
                                                 : dca::Key::INVALID;
    }
    bool FindMaterial(const char*, uint8_t&) const override { return false; }
    int32_t GetMaterialCount() const override { return 2; }
};

// Keeps three outcomes apart: "<unset>" when the context has no such variable, an empty text when
// it holds the invalid key, and otherwise the key's text.
std::string Variable(const AnimatorDCAContext& context, const char* name)
{
    dca::Key value;
    if (!context.FindVariable(dca::GetKey(name), value))
    {
        return "<unset>";
    }
    return value == dca::Key::INVALID ? "" : dca::GetString(value);
}

class AnimatorContactOwnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MaterialManager::Create());
        // The manager is given a pointer to the member. TearDown destroys the manager before the
        // fixture's members go, so the terrain outlives its use.
        MaterialManager::Instance()->SetTerrainMaterials(&terrain);
    }
    void TearDown() override { MaterialManager::Destroy(); }

    HalfTerrain terrain;
    // The owner, the contact manager and the report all point at this one counter, and the
    // report's slot index 1 lies below its value 2.
    int32_t counter = 2;
};

TEST_F(AnimatorContactOwnerTest, AnImpactFillsTheVisualsContext)
{
    MaterialManager& materials = *MaterialManager::Instance();
    const int32_t steel = materials.AddMaterial(Dictionary::Instance().GetKey("steel"));
    Math::Matrix43f at = Math::Matrix43f::Identity();
    // The visual stands on the rock half, at x = 4, while the contact below is at x = -1 on the
    // mud. The expected "mud" therefore shows that the terrain is sampled at the contact and not
    // at the visual.
    at.SetRow(3, {4.0f, 0.0f, 0.0f});
    AnimatorVisual visual(-1, Inv::RefBase(), at, 1u);
    ASSERT_TRUE(visual.SetMaterialID(steel));
    AnimatorContactOwner owner(&visual);
    owner.SetBoundSlotCounter(&counter);
    // Created after the terrain was set, because the sets checked below are registered only when a
    // map exists. Declared after the visual and the owner, it is also destroyed before them.
    Phy::ContactManager manager(&owner, &counter);
    // The two terrain sets are registered because the map exists.
    EXPECT_GE(materials.FindInteraction(Dictionary::Instance().GetKey("collision\\TerCol")), 0);
    EXPECT_GE(materials.FindInteraction(Dictionary::Instance().GetKey("collision\\ObjScr")), 0);

    Phy::ContactReport report;
    report.position = {-1.0f, 0.0f, 0.0f};
    report.impulse = 400.0f;
    report.normalVelocity = 2.0f;
    report.mass = 12.0f;
    report.slotIndex = 1;
    report.slotCounter = &counter;
    manager.OnCollision(report, nullptr);

    const AnimatorDCAContext& context = visual.GetDCAContext();
    EXPECT_EQ(Variable(context, "object_material"), "steel");
    EXPECT_EQ(Variable(context, "terrain_material"), "mud");
    int32_t slot = 0;
    // Asserted because the slot number is used for the lookups below; 0 would mean that no slot
    // was opened.
    ASSERT_TRUE(context.LastOpened(slot));
    EXPECT_TRUE(context.FindTriggerParams(slot));
    EXPECT_EQ(context.GetChannelValue(slot, Phy::ContactManager::kImpactImpulse), 400.0f);
    EXPECT_EQ(context.GetChannelValue(slot, Phy::ContactManager::kContactMass), 12.0f);
    ASSERT_EQ(manager.GetImpacts().GetItems().size(), 1u);

    // The timeout stops the event and frees the slot.
    manager.Update(1.0f);
    // One second is longer than the event's timeout, so a single update both removes the impact
    // and releases its trigger parameters.
    EXPECT_TRUE(manager.GetImpacts().GetItems().empty());
    EXPECT_FALSE(context.FindTriggerParams(slot));
}

TEST_F(AnimatorContactOwnerTest, WithoutAVisualOrManagerTheOwnerAnswersNothing)
{
    AnimatorContactOwner owner(nullptr);
    EXPECT_STREQ(owner.GetName(), "");
    EXPECT_EQ(owner.GetMaterialId(), -1);
    EXPECT_FALSE(owner.HasContext());
    EXPECT_EQ(owner.AllocateTriggerParams(), 0);
    // The terrain answer comes from the material manager and needs no visual: x = 1 is on the rock
    // half, index 1.
    EXPECT_EQ(owner.GetTerrainMaterialAt(1.0f, 0.0f), 1);
    MaterialManager::Destroy();
    EXPECT_FALSE(owner.HasMaterialManager());
    // With the manager gone the owner must not reach for it: the index becomes 255 and the name
    // null.
    EXPECT_EQ(owner.GetTerrainMaterialAt(1.0f, 0.0f), 255);
    EXPECT_EQ(owner.GetMaterialName(0), nullptr);
    // TearDown destroys the manager, so one is made again for it after the test removed the first.
    ASSERT_TRUE(MaterialManager::Create());
}

TEST(AnimatorDCAContext, TriggerParametersAreTheContactChannels)
{
    // The context is made without a visual, as trigger parameters need none.
    AnimatorDCAContext context(nullptr);
    const int32_t id = context.AllocateTriggerParams();
    // Zero means no slot, so a real slot never has that number; the last check below confirms that
    // looking up 0 finds nothing.
    ASSERT_NE(id, 0);
    EXPECT_TRUE(context.FindTriggerParams(id));
    // Written as a trigger parameter and read back as a channel under the same slot and index, so
    // both calls reach the same value.
    context.SetTriggerParam(id, 0, 6.5f);
    EXPECT_EQ(context.GetChannelValue(id, 0), 6.5f);
    context.ReleaseTriggerParams(id);
    EXPECT_FALSE(context.FindTriggerParams(id));
    EXPECT_FALSE(context.FindTriggerParams(0));
}
}  // namespace

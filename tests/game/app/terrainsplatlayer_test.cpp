// The deformation's splats reach the drawn ground through the animator dispatch queue: nothing
// happens inside the step, the frame boundary makes, removes, precaches and clears them under
// the manager's numbers, and a detached layer's queued calls do nothing.
#include "game/game/src/app/terrainsplatlayer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"

namespace
{
// Splats as records the handles point at; removed ones answer no name.
class FakeSplats : public SplatCompositorInterface
{
public:
    // Records are appended and not erased, so a splat's place in the list, and with it the serial
    // in its handle, stays good after removal. AddSplatAt fills the members by position, so their
    // order matters.
    struct Made
    {
        std::string name;
        Math::Vector2f centre;
        Math::Vector2f size;
        float angle = 0.0f;
        bool onTop = false;
        uint32_t flags = 0;
        bool removed = false;
    };

    // Writes the handle on both paths, so the caller can tell a refused splat by its null node.
    // The texture and the flags passed in between are ignored.
    void AddSplatAt(Handle& out, const char* name, const Math::Vector2f& centre,
                    const Math::Vector2f& size, float angle, const uint32_t&, bool, bool,
                    bool onTop) override
    {
        // The fake's ground ends only towards positive x: a centre at x = 500 is refused, one at x
        // = -20 is accepted.
        if (centre.x > 100.0f)
        {
            out = ast::NullHandle();  // outside the ground
            return;
        }
        made.push_back({name, centre, size, angle, onTop, 0, false});
        out = ast::NullHandle();
        out.node = &made;  // any non-null node; the serial names the splat
        // Taken after the push, so the first splat gets serial 1 and serial 0 stays free to mean
        // no splat. Find subtracts the 1 again.
        out.serial = static_cast<uint16_t>(made.size());
    }
    bool RemoveSplat(const Handle& splat) override
    {
        Made* m = Find(splat);
        if (m == nullptr)
        {
            return false;
        }
        m->removed = true;
        return true;
    }
    bool AddFlags(const Handle& splat, uint32_t bits) override
    {
        Made* m = Find(splat);
        // The comma expression sets the bits only once the record is found, and then yields true
        // whatever the bits are.
        return m != nullptr && (m->flags |= bits, true);
    }
    bool PrecacheTexture(const char* name) override
    {
        precached.push_back(name);
        return true;
    }
    const char* GetTextureName(const Handle& splat) const override
    {
        // Find is not const because the other calls change the record it returns; here the record
        // is only read.
        const Made* m = const_cast<FakeSplats*>(this)->Find(splat);
        return m != nullptr ? m->name.c_str() : nullptr;
    }
    void CollectIntersecting(const Volume& volume, const HeightSource& heights, HandleVector& out,
                             const HandlePred*) const override
    {
        out.clear();
        for (size_t i = 0; i < made.size(); ++i)
        {
            const Made& m = made[i];
            // A splat's 2D centre lies in the ground plane, so its y becomes the world z and the
            // height source supplies the world y.
            const Math::Vector3f centre{m.centre.x, heights.GetGroundHeight(m.centre.x, m.centre.y),
                                        m.centre.y};
            // The box test takes half extents: a splat of size 2 reaches 1 to each side of its
            // centre before it is turned by its angle.
            if (!m.removed && volume.IntersectsOrientedBox(
                                  centre, {m.size.x * 0.5f, 1.0f, m.size.y * 0.5f}, m.angle))
            {
                Handle h = ast::NullHandle();
                h.node = &made;
                h.serial = static_cast<uint16_t>(i + 1);
                out.push_back(h);
            }
        }
    }

    Made* Find(const Handle& splat)
    {
        // The range checks must come before the lookup, since serial - 1 indexes the list. A
        // removed record counts as not found, which makes a second removal return false.
        if (splat.node != &made || splat.serial == 0 || splat.serial > made.size() ||
            made[splat.serial - 1u].removed)
        {
            return nullptr;
        }
        return &made[splat.serial - 1u];
    }

    std::vector<Made> made;
    std::vector<std::string> precached;
};

// Plays the part of the frame boundary: calls queued by the layer reach the fake only when this
// flushes them.
uint32_t RunQueued()
{
    AnimatorRecordingSink sink;
    return AnimatorDispatch::Instance().Flush(sink);
}

ModTerrainDeformation::SplatLayer::Splat At(float x, float z, float size, bool persistent)
{
    ModTerrainDeformation::SplatLayer::Splat splat;
    splat.x = x;
    splat.z = z;
    splat.width = size;
    splat.height = size;
    splat.rotation = 0.5f;
    splat.persistent = persistent;
    return splat;
}

class TerrainSplatLayerTest : public ::testing::Test
{
protected:
    // The queue is one instance shared by the tests, so calls left over from one test would
    // otherwise run in the next, against a fixture that is gone.
    void SetUp() override { AnimatorDispatch::Instance().Clear(); }
    void TearDown() override { AnimatorDispatch::Instance().Clear(); }
    FakeSplats splats;
};

TEST_F(TerrainSplatLayerTest, RequestsRunAtTheFrameBoundaryUnderTheManagersNumbers)
{
    TerrainSplatLayer layer(splats);
    layer.PrecacheSplat("crater_small");
    layer.CreateSplat(7, "crater_small", At(4.0f, 5.0f, 3.0f, false));
    layer.CreateSplat(8, "scorch_01", At(-20.0f, 5.0f, 2.0f, true));
    layer.CreateSplat(9, "scorch_01", At(500.0f, 0.0f, 2.0f, true));  // off the ground
    EXPECT_TRUE(splats.made.empty()) << "nothing inside the step";
    RunQueued();
    ASSERT_EQ(splats.made.size(), 2u);
    EXPECT_EQ(splats.precached, std::vector<std::string>{"crater_small"});
    EXPECT_EQ(splats.made[0].name, "crater_small");
    EXPECT_EQ(splats.made[0].size.x, 3.0f);
    EXPECT_FLOAT_EQ(splats.made[0].angle, 0.5f);
    EXPECT_TRUE(splats.made[0].onTop);
    EXPECT_EQ(splats.made[0].flags, 0u);
    // AddSplatAt stores flags 0, so this bit can only have arrived through a later AddFlags call
    // on the new handle.
    EXPECT_EQ(splats.made[1].flags, SplatCompositorInterface::kFlagPersistent);
    EXPECT_EQ(layer.GetLiveCount(), 2u);

    // The manager's numbers find them; an unknown number and a second delete change nothing.
    layer.DeleteSplat(8);
    // Both deletes of 8 are queued before the flush, so the second runs when the number is already
    // gone. Number 9 was refused by the ground and never had a splat.
    layer.DeleteSplat(8);
    layer.DeleteSplat(9);
    RunQueued();
    EXPECT_FALSE(splats.made[0].removed);
    EXPECT_TRUE(splats.made[1].removed);
    EXPECT_EQ(layer.GetLiveCount(), 1u);
}

TEST_F(TerrainSplatLayerTest, ClearingAnAreaRemovesTheSplatsItTouches)
{
    TerrainSplatLayer layer(splats);
    layer.CreateSplat(1, "a", At(0.0f, 0.0f, 2.0f, false));
    layer.CreateSplat(2, "b", At(4.0f, 0.0f, 2.0f, true));  // its edge at x = 3
    layer.CreateSplat(3, "c", At(10.0f, 0.0f, 2.0f, false));
    RunQueued();
    // The centre of "b" at x = 4 is beyond the radius 3.2, so its removal shows that the extent of
    // a splat counts and not just its centre. "c" at x = 10 stays well out of reach.
    layer.ClearArea({0.0f, 0.0f, 0.0f}, 3.2f);
    RunQueued();
    EXPECT_TRUE(splats.made[0].removed);
    EXPECT_TRUE(splats.made[1].removed);
    EXPECT_FALSE(splats.made[2].removed);
    EXPECT_EQ(layer.GetLiveCount(), 1u);
}

TEST_F(TerrainSplatLayerTest, ADetachedLayersQueuedCallsDoNothing)
{
    {
        TerrainSplatLayer layer(splats);
        layer.CreateSplat(1, "a", At(0.0f, 0.0f, 2.0f, false));
        // One creation is queued before the detach and one is requested after it; the flush must
        // make neither.
        layer.Detach();
        layer.CreateSplat(2, "b", At(0.0f, 0.0f, 2.0f, false));
        RunQueued();
        EXPECT_TRUE(splats.made.empty());
        // Still queued when the scope ends and the layer is destroyed. The fake is a fixture
        // member and outlives it, so the empty list can be checked afterwards.
        layer.PrecacheSplat("c");
    }
    // The layer is gone before its last call runs.
    RunQueued();
    EXPECT_TRUE(splats.precached.empty());
}
}  // namespace

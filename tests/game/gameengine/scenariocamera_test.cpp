// The start camera record and its "CMRS" chunk; the atmosphere interface over the visual
// manager's records.
#include <gtest/gtest.h>

#include "game/gameengine/atmosphereinterface.h"
#include "game/gameengine/scenariocamera.h"
#include "game/gameengine/worldchunktest.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"

namespace
{
using worldchunktest::Bytes;

Bytes Save(const ScenarioCamera& camera)
{
    return worldchunktest::Write([&](fs::Chunky& chunky) { camera.Save(chunky); });
}

ScenarioCamera Load(const Bytes& bytes, ScenarioCamera camera = {})
{
    worldchunktest::Read(bytes, [&](fs::Chunky& chunky) { camera.Load(chunky); });
    return camera;
}

TEST(ScenarioCamera, DefaultsAndSetValuesComeBack)
{
    const ScenarioCamera defaults;
    EXPECT_FALSE(defaults.apply);
    EXPECT_EQ(defaults.distance, 42.0f);
    EXPECT_EQ(defaults.declination, 40.0f);
    EXPECT_EQ(defaults.orbit, 225.0f);

    ScenarioCamera set;
    set.apply = true;
    set.distance = 60.5f;
    set.declination = 0.75f;
    set.orbit = -1.25f;
    for (const ScenarioCamera& camera : {defaults, set})
    {
        const Bytes bytes = Save(camera);
        ScenarioCamera other;
        other.apply = !camera.apply;
        other.distance = 1.0f;
        EXPECT_EQ(Load(bytes, other), camera);
        EXPECT_EQ(Save(Load(bytes)), bytes);
    }
}

TEST(ScenarioCamera, AMissingOrDamagedChunkLeavesTheRecordUnchanged)
{
    ScenarioCamera kept;
    kept.apply = true;
    kept.distance = 7.0f;
    ScenarioCamera set;
    set.distance = 99.0f;
    const Bytes good = Save(set);

    const Bytes missing = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("WAYS", 0);
            c.PopChunk();
        });
    // DATA one byte short of the record.
    const Bytes shortData = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("CMRS", 0);
            c.WriteDataChunk("DATA", 0);
            c.GetAdapter().WriteUInt8(1);
            c.GetAdapter().WriteFloat(1.0f);
            c.GetAdapter().WriteFloat(2.0f);
            c.GetAdapter().WriteUInt16(0);
            c.PopChunk();
            c.PopChunk();
        });
    const Bytes newer = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("CMRS", 1);
            c.PopChunk();
        });
    for (const Bytes& bytes : {missing, shortData, newer})
    {
        ScenarioCamera camera = kept;
        EXPECT_THROW(worldchunktest::Read(bytes, [&](fs::Chunky& c) { camera.Load(c); }),
                     fs::ByteStream::Exception);
        EXPECT_EQ(camera, kept);
    }
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(good,
                                                   [](fs::Chunky& c)
                                                   {
                                                       ScenarioCamera camera;
                                                       camera.Load(c);
                                                   }));
}

TEST(AtmosphereInterface, ObjectsAreMadeTurnedAndHiddenInTheVisualManager)
{
    AtmosphereInterface atmosphere;
    // Without a visual manager nothing is made, and a null object is taken calmly.
    EXPECT_EQ(atmosphere.CreateObject("sky", 1.0f, 0.0f), nullptr);
    atmosphere.UpdateObject(nullptr);
    atmosphere.SetObjectEnabled(nullptr, true);
    atmosphere.SetObjectHidden(nullptr, true);
    atmosphere.SetObjectTransform(nullptr, Math::Matrix43f::Identity());
    EXPECT_FALSE(atmosphere.IsObjectEnabled(nullptr));

    Viz::Manager::Create();
    Viz::Object* sky = atmosphere.CreateObject("sky", 2.0f, 1.5707964f);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetName(), "sky");
    // A quarter turn: x goes to -z, z to x, each scaled by 2.
    const Math::Matrix43f& t = sky->GetTransform();
    EXPECT_NEAR(t.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(t.m[0][2], -2.0f, 1e-6f);
    EXPECT_EQ(t.m[1][1], 2.0f);
    EXPECT_NEAR(t.m[2][0], 2.0f, 1e-6f);
    EXPECT_NEAR(t.m[2][2], 0.0f, 1e-6f);
    EXPECT_EQ(t.Row(3), (Math::Vector3f{0.0f, 0.0f, 0.0f}));

    EXPECT_TRUE(atmosphere.IsObjectEnabled(sky));
    atmosphere.SetObjectEnabled(sky, false);
    EXPECT_FALSE(atmosphere.IsObjectEnabled(sky));

    atmosphere.SetObjectHidden(sky, true);
    EXPECT_EQ(sky->GetRecordFlags() & Viz::Object::kHiddenFlag, Viz::Object::kHiddenFlag);
    EXPECT_EQ(sky->GetRenderMask(), 0u);
    atmosphere.SetObjectHidden(sky, false);
    EXPECT_EQ(sky->GetRecordFlags() & Viz::Object::kHiddenFlag, 0u);
    EXPECT_EQ(sky->GetRenderMask(), Viz::Object::kAllViews);

    atmosphere.UpdateObject(sky);
    EXPECT_EQ(sky->GetQueuedUpdates(), 1u);
    Viz::Manager::Instance()->Advance(0.1f);
    EXPECT_EQ(sky->GetQueuedUpdates(), 0u);
    EXPECT_EQ(atmosphere.CreateObject("", 1.0f, 0.0f), nullptr);
    Viz::Manager::Destroy();
}
}  // namespace

// The start camera record and its "CMRS" chunk; the atmosphere interface over the visual
// manager's records.
#include <gtest/gtest.h>

#include "game/gameengine/atmosphereinterface.h"
#include "game/gameengine/scenariocamera.h"
#include "game/gameengine/worldchunktest.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"
#include "support/vizboxobject.h"

namespace
{
using worldchunktest::Bytes;

// Writes the record through the in-memory chunk writer, so tests can compare whole byte images as
// well as field values.
Bytes Save(const ScenarioCamera& camera)
{
    return worldchunktest::Write([&](fs::Chunky& chunky) { camera.Save(chunky); });
}

// The record is taken and returned by value: the caller's copy stays as it was, and leaving out
// the argument loads over a default record. If Load throws, that inner copy is lost, so the damage
// test below calls Read directly on a record it can still inspect.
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
        // The target starts with the opposite apply flag and a distance of 1, unlike the 42 and
        // 60.5 being loaded, so a field that Load skipped would show. Declination and orbit start
        // at their defaults, so only the second record, with 0.75 and -1.25, proves that those two
        // are read.
        ScenarioCamera other;
        other.apply = !camera.apply;
        other.distance = 1.0f;
        EXPECT_EQ(Load(bytes, other), camera);
        EXPECT_EQ(Save(Load(bytes)), bytes);
    }
}

TEST(ScenarioCamera, AMissingOrDamagedChunkLeavesTheRecordUnchanged)
{
    // Differs from a default record in apply and distance, so a Load that reset the record before
    // failing would be caught.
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
            // The flag and two floats can be read before the data runs out. Load may therefore
            // change the record only once everything has been read; otherwise the comparison with
            // the kept distance of 7 would fail.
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
            // The same folder name with version 1 instead of 0: an unknown version is refused, not
            // read as the old layout.
            c.WriteFolderChunk("CMRS", 1);
            c.PopChunk();
        });
    for (const Bytes& bytes : {missing, shortData, newer})
    {
        // A fresh copy for each input, so one failed load cannot affect the next check.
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

    ASSERT_TRUE(Viz::Manager::Initialize());
    Viz::Manager* visuals = Viz::Manager::Instance();
    visuals->RegisterFactory(new VizTest::BoxFactory, "sky");
    EXPECT_EQ(atmosphere.CreateObject("cloud", 1.0f, 0.0f), nullptr);  // no factory makes it
    Viz::Object* sky = atmosphere.CreateObject("sky", 2.0f, 1.5707964f);
    ASSERT_NE(sky, nullptr);
    EXPECT_STREQ(sky->GetName(), "sky");
    // A quarter turn: x goes to -z, z to x, each scaled by 2.
    const Math::Matrix43f t = sky->GetTransform();
    // Each row holds the image of one axis: x becomes (0, 0, -2) and z becomes (2, 0, 0). The
    // turned entries need a tolerance because the angle is a rounded half pi; the y scale is
    // untouched by the turn and compares exactly.
    EXPECT_NEAR(t.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(t.m[0][2], -2.0f, 1e-6f);
    EXPECT_EQ(t.m[1][1], 2.0f);
    EXPECT_NEAR(t.m[2][0], 2.0f, 1e-6f);
    EXPECT_NEAR(t.m[2][2], 0.0f, 1e-6f);
    EXPECT_EQ(t.Row(3), (Math::Vector3f{0.0f, 0.0f, 0.0f}));

    EXPECT_TRUE(atmosphere.IsObjectEnabled(sky));
    atmosphere.SetObjectEnabled(sky, false);
    EXPECT_FALSE(atmosphere.IsObjectEnabled(sky));
    atmosphere.SetObjectEnabled(sky, true);
    EXPECT_TRUE(atmosphere.IsObjectEnabled(sky));

    // Hidden: the record is not shown and no query finds the object.
    const Math::Rayf ray{{0.0f, 1.0f, -10.0f}, {0.0f, 0.0f, 1.0f}};
    // The ray runs along z through the object at the origin. This first hit proves the aim, so the
    // null result further down can only come from hiding.
    EXPECT_EQ(visuals->Pick(ray, nullptr), sky);
    atmosphere.SetObjectHidden(sky, true);
    EXPECT_EQ(visuals->GetRecord(sky->GetId())->state & Viz::kStateShown, 0);
    EXPECT_EQ(visuals->Pick(ray, nullptr), nullptr);
    atmosphere.SetObjectHidden(sky, false);
    EXPECT_NE(visuals->GetRecord(sky->GetId())->state & Viz::kStateShown, 0);
    EXPECT_EQ(visuals->Pick(ray, nullptr), sky);

    // An update is requested for the next frame, which takes it.
    visuals->Update(0.1f);
    // The update just before takes any request still pending from creation, so the bit checked
    // next comes from this call.
    atmosphere.UpdateObject(sky);
    EXPECT_NE(visuals->GetRecord(sky->GetId())->control & Viz::kControlUpdateRequested, 0);
    visuals->Update(0.1f);
    EXPECT_EQ(visuals->GetRecord(sky->GetId())->control & Viz::kControlUpdateRequested, 0);
    EXPECT_EQ(atmosphere.CreateObject("", 1.0f, 0.0f), nullptr);
    // The manager is global, and the null checks at the start of this test need it absent, so each
    // test that initialises it shuts it down again.
    Viz::Manager::Shutdown();
}

TEST(AtmosphereInterface, TheWorldAtmosphereSkyIsAVisualObjectNotSaved)
{
    ASSERT_TRUE(Viz::Manager::Initialize());
    Viz::Manager* visuals = Viz::Manager::Instance();
    // The factory's key is shorter than the model name: "art/sky" serves "art/sky/test_sky".
    visuals->RegisterFactory(new VizTest::BoxFactory, "art/sky");
    // Declared outside the block so that it outlives the atmosphere, which releases its sky
    // through this host when it is destroyed.
    AtmosphereInterface host;
    {
        ra::Atmosphere atmosphere;
        ra::SkySettings sky;
        sky.model = "art/sky/test_sky";
        sky.scale = 3.0f;
        sky.heightFactor = -0.25f;
        sky.option = true;
        atmosphere.SetSkySettings(sky);
        atmosphere.SetSkyHost(&host);
        const ra::SkyModel model = atmosphere.GetSkyModel();
        // The sky model is the visual manager's object id, so it works directly for GetObject and
        // GetRecord.
        Viz::Object* object = visuals->GetObject(model);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetName(), "art/sky/test_sky");
        EXPECT_FALSE(object->IsPersistent());
        EXPECT_FALSE(host.IsSkyModelPersistent(model));
        EXPECT_NE(visuals->GetRecord(model)->viewMask & AtmosphereInterface::kSkyExtraViewBit, 0u);
        // The height offset is scale times height factor: 3 x -0.25 = -0.75 along y.
        EXPECT_EQ(object->GetTransform().Row(3), (Math::Vector3f{0.0f, -0.75f, 0.0f}));
        EXPECT_EQ(object->GetTransform().m[1][1], 3.0f);
    }
    // Released with the atmosphere: gone after the manager's next update.
    visuals->Update(0.1f);
    EXPECT_EQ(visuals->GetObjectCount(), 0u);
    // Ids the manager does not know are taken calmly.
    host.ReleaseSkyModel(ra::kNoSkyModel);
    host.SetSkyModelExtraView(12345, true);
    EXPECT_FALSE(host.IsSkyModelPersistent(12345));
    Viz::Manager::Shutdown();
}

TEST(AtmosphereInterface, GoingFirstTakesTheCurrentAtmospheresSkyAlong)
{
    ASSERT_TRUE(Viz::Manager::Initialize());
    Viz::Manager::Instance()->RegisterFactory(new VizTest::BoxFactory, "art/sky");
    ra::Atmosphere atmosphere;
    // Here the host dies before the atmosphere, the reverse of the previous test. The atmosphere
    // is made current first, since it is the current one whose sky a departing host takes along.
    ra::Atmosphere::SetCurrent(&atmosphere);
    {
        AtmosphereInterface host;
        atmosphere.SetSkyHost(&host);
        // The name is set after the host, while the previous test gave the settings first; a model
        // results in either order.
        atmosphere.SetSkyModelName("art/sky/test_sky");
        EXPECT_NE(atmosphere.GetSkyModel(), ra::kNoSkyModel);
    }
    // Both links must be cleared: the atmosphere is destroyed only at the end of the test, when
    // neither the host nor the manager exists to release a model.
    EXPECT_EQ(atmosphere.GetSkyHost(), nullptr);
    EXPECT_EQ(atmosphere.GetSkyModel(), ra::kNoSkyModel);
    // Current points at a local variable, so it is reset before that variable goes out of scope.
    ra::Atmosphere::SetCurrent(nullptr);
    Viz::Manager::Shutdown();
}
}  // namespace

/*
 * Checks an effect environment that adds initial spin settings and passes the handling of its
 * objects to a fallback environment. The tests follow it from registration and its property list,
 * through a binary write and read, to binding, placing and moving an object. PostLoad is the
 * turning point: before it an environment without a fallback does nothing to its objects, and
 * after it a default one does the work. Class registration is global, so the tests that register
 * the classes also unregister them.
 */
#include "shared/fx/fxphyworldenv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxtestobject.h"

namespace
{
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

TEST(FXPhyWorldEnvTest, RegisteredWithItsPropertiesInOrder)
{
    RegisterFXClasses();
    const FXClassInfo* record = FindFXClassRecord(FXPhyWorldEnv::kClassName);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->typeId, FXTypeIds::kEnvironment);
    // The pointer takes hold of the new environment, which is used on after the classes are
    // unregistered; the record is not.
    FXPtr<FXBase> made(record->create(Key("Debris"), nullptr));
    auto* environment = dynamic_cast<FXPhyWorldEnv*>(made.Get());
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->GetTypeId(), kFXCategoryEnvironment);
    UnregisterFXClasses();

    environment->BuildProperties();
    environment->BuildProperties();  // rebuilt, not doubled
    struct Row
    {
        const char* name;
        const char* help;
    };
    // The order matters as well as the texts: the loop compares by index, and the fallback is
    // looked up as property 7 further down.
    const Row rows[] = {
        {"InitSpinRandom", "Enable random spin"},
        {"InitSpinX", "Initial spin rate around X axis in degrees per second"},
        {"InitSpinY", "Initial spin rate around Y axis in degrees per second"},
        {"InitSpinZ", "Initial spin rate around Z axis in degrees per second"},
        {"InitSpinEpsilonX", "Spin rate random modifier in X (percent)"},
        {"InitSpinEpsilonY", "Spin rate random modifier in Y (percent)"},
        {"InitSpinEpsilonZ", "Spin rate random modifier in Z (percent)"},
        {"Fallback_Environment", "Fallback FX Environment"},
    };
    // Asserted rather than expected, since the loop would otherwise read past the end of the
    // shorter list.
    ASSERT_EQ(environment->GetPropertyCount(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const FXMetaProperty* meta = environment->GetProperty(i)->GetMetaProperty();
        EXPECT_STREQ(meta->GetName(), rows[i].name) << i;
        EXPECT_STREQ(meta->GetHelp(), rows[i].help) << i;
    }
    std::vector<FXProperty*> references;
    environment->CollectReferences(references);
    // The fallback is the one property that refers to another effect object; the seven spin
    // settings are plain values.
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0], environment->GetProperty(7));
}

// The spin settings and an embedded fallback survive a file.
TEST(FXPhyWorldEnvTest, BinaryFileRoundTrip)
{
    // The classes stay registered for both the write and the read.
    RegisterFXClasses();
    FXPtr<FXPhyWorldEnv> environment(new FXPhyWorldEnv(Key("Debris"), 0));
    environment->m_initSpinRandom = true;
    environment->m_initSpinX = 90.0f;
    environment->m_initSpinZ = 600.0f;
    environment->m_initSpinEpsilonY = 0.25f;
    auto* fallback = new FXSimpleEnvironment(Key("Falling"), 1);
    // Differs from the gravity of 0 that a default fallback has, so a lost fallback replaced by
    // the default would show up at the end.
    fallback->m_gravity = 1.0f;
    environment->m_fallback = fallback;

    fs::RamStream out;
    ASSERT_TRUE(out.Open(256));
    std::string error;
    ASSERT_TRUE(fx::WriteBinaryEffect(out, environment.Get(), &error)) << error;
    const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferLength());

    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    FXPtr<FXBase> read(fx::ReadBinaryEffect(in, "debris"));
    auto* back = dynamic_cast<FXPhyWorldEnv*>(read.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->m_initSpinRandom);
    // Exact comparison is right here: the numbers used have exact float forms and should come back
    // unchanged.
    EXPECT_EQ(back->m_initSpinX, 90.0f);
    // Y was never set. Reading 0 between the values of X and Z shows that no value slipped into
    // its neighbour.
    EXPECT_EQ(back->m_initSpinY, 0.0f);
    EXPECT_EQ(back->m_initSpinZ, 600.0f);
    EXPECT_EQ(back->m_initSpinEpsilonY, 0.25f);
    auto* backFallback = dynamic_cast<FXSimpleEnvironment*>(back->GetFallback());
    ASSERT_NE(backFallback, nullptr);
    EXPECT_EQ(backFallback->m_gravity, 1.0f);

    UnregisterFXClasses();
}

// Loaded without a fallback it gets the settings-free "Default fallback": its objects fly on
// without forces. A fallback it has is kept.
TEST(FXPhyWorldEnvTest, DefaultFallbackMovesWithoutForces)
{
    // Declared first and so destroyed last: the object made from it has to be deleted before the
    // pool goes.
    FXPublishedPool pool(2);
    FXPtr<FXPhyWorldEnv> environment(new FXPhyWorldEnv(Key("Debris"), 0));
    FXTestObject* object = pool.Make();
    object->SetVelocity({2.0f, 0.0f, 0.0f});
    // Nothing to hand the object to yet.
    environment->BindObject(object);
    EXPECT_EQ(object->m_environmentState, nullptr);
    // False means carry on. A missing fallback must not look like a request to stop the object.
    EXPECT_FALSE(environment->UpdateObject(object, 0.5f, Math::Matrix43f::Identity(), nullptr));

    environment->PostLoad();
    auto* fallback = dynamic_cast<FXSimpleEnvironment*>(environment->GetFallback());
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->GetName(), FXPhyWorldEnv::kDefaultFallbackName);
    EXPECT_EQ(fallback->m_gravity, 0.0f);
    EXPECT_EQ(fallback->m_collisionResponse, FXSimpleEnvironment::kCollisionIgnore);
    EXPECT_EQ(fallback->GetPropertyCount(), 9u);
    // A second load must find the fallback in place and keep the same one, not make another.
    environment->PostLoad();
    EXPECT_EQ(environment->GetFallback(), fallback);

    // The environment makes no state of its own. The one the object gets from BindObject belongs
    // to the fallback, as its owner shows.
    EXPECT_EQ(environment->CreateState(object, 0.5f, Math::Matrix43f::Identity()), nullptr);
    environment->BindObject(object);
    ASSERT_NE(object->m_environmentState, nullptr);
    EXPECT_EQ(object->m_environmentState->GetOwner(), fallback);
    Math::Matrix43f spawn;
    // Row 3 of the matrix holds the translation, so the object is placed at a height of 5.
    spawn.SetRow(3, {0.0f, 5.0f, 0.0f});
    environment->PlaceObject(object, Math::Matrix43f::Identity(), spawn, {2.0f, 0.0f, 0.0f});
    EXPECT_FALSE(environment->UpdateObject(object, 0.5f, Math::Matrix43f::Identity(), nullptr));
    // With a velocity of 2 along x, half a second moves it by 2 * 0.5 = 1. The height stays at 5
    // and the velocity is unchanged, since no gravity acts.
    EXPECT_EQ(object->m_transform.Row(3), (Math::Vector3f{1.0f, 5.0f, 0.0f}));
    EXPECT_EQ(object->m_velocity, (Math::Vector3f{2.0f, 0.0f, 0.0f}));
    environment->UnbindObject(object);
    EXPECT_EQ(object->m_environmentState, nullptr);

    FXMemoryStats stats;
    environment->AddMemoryStats(stats);
    FXMemoryStats alone;
    fallback->AddMemoryStats(alone);
    // The total takes in the fallback's own memory plus more than a bare FXBase for the
    // environment itself.
    EXPECT_GT(stats.bytes, alone.bytes + sizeof(FXBase));
    delete object;
}

TEST(FXPhyWorldEnvTest, ResetSettingsZeroesTheSpin)
{
    FXPtr<FXPhyWorldEnv> environment(new FXPhyWorldEnv(Key("Debris"), 0));
    environment->m_initSpinRandom = true;
    environment->m_initSpinX = 10.0f;
    environment->m_initSpinEpsilonZ = 0.5f;
    // Gives the environment a fallback first, so the last check can show that a reset clears the
    // spin settings but keeps the fallback.
    environment->PostLoad();
    environment->ResetSettings();
    EXPECT_FALSE(environment->m_initSpinRandom);
    EXPECT_EQ(environment->m_initSpinX, 0.0f);
    EXPECT_EQ(environment->m_initSpinEpsilonZ, 0.0f);
    EXPECT_NE(environment->GetFallback(), nullptr);
}
}  // namespace

/*
 * Checks FXSimpleEnvironment's class registration, its property list, its binary save and load,
 * its reset and the state it attaches to objects. The file test goes through Write and Read, which
 * pass bytes through a RamStream, so the bytes themselves can be compared and cut short. Tests
 * that use the class record or load a file call RegisterFXClasses first and UnregisterFXClasses
 * last, since the registry is a shared singleton. The binding test adds UnbindCounter, whose count
 * shows a call that the object can no longer report once it is deleted.
 */
#include "shared/fx/fxenvironment.h"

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

// The bytes are copied into a vector because the stream is local and ends with the call. EXPECT is
// used rather than ASSERT since gtest's fatal checks need a function returning void.
std::vector<uint8_t> Write(FXBase* root)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    std::string error;
    EXPECT_TRUE(fx::WriteBinaryEffect(stream, root, &error)) << error;
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Gives the caller a raw pointer, which the tests put straight into an FXPtr. Null means the bytes
// were refused.
FXBase* Read(const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    return fx::ReadBinaryEffect(stream, "test");
}

TEST(FXSimpleEnvironmentTest, RegisteredAsAnEnvironmentClass)
{
    RegisterFXClasses();
    const FXClassInfo* record = FindFXClassRecord(FXSimpleEnvironment::kClassName);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->typeId, FXTypeIds::kEnvironment);
    // Both lookups, by class name and by dictionary key, must reach the same record, so the
    // pointers are compared and not the contents.
    EXPECT_EQ(FXRepository::Instance()->Find(Key("FXSimpleEnvironment")), record);
    FXPtr<FXBase> made(record->create(Key("Default"), nullptr));
    ASSERT_NE(dynamic_cast<FXSimpleEnvironment*>(made.Get()), nullptr);
    EXPECT_STREQ(made->GetName(), "Default");
    EXPECT_EQ(made->GetTypeId(), kFXCategoryEnvironment);
    EXPECT_EQ(made->GetClassInfo(), record);
    UnregisterFXClasses();
}

TEST(FXSimpleEnvironmentTest, PropertiesInOrderOverTheSettings)
{
    FXPtr<FXSimpleEnvironment> environment(new FXSimpleEnvironment(Key("Default"), 0));
    environment->BuildProperties();
    environment->BuildProperties();  // rebuilt, not doubled
    // The order is part of the contract: the checks below pick Drag by index 3 and Position by
    // index 6.
    const char* names[] = {"Gravity",  "Wind",        "Attraction",
                           "Drag",     "Bounce",      "WaterCollide",
                           "Position", "Orientation", "CollisionResponse"};
    ASSERT_EQ(environment->GetPropertyCount(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(environment->GetProperty(i)->GetMetaProperty()->GetName(), names[i]) << i;
    const auto* position =
        dynamic_cast<const FXEnumMetaProperty*>(environment->GetProperty(6)->GetMetaProperty());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetValueNames().size(), 6u);
    EXPECT_EQ(position->GetValueNames()[3], "RELPOSITION_WS");

    FXVarValue value;
    value.SetFloat(0.75f);
    // Writing through the property must change the member itself, which shows that the property
    // maps m_drag and holds no separate copy.
    ASSERT_TRUE(environment->GetProperty(3)->SetValue(value));
    EXPECT_EQ(environment->m_drag, 0.75f);
}

// "Default" with every setting changed survives a file; the second write gives the same bytes.
TEST(FXSimpleEnvironmentTest, BinaryFileRoundTrip)
{
    RegisterFXClasses();
    FXPtr<FXSimpleEnvironment> environment(new FXSimpleEnvironment(Key("Default"), 0));
    // These fractions are exact in binary, so the values read back can be compared with EXPECT_EQ
    // and need no tolerance.
    environment->m_gravity = 0.5f;
    environment->m_wind = 0.25f;
    environment->m_attraction = 0.125f;
    environment->m_drag = 1.0f;
    environment->m_bounce = 0.75f;
    environment->m_waterCollide = true;
    environment->m_position = FXSimpleEnvironment::kPositionTerrain;
    environment->m_orientation = FXSimpleEnvironment::kOrientationInterpolated;
    environment->m_collisionResponse = FXSimpleEnvironment::kCollisionDie;
    const std::vector<uint8_t> bytes = Write(environment.Get());

    FXPtr<FXBase> read(Read(bytes));
    auto* back = dynamic_cast<FXSimpleEnvironment*>(read.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_gravity, 0.5f);
    EXPECT_EQ(back->m_wind, 0.25f);
    EXPECT_EQ(back->m_attraction, 0.125f);
    EXPECT_EQ(back->m_drag, 1.0f);
    EXPECT_EQ(back->m_bounce, 0.75f);
    EXPECT_TRUE(back->m_waterCollide);
    EXPECT_EQ(back->m_position, FXSimpleEnvironment::kPositionTerrain);
    EXPECT_EQ(back->m_orientation, FXSimpleEnvironment::kOrientationInterpolated);
    EXPECT_EQ(back->m_collisionResponse, FXSimpleEnvironment::kCollisionDie);
    EXPECT_EQ(Write(back), bytes);

    // Cut files are refused.
    for (size_t keep : {size_t{0}, bytes.size() / 2, bytes.size() - 1})
    {
        // Keeps nothing, the first half, or everything but the last byte. The last case is the
        // strictest: a reader that ignored a short final read would still return an object.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
        FXPtr<FXBase> none(Read(cut));
        EXPECT_EQ(none.Get(), nullptr) << keep;
    }
    UnregisterFXClasses();
}

TEST(FXSimpleEnvironmentTest, ResetSettingsRestoresTheDefaults)
{
    FXPtr<FXSimpleEnvironment> environment(new FXSimpleEnvironment(Key("Default"), 0));
    environment->m_gravity = 1.0f;
    environment->m_bounce = 1.0f;
    environment->m_waterCollide = true;
    environment->m_collisionResponse = FXSimpleEnvironment::kCollisionSlide;
    environment->ResetSettings();
    // A default-constructed environment supplies the expected values, so the test need not change
    // when a default does.
    const FXSimpleEnvironment fresh;
    EXPECT_EQ(environment->m_gravity, fresh.m_gravity);
    EXPECT_EQ(environment->m_bounce, fresh.m_bounce);
    EXPECT_EQ(environment->m_waterCollide, fresh.m_waterCollide);
    EXPECT_EQ(environment->m_collisionResponse, fresh.m_collisionResponse);
}

// Counts the call and then forwards it, so the object's state is still released as usual.
class UnbindCounter : public FXSimpleEnvironment
{
public:
    void UnbindObject(FXObject* object) override
    {
        ++unbinds;
        FXSimpleEnvironment::UnbindObject(object);
    }
    int unbinds = 0;
};

// The object holds the environment's state from BindObject until it is unbound or destroyed.
TEST(FXEnvironmentTest, ObjectStateFromBindToUnbind)
{
    FXPublishedPool pool(2);
    FXPtr<UnbindCounter> environment(new UnbindCounter());
    FXPtr<FXSimpleEnvironment> other(new FXSimpleEnvironment(Key("Other"), 0));
    FXTestObject* object = pool.Make();
    EXPECT_FALSE(environment->UpdateObject(object, 0.1f, Math::Matrix43f::Identity(), nullptr));
    environment->BindObject(object);
    ASSERT_NE(object->m_environmentState, nullptr);
    EXPECT_EQ(object->m_environmentState->GetOwner(), environment.Get());
    // Both calls come from an environment that does not own the state, so the state must survive
    // them.
    other->UnbindObject(object);  // not its state
    other->DestroyObjectState(object, false);
    EXPECT_NE(object->m_environmentState, nullptr);
    // With true the state stays, even for its owner; the same call with false removes it.
    environment->DestroyObjectState(object, true);
    EXPECT_NE(object->m_environmentState, nullptr);
    environment->DestroyObjectState(object, false);
    EXPECT_EQ(object->m_environmentState, nullptr);
    environment->BindObject(object);
    // The count is taken after the second bind and compared as a difference, so earlier unbinds do
    // not matter. The environment must outlive the object, whose destructor calls back into it.
    const int unbinds = environment->unbinds;
    delete object;  // unbinds on the way out
    EXPECT_EQ(environment->unbinds, unbinds + 1);
    EXPECT_EQ(pool->GetLiveCount(), 0);
}
}  // namespace

#include "shared/fx/fxregistration.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"

namespace
{

FXBase* CreateFirst(Dictionary::Key, FXBase*)
{
    return nullptr;
}

FXBase* CreateSecond(Dictionary::Key, FXBase*)
{
    return nullptr;
}

// Every test leaves the repository as it found it: none.
class FXRepositoryTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(FXRepository::Instance(), nullptr); }
    void TearDown() override { EXPECT_EQ(FXRepository::Instance(), nullptr); }
};

TEST_F(FXRepositoryTest, SecondRecordReplacesAndEraseLeavesNone)
{
    const Dictionary::Key key = Dictionary::Instance().GetKey("FXPhyWorldEnv");
    const FXClassInfo first{key, FXTypeIds::kEnvironment, &CreateFirst};
    const FXClassInfo second{key, FXTypeIds::kEnvironment, &CreateSecond};

    ASSERT_TRUE(FXRepository::Register(first));
    ASSERT_NE(FXRepository::Instance(), nullptr);
    ASSERT_TRUE(FXRepository::Register(second));
    EXPECT_EQ(FXRepository::Instance()->Find(key), &second);
    EXPECT_EQ(FXRepository::Instance()->GetRecordCount(), 1u);
    EXPECT_EQ(FXRepository::Instance()->GetReferenceCount(), 2);

    // Erasing the name leaves no record; the first is not restored.
    ASSERT_TRUE(FXRepository::Unregister(key));
    ASSERT_NE(FXRepository::Instance(), nullptr);
    EXPECT_EQ(FXRepository::Instance()->Find(key), nullptr);
    EXPECT_EQ(FXRepository::Instance()->GetRecordCount(), 0u);

    // The last reference dropped deletes the repository.
    ASSERT_TRUE(FXRepository::Unregister(key));
    EXPECT_EQ(FXRepository::Instance(), nullptr);
    EXPECT_FALSE(FXRepository::Unregister(key));
}

// A record put back after another stood in for it takes no reference of its own: its first
// registration still holds one, and dropping that one deletes the repository.
TEST_F(FXRepositoryTest, ARestoredRecordTakesNoReference)
{
    const Dictionary::Key key = Dictionary::Instance().GetKey("FXPhyWorldEnv");
    const FXClassInfo plain{key, FXTypeIds::kEnvironment, &CreateFirst};
    const FXClassInfo standIn{key, FXTypeIds::kEnvironment, &CreateSecond};
    EXPECT_FALSE(FXRepository::Restore(plain));  // no repository
    EXPECT_EQ(FXRepository::Instance(), nullptr);

    ASSERT_TRUE(FXRepository::Register(plain));
    ASSERT_TRUE(FXRepository::Register(standIn));
    ASSERT_TRUE(FXRepository::Unregister(key));
    ASSERT_TRUE(FXRepository::Restore(plain));
    EXPECT_EQ(FXRepository::Instance()->Find(key), &plain);
    EXPECT_EQ(FXRepository::Instance()->GetReferenceCount(), 1);
    const FXClassInfo unnamed{Dictionary::Key::INVALID, FXTypeIds::kType, &CreateFirst};
    EXPECT_FALSE(FXRepository::Restore(unnamed));

    ASSERT_TRUE(FXRepository::Unregister(key));
    EXPECT_EQ(FXRepository::Instance(), nullptr);
}

TEST_F(FXRepositoryTest, InvalidNameIsRefused)
{
    const FXClassInfo unnamed{Dictionary::Key::INVALID, FXTypeIds::kType, &CreateFirst};
    EXPECT_FALSE(FXRepository::Register(unnamed));
    EXPECT_EQ(FXRepository::Instance(), nullptr);
}

TEST_F(FXRepositoryTest, ListRegistersInOrderAndVisitsByKey)
{
    // Interned here in this order, so "RegOrderC" has the smallest key of the three.
    Dictionary& dictionary = Dictionary::Instance();
    const Dictionary::Key c = dictionary.GetKey("RegOrderC");
    const Dictionary::Key a = dictionary.GetKey("RegOrderA");
    const Dictionary::Key b = dictionary.GetKey("RegOrderB");

    const std::array<FXClassEntry, 4> entries = {{
        {"RegOrderA", FXTypeIds::kType, &CreateFirst},
        {"RegOrderB", FXTypeIds::kShader, &CreateFirst},
        {"RegOrderC", FXTypeIds::kComponent, &CreateFirst},
        // A later row of an existing name replaces the earlier record.
        {"RegOrderA", FXTypeIds::kEnvironment, &CreateSecond},
    }};
    std::array<FXClassInfo, 4> records{};
    RegisterFXClassList(entries, records);

    ASSERT_NE(FXRepository::Instance(), nullptr);
    std::vector<uint32_t> visited;
    FXRepository::Instance()->ForEach([&visited](const FXClassInfo& info)
                                      { visited.push_back(info.nameKey.GetValue()); });
    EXPECT_EQ(visited, (std::vector<uint32_t>{c.GetValue(), a.GetValue(), b.GetValue()}));
    const FXClassInfo* found = FXRepository::Instance()->Find(a);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->typeId, FXTypeIds::kEnvironment);
    EXPECT_EQ(found->create, &CreateSecond);

    UnregisterFXClassList(records);
}

TEST_F(FXRepositoryTest, ProgramListRegistersOnce)
{
    const size_t registered = RegisterFXClasses();
    EXPECT_EQ(RegisterFXClasses(), 0u);
    if (registered > 0)
    {
        ASSERT_NE(FXRepository::Instance(), nullptr);
        EXPECT_EQ(FXRepository::Instance()->GetRecordCount(), registered);
    }
    UnregisterFXClasses();
}

// A class's fields described the three ways: a "Duration" of 50 stays 50 although its range
// ends at 0.01 to 100 only for editing, whichever way it is written.
struct TestStreamer
{
    float duration = 0.0f;
};

TEST(FXDescriptorTest, DurationOf50Stays50)
{
    static const FXFloatMetaProperty kDuration{"Duration", "Effect duration in seconds", 0.01f,
                                               100.0f};
    const TestStreamer prototype;
    Reflect::FieldListTable table;
    Reflect::FieldList& list = table.CreateFieldList(4);
    auto& field = list.AddBasic(kDuration.GetName(), prototype, &TestStreamer::duration);
    EXPECT_EQ(field.GetName(), "Duration");

    TestStreamer fromFile;
    ASSERT_TRUE(field.SetFloat(&fromFile, 50.0f));
    EXPECT_EQ(fromFile.duration, 50.0f);

    TestStreamer fromTable;
    FXMappedProperty<float> property{&kDuration, &fromTable.duration};
    FXVarValue value;
    value.SetFloat(50.0f);
    ASSERT_TRUE(property.SetValue(value));
    EXPECT_EQ(fromTable.duration, 50.0f);
    EXPECT_EQ(property.GetMetaProperty()->GetNameKey(), kDuration.GetNameKey());
}

}  // namespace
